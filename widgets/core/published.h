#pragma once
// The names a form class publishes to its window description: the fields
// that receive its controls and the methods its events may be bound to.
//
//   static const TPublishedField fields[] = {PublishedField<&TForm1::Button1>("Button1")};
//   static const TPublishedMethod methods[] = {PublishedMethod<&TForm1::Button1Click>("Button1Click")};

#include <cstdint>

#include "classes.h"
#include "events.h"
#include "properties.h"

struct TPublishedField {
    const char* Name;
    const TClass* Type;                           // the class the field holds
    void (*Assign)(TObject& form, TComponent* c);  // c is known to be a Type
};

struct TPublishedMethod {
    const char* Name;
    TPropKind Kind;  // the event kind it fits: NotifyEvent or MouseMoveEvent
    TNotifyEvent::Thunk Notify;
    TMouseMoveEvent::Thunk MouseMove;
};

namespace published_detail {
template <class T>
struct FieldOf;
template <class F, class C>
struct FieldOf<C* F::*> {
    using Form = F;
    using Control = C;
};

template <class T>
struct MethodOf;
template <class F>
struct MethodOf<void (F::*)(TObject*)> {
    using Form = F;
    static constexpr TPropKind Kind = TPropKind::NotifyEvent;
};
template <class F>
struct MethodOf<void (F::*)(TObject*, TShiftState, std::int32_t, std::int32_t)> {
    using Form = F;
    static constexpr TPropKind Kind = TPropKind::MouseMoveEvent;
};
}  // namespace published_detail

template <auto Member>
constexpr TPublishedField PublishedField(const char* name) {
    using M = published_detail::FieldOf<decltype(Member)>;
    return {name, &M::Control::Class, [](TObject& form, TComponent* c) {
                static_cast<typename M::Form&>(form).*Member = static_cast<typename M::Control*>(c);
            }};
}

template <auto Method>
constexpr TPublishedMethod PublishedMethod(const char* name) {
    using M = published_detail::MethodOf<decltype(Method)>;
    using F = typename M::Form;
    if constexpr (M::Kind == TPropKind::NotifyEvent) {
        return {name, M::Kind,
                [](TObject* self, TObject* sender) { (static_cast<F*>(self)->*Method)(sender); },
                nullptr};
    } else {
        return {name, M::Kind, nullptr,
                [](TObject* self, TObject* sender, TShiftState shift, std::int32_t x,
                   std::int32_t y) { (static_cast<F*>(self)->*Method)(sender, shift, x, y); }};
    }
}
