#pragma once
// Objects, their classes, and components with owners.
//
// The library is built without RTTI: every class carries a TClass record that
// names it, links to its parent, and lists what a window description may set
// (properties) and bind (published fields and methods).

#include <cstddef>

#include "text.h"

class TClass;
class TComponent;
struct TPropInfo;
struct TPublishedField;
struct TPublishedMethod;

template <class T>
struct TTable {
    const T* Items = nullptr;
    std::size_t Count = 0;

    constexpr TTable() = default;
    template <std::size_t N>
    constexpr TTable(const T (&items)[N]) : Items(items), Count(N) {}  // NOLINT: implicit
    constexpr const T* begin() const { return Items; }
    constexpr const T* end() const { return Items + Count; }
};

class TClass {
public:
    constexpr TClass(const char* name, const TClass* parent, TTable<TPropInfo> props = {},
                     TTable<TPublishedField> fields = {}, TTable<TPublishedMethod> methods = {})
        : Name(name), Parent(parent), Props(props), Fields(fields), Methods(methods) {}

    const char* Name;
    const TClass* Parent;
    TTable<TPropInfo> Props;   // this class's own; parents' are inherited
    TTable<TPublishedField> Fields;
    TTable<TPublishedMethod> Methods;

    bool InheritsFrom(const TClass& other) const;
    const TPropInfo* FindProperty(StrView name) const;
    const TPublishedField* FindField(StrView name) const;
    const TPublishedMethod* FindMethod(StrView name) const;
};

class TObject {
public:
    static const TClass Class;

    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    virtual const TClass& ClassType() const { return Class; }
    bool InheritsFrom(const TClass& c) const { return ClassType().InheritsFrom(c); }
};

// The checked downcast that stands in for dynamic_cast.
template <class T>
T* As(TObject* o) {
    return o && o->InheritsFrom(T::Class) ? static_cast<T*>(o) : nullptr;
}

class TPersistent : public TObject {
public:
    static const TClass Class;
    const TClass& ClassType() const override { return Class; }
};

enum TComponentStateItem { csLoading = 1, csDestroying = 2 };

// A component destroys the components it owns, last created first.
class TComponent : public TPersistent {
public:
    static const TClass Class;
    const TClass& ClassType() const override { return Class; }

    explicit TComponent(TComponent* Owner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    const String& Name() const { return name_; }
    void SetName(StrView name) { name_ = name; }

    int ComponentCount() const { return count_; }
    TComponent* Components(int index) const;
    TComponent* FindComponent(StrView name) const;

    bool Loading() const { return state_ & csLoading; }
    bool Destroying() const { return state_ & csDestroying; }
    void BeginLoading() { state_ |= csLoading; }
    // Ends loading of this component and all it owns, then lets each react.
    void EndLoading();

protected:
    // Called once the window description has set every property.
    virtual void Loaded() {}

private:
    void Insert(TComponent* c);
    void Remove(TComponent* c);

    TComponent* owner_ = nullptr;
    String name_;
    TComponent* first_ = nullptr;   // owned, in creation order
    TComponent* last_ = nullptr;
    TComponent* next_ = nullptr;    // siblings under the same owner
    TComponent* prev_ = nullptr;
    int count_ = 0;
    int state_ = 0;
};
