/*
 * Searches the parent-linked class records for type tests and published members, and keeps the
 * lists through which components own one another. A component joins its owner's doubly linked list
 * when constructed and leaves it when destroyed, so the end pointers, sibling links and count must
 * change together. The end of loading travels down the same lists.
 */
#include "classes.h"

#include <cassert>

#include "properties.h"
#include "published.h"

const TClass TObject::Class{"TObject", nullptr};
const TClass TPersistent::Class{"TPersistent", &TObject::Class};
const TClass TComponent::Class{"TComponent", &TPersistent::Class};

bool TClass::InheritsFrom(const TClass& other) const {
    for (const TClass* c = this; c; c = c->Parent)
        if (c == &other) return true;
    return false;
}

// The walk starts at this class, so a name declared again in a descendant hides the parent's
// entry.
const TPropInfo* TClass::FindProperty(StrView name) const {
    for (const TClass* c = this; c; c = c->Parent)
        for (const TPropInfo& p : c->Props)
            if (name == p.Name) return &p;
    return nullptr;
}

const TPublishedField* TClass::FindField(StrView name) const {
    for (const TClass* c = this; c; c = c->Parent)
        for (const TPublishedField& f : c->Fields)
            if (name == f.Name) return &f;
    return nullptr;
}

const TPublishedMethod* TClass::FindMethod(StrView name) const {
    for (const TClass* c = this; c; c = c->Parent)
        for (const TPublishedMethod& m : c->Methods)
            if (name == m.Name) return &m;
    return nullptr;
}

TComponent::TComponent(TComponent* Owner) {
    if (Owner) Owner->Insert(this);
}

TComponent::~TComponent() {
    state_ |= csDestroying;
    while (last_) delete last_;  // each removes itself from this list
    if (owner_) owner_->Remove(this);
}

// Walks from the first component on each call. An index past the end gives null, a negative one
// the first component.
TComponent* TComponent::Components(int index) const {
    TComponent* c = first_;
    for (int i = 0; c && i < index; ++i) c = c->next_;
    return c;
}

TComponent* TComponent::FindComponent(StrView name) const {
    for (TComponent* c = first_; c; c = c->next_)
        if (c->name_ == name) return c;
    return nullptr;
}

void TComponent::EndLoading() {
    for (TComponent* c = first_; c; c = c->next_) c->EndLoading();
    if (state_ & csLoading) {
        // Cleared before the call, so Loading() is already false inside Loaded().
        state_ &= ~csLoading;
        Loaded();
    }
}

void TComponent::Insert(TComponent* c) {
    assert(!c->owner_);
    c->owner_ = this;
    c->prev_ = last_;
    c->next_ = nullptr;
    (last_ ? last_->next_ : first_) = c;
    last_ = c;
    ++count_;
}

void TComponent::Remove(TComponent* c) {
    assert(c->owner_ == this);
    (c->prev_ ? c->prev_->next_ : first_) = c->next_;
    (c->next_ ? c->next_->prev_ : last_) = c->prev_;
    c->owner_ = c->next_ = c->prev_ = nullptr;
    --count_;
}
