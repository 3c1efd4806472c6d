/*
 * Describes a settable property as a plain record: a name, a kind, and the function pointers that
 * kind needs. Each helper starts from a blank record and fills in only what belongs to its kind,
 * so the other pointers stay null. Kind therefore has to be checked before a pointer is called.
 * The helpers are constexpr, which lets tables of these records be built at compile time.
 */
#pragma once
// What a window description may set on an object: one table per class,
// looked up by name. Nothing is found through symbols.

#include <cstdint>

#include "classes.h"
#include "events.h"

// The first three kinds share SetOrdinal. The two event kinds also mark which events a published
// method fits.
enum class TPropKind { Integer, Boolean, Enum, String, Object, NotifyEvent, MouseMoveEvent };

// Pairs a name with the number that stands for it.
struct TEnumValue {
    const char* Name;
    int Value;
};

struct TPropInfo {
    const char* Name = nullptr;
    TPropKind Kind = TPropKind::Integer;
    void (*SetOrdinal)(TObject&, int) = nullptr;      // Integer, Boolean, Enum
    // The defaults span the whole 32-bit range, so a property without limits need not state them.
    int Min = INT32_MIN;                               // Integer
    int Max = INT32_MAX;
    TTable<TEnumValue> Values;                         // Enum
    void (*SetText)(TObject&, StrView) = nullptr;     // String
    // In Font.Height = -21, Font is the Object property: it yields the object on which Height is
    // then set.
    TPersistent* (*GetObject)(TObject&) = nullptr;    // Object: its properties follow a dot
    const TClass* ObjectClass = nullptr;
    void (*SetNotify)(TObject&, TNotifyEvent) = nullptr;
    void (*SetMouseMove)(TObject&, TMouseMoveEvent) = nullptr;
};

constexpr TPropInfo IntegerProperty(const char* name, void (*set)(TObject&, int),
                                    int min = INT32_MIN, int max = INT32_MAX) {
    TPropInfo p{};
    p.Name = name;
    p.Kind = TPropKind::Integer;
    p.SetOrdinal = set;
    p.Min = min;
    p.Max = max;
    return p;
}

// The setter takes an int, like those for integers and enumerations, so one pointer type serves
// all three.
constexpr TPropInfo BooleanProperty(const char* name, void (*set)(TObject&, int)) {
    TPropInfo p{};
    p.Name = name;
    p.Kind = TPropKind::Boolean;
    p.SetOrdinal = set;
    return p;
}

constexpr TPropInfo EnumProperty(const char* name, TTable<TEnumValue> values,
                                 void (*set)(TObject&, int)) {
    TPropInfo p{};
    p.Name = name;
    p.Kind = TPropKind::Enum;
    p.SetOrdinal = set;
    p.Values = values;
    return p;
}

constexpr TPropInfo StringProperty(const char* name, void (*set)(TObject&, StrView)) {
    TPropInfo p{};
    p.Name = name;
    p.Kind = TPropKind::String;
    p.SetText = set;
    return p;
}

// Only the address of the class is stored, so it must outlast the table, as a static Class member
// does.
constexpr TPropInfo ObjectProperty(const char* name, const TClass& cls,
                                   TPersistent* (*get)(TObject&)) {
    TPropInfo p{};
    p.Name = name;
    p.Kind = TPropKind::Object;
    p.GetObject = get;
    p.ObjectClass = &cls;
    return p;
}

constexpr TPropInfo EventProperty(const char* name, void (*set)(TObject&, TNotifyEvent)) {
    TPropInfo p{};
    p.Name = name;
    p.Kind = TPropKind::NotifyEvent;
    p.SetNotify = set;
    return p;
}

// The setter's parameter type picks between the two overloads, so the recorded kind cannot
// disagree with the pointer that is filled in.
constexpr TPropInfo EventProperty(const char* name, void (*set)(TObject&, TMouseMoveEvent)) {
    TPropInfo p{};
    p.Name = name;
    p.Kind = TPropKind::MouseMoveEvent;
    p.SetMouseMove = set;
    return p;
}
