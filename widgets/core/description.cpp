/*
 * Reads the text description of a form in one pass and applies it to the live form as it goes. The
 * lexer turns characters into tokens; the parser descends from component to property to value,
 * creating components and setting properties through the class records. Two tokens are held at a
 * time, because a name followed by ':' opens a component and any other name a property. The first
 * failure writes the error text, and false then travels back through every caller. What was
 * applied before a failure stays applied.
 */
#include "description.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "class_tables.h"
#include "forms.h"
#include "properties.h"
#include "published.h"

namespace {

// Length of the UTF-8 sequence at p, or 0 when it is not well formed
// (overlong, a surrogate, beyond U+10FFFF, or cut short).
int utf8Length(const unsigned char* p, const unsigned char* end) {
    // Reads a byte before any length check, so p must be before end.
    unsigned c = p[0];
    if (c < 0x80) return 1;
    int n;
    std::uint32_t cp;
    // The high bits of the first byte give the length of the sequence, its low bits the top of the
    // code point.
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read beyond the end of the text.
    if (end - p < n) return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        // Each further byte adds six bits. E2 82 AC starts with 2, becomes 130, then 8364, which
        // is U+20AC.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The smallest code point that needs each length, indexed by n. C0 80 decodes to 0, below the
    // 0x80 that two bytes require, and is refused as overlong.
    static const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

enum class Tok { End, Ident, Integer, String, Colon, LBrace, RBrace, Equals, Dot };

// text points into the description itself, so a token is good only as long as that text exists.
// string is built separately, because escapes make it differ from what was written.
struct Token {
    Tok kind = Tok::End;
    StrView text;       // as written
    int line = 1, col = 1;
    long long number = 0;  // Integer
    String string;         // String, unescaped
};

// The phrases are worded to follow "expected" in the message that expect() builds.
const char* describe(Tok t) {
    switch (t) {
        case Tok::End: return "the end of the description";
        case Tok::Ident: return "a name";
        case Tok::Integer: return "an integer";
        case Tok::String: return "a string";
        case Tok::Colon: return "':'";
        case Tok::LBrace: return "'{'";
        case Tok::RBrace: return "'}'";
        case Tok::Equals: return "'='";
        case Tok::Dot: return "'.'";
    }
    return "?";
}

bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isIdentChar(char c) { return isIdentStart(c) || isDigit(c); }

// Good for a single pass: the position only moves forward. The form and the error string are held
// by reference and must outlive the reader.
class Reader {
public:
    // Skipping the byte-order mark does not count a column, so the first real character is still
    // at 1:1.
    Reader(TForm& form, StrView resource, StrView text, String& error)
        : form_(form), resource_(resource), p_(text.begin()), end_(text.end()), error_(error) {
        // A byte-order mark some editors write.
        if (end_ - p_ >= 3 && StrView(p_, 3) == StrView("\xEF\xBB\xBF")) p_ += 3;
    }

    bool read() {
        // The first call puts the first token in next_, the second moves it to cur_ and reads the
        // one after it.
        if (!advance() || !advance()) return false;
        if (cur_.kind == Tok::End) return fail(cur_, "the description is empty");
        form_.BeginLoading();
        if (!component(nullptr)) return false;
        if (cur_.kind != Tok::End) return fail(cur_, "unexpected %s after the description", what(cur_).c_str());
        // The counterpart of the check in create(): that one refuses a component without a
        // published field, this one a field without a component. Fields of parent classes count
        // too, and the error points at the form's closing brace.
        for (const TClass* c = &form_.ClassType(); c; c = c->Parent)
            for (const TPublishedField& f : c->Fields)
                if (!form_.FindComponent(f.Name))
                    return fail(formEnd_, "field '%s' of %s has no component in the description",
                                f.Name, form_.ClassType().Name);
        // Reached only when everything was read, so Loaded() is not called from here on a form
        // that was filled in part.
        form_.EndLoading();
        return true;
    }

private:
    // ---- errors

#if defined(__GNUC__)
#define READER_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define READER_PRINTF(f, a)
#endif
    // The result is false in every case, so that a caller can fail and return in one statement.
    // The attribute's positions count the hidden this as the first argument, which makes fmt the
    // fourth.
    bool fail(int line, int col, const char* fmt, ...) READER_PRINTF(4, 5) {
        va_list ap;
        va_start(ap, fmt);
        vfail(line, col, fmt, ap);
        va_end(ap);
        return false;
    }
    bool fail(const Token& t, const char* fmt, ...) READER_PRINTF(3, 4) {
        va_list ap;
        va_start(ap, fmt);
        vfail(t.line, t.col, fmt, ap);
        va_end(ap);
        return false;
    }
    // A message longer than the buffer is cut by vsnprintf, which still terminates it. The result
    // reads as resource:line:column: message.
    void vfail(int line, int col, const char* fmt, va_list ap) {
        char msg[512];
        std::vsnprintf(msg, sizeof msg, fmt, ap);
        error_ = String::format("%.*s:%d:%d: %s", int(resource_.size()), resource_.data(), line, col, msg);
    }

    // A token as the user wrote it, for messages; long ones are cut.
    static String what(const Token& t) {
        // The end has no text to quote, so it is described in words.
        if (t.kind == Tok::End) return describe(t.kind);
        std::size_t n = t.text.size();
        if (n > 40) {  // cut at a character boundary
            // text[n] is the first byte to be dropped; while it continues a character, the cut
            // moves back. With a two-byte character at bytes 39 and 40 the cut falls at 39, and
            // the character is left out whole.
            n = 40;
            while (n > 0 && (static_cast<unsigned char>(t.text[n]) & 0xC0) == 0x80) --n;
        }
        String s("'");
        s.append(StrView(t.text.data(), n));
        if (n < t.text.size()) s.append("...");
        s.push_back('\'');
        return s;
    }

    // ---- lexer

    void step(std::size_t n) {  // moves over n bytes of one character
        // Columns count characters, not bytes, so a three-byte character moves the column by one.
        p_ += n;
        ++col_;
    }

    bool skipBlank() {
        while (p_ < end_) {
            char c = *p_;
            if (c == '\n') {
                ++p_;
                ++line_;
                col_ = 1;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                step(1);
            } else if (c == '#') {
                // Stops in front of the line feed, which the outer loop takes in order to count
                // the line. Comments are decoded as well, since step() needs whole characters.
                while (p_ < end_ && *p_ != '\n') {
                    int n = utf8Length(reinterpret_cast<const unsigned char*>(p_),
                                       reinterpret_cast<const unsigned char*>(end_));
                    if (!n) return fail(line_, col_, "invalid UTF-8 in a comment");
                    step(std::size_t(n));
                }
            } else {
                break;
            }
        }
        return true;
    }

    // The token's position is taken after the blanks, so errors point at its first character. At
    // the end of the text nothing moves, and further calls give End again.
    bool lex(Token& t) {
        t = Token();
        if (!skipBlank()) return false;
        t.line = line_;
        t.col = col_;
        const char* start = p_;
        if (p_ == end_) {
            t.kind = Tok::End;
            return true;
        }
        char c = *p_;
        auto single = [&](Tok k) {
            step(1);
            t.kind = k;
            t.text = StrView(start, 1);
            return true;
        };
        switch (c) {
            case ':': return single(Tok::Colon);
            case '{': return single(Tok::LBrace);
            case '}': return single(Tok::RBrace);
            case '=': return single(Tok::Equals);
            case '.': return single(Tok::Dot);
            case '"': return lexString(t);
            default: break;
        }
        if (isIdentStart(c)) {
            while (p_ < end_ && isIdentChar(*p_)) step(1);
            t.kind = Tok::Ident;
            t.text = StrView(start, std::size_t(p_ - start));
            return true;
        }
        // A sign belongs to a number only when a digit follows directly; otherwise it is reported
        // below as an unexpected character.
        if (isDigit(c) || ((c == '-' || c == '+') && end_ - p_ > 1 && isDigit(p_[1]))) {
            bool negative = c == '-';
            if (c == '-' || c == '+') step(1);
            long long v = 0;
            bool big = false;
            while (p_ < end_ && isDigit(*p_)) {
                // v stops growing once it reaches the limit, so it stays below 100000000000 and
                // cannot overflow however many digits follow. 123456789012 ends up as 10000000000,
                // too large for a 32-bit int, and the range check in value() refuses it.
                if (v < 10000000000LL) v = v * 10 + (*p_ - '0');
                else big = true;
                step(1);
            }
            t.kind = Tok::Integer;
            t.text = StrView(start, std::size_t(p_ - start));
            // Without this, 12px would be read as the number 12 followed by the name px.
            if (p_ < end_ && isIdentChar(*p_))
                return fail(t, "malformed number '%.*s%c'", int(t.text.size()), t.text.data(), *p_);
            t.number = big ? 10000000000LL : v;
            if (negative) t.number = -t.number;
            return true;
        }
        // No token starts with this character; what is left is to tell broken UTF-8, control
        // characters and printable characters apart. n lets the message show the character whole.
        int n = utf8Length(reinterpret_cast<const unsigned char*>(p_),
                           reinterpret_cast<const unsigned char*>(end_));
        if (!n) return fail(t, "invalid UTF-8");
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return fail(t, "unexpected control character 0x%02X", unsigned(static_cast<unsigned char>(c)));
        return fail(t, "unexpected character '%.*s'", n, p_);
    }

    // Called with p_ on the opening quote. text keeps the quotes and escapes for messages, string
    // receives the characters they stand for.
    bool lexString(Token& t) {
        const char* start = p_;
        step(1);
        t.kind = Tok::String;
        for (;;) {
            // A string ends on the line it began on; a line break inside is written as \n.
            if (p_ == end_ || *p_ == '\n') {
                t.text = StrView(start, std::size_t(p_ - start));
                return fail(t, "unterminated string");
            }
            char c = *p_;
            if (c == '"') {
                step(1);
                break;
            }
            if (c == '\\') {
                // Remembered before stepping on, so that the error points at the backslash and not
                // at the character after it.
                int line = line_, col = col_;
                step(1);
                // The zero stands for the end of the text and falls to the default case, which
                // tells a string cut short from an unknown escape.
                char e = p_ < end_ ? *p_ : '\0';
                switch (e) {
                    case '"': t.string.push_back('"'); break;
                    case '\\': t.string.push_back('\\'); break;
                    case 'n': t.string.push_back('\n'); break;
                    case 't': t.string.push_back('\t'); break;
                    default:
                        if (p_ == end_ || *p_ == '\n')
                            return fail(line, col, "unterminated string");
                        return fail(line, col, "unknown escape in a string; use \\\" \\\\ \\n or \\t");
                }
                step(1);
                continue;
            }
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return fail(line_, col_, "control character 0x%02X in a string; use \\n or \\t",
                            unsigned(static_cast<unsigned char>(c)));
            int n = utf8Length(reinterpret_cast<const unsigned char*>(p_),
                               reinterpret_cast<const unsigned char*>(end_));
            if (!n) return fail(line_, col_, "invalid UTF-8 in a string");
            t.string.append(StrView(p_, std::size_t(n)));
            step(std::size_t(n));
        }
        t.text = StrView(start, std::size_t(p_ - start));
        return true;
    }

    // cur_ is the token at hand, next_ the one after it.
    bool advance() {
        // next_ is left moved from, which is harmless because lex() starts by resetting the token
        // it is given.
        cur_ = static_cast<Token&&>(next_);
        // Reading one token ahead makes a lexical error surface before the token in front of it is
        // acted on. In "Left = 5 @" the step past '=' already fails on '@', and Left is not set.
        return lex(next_);
    }

    // On a match the token is consumed; on a mismatch it is left in cur_ and named in the error.
    bool expect(Tok kind, const char* context) {
        if (cur_.kind == kind) return advance();
        return fail(cur_, "expected %s %s, found %s", describe(kind), context, what(cur_).c_str());
    }

    // ---- parser

    // Name ':' Class '{' (property | component)* '}'. `container` is null for
    // the form itself.
    bool component(TForm* container) {
        if (cur_.kind != Tok::Ident)
            return fail(cur_, "expected a component (Name: Class { ... }), found %s", what(cur_).c_str());
        // A copy, because advance() overwrites cur_ while the name is still needed for creation
        // and messages.
        Token name = cur_;
        if (!advance() || !expect(Tok::Colon, "after the component name")) return false;
        if (cur_.kind != Tok::Ident)
            return fail(cur_, "expected a class name after '%.*s:', found %s", int(name.text.size()),
                        name.text.data(), what(cur_).c_str());
        Token cls = cur_;
        if (!advance()) return false;

        TComponent* obj = nullptr;
        if (!container) {
            // The form already exists and is only filled in, so the description must name its
            // exact class; an ancestor or a descendant is refused.
            const char* formClass = form_.ClassType().Name;
            if (cls.text != formClass)
                return fail(cls, "the description is of class '%.*s', not %s", int(cls.text.size()),
                            cls.text.data(), formClass);
            form_.SetName(name.text);
            obj = &form_;
        } else {
            obj = create(*container, name, cls);
            if (!obj) return false;
        }

        if (!expect(Tok::LBrace, "to open the component")) return false;
        while (cur_.kind != Tok::RBrace) {
            if (cur_.kind == Tok::Ident && next_.kind == Tok::Colon) {
                // Only the form holds components, so the recursion goes one level deep: form, then
                // component.
                auto* holder = container ? nullptr : &form_;
                if (!holder)
                    return fail(cur_, "%s cannot hold other components", obj->ClassType().Name);
                if (!component(holder)) return false;
            } else if (cur_.kind == Tok::Ident) {
                if (!property(*obj)) return false;
            } else if (cur_.kind == Tok::End) {
                return fail(cur_, "'%.*s' is not closed: expected '}'", int(name.text.size()), name.text.data());
            } else {
                return fail(cur_, "expected a property or a component, found %s", what(cur_).c_str());
            }
        }
        // Kept for read(), which reports fields left without a component at this brace.
        if (!container) formEnd_ = cur_;
        // Steps past the closing brace. After the form's own brace, read() expects to find the end
        // here.
        return advance();
    }

    // All checks come before Create, so a refused entry leaves no component behind. On null the
    // error has already been written.
    TComponent* create(TForm& container, const Token& name, const Token& cls) {
        const TRegisteredClass* registered = FindComponentClass(cls.text);
        if (!registered) {
            fail(cls, "unknown class '%.*s'", int(cls.text.size()), cls.text.data());
            return nullptr;
        }
        // The form's own name is compared separately, because FindComponent looks only at what the
        // form owns.
        if (form_.FindComponent(name.text) || name.text == form_.Name()) {
            fail(name, "a second component named '%.*s'", int(name.text.size()), name.text.data());
            return nullptr;
        }
        const TPublishedField* field = form_.ClassType().FindField(name.text);
        if (!field) {
            fail(name, "unknown field '%.*s' of %s", int(name.text.size()), name.text.data(),
                 form_.ClassType().Name);
            return nullptr;
        }
        const TClass* type = registered->Class;
        // The class may be the field's type or a descendant of it: a field of type TControl
        // accepts a registered class derived from TControl, but not the other way round.
        if (!type->InheritsFrom(*field->Type)) {
            fail(cls, "field '%s' of %s holds a %s, not a %s", field->Name, form_.ClassType().Name,
                 field->Type->Name, type->Name);
            return nullptr;
        }
        // The form is passed as owner, whatever the container. The duplicate check above and the
        // field check in read() find components through that ownership.
        TComponent* c = registered->Create(&form_);
        // Set before the first property, so a setter can ask Loading() while the description is
        // being read. The form's EndLoading clears it again.
        c->BeginLoading();
        c->SetName(name.text);
        // Components that are not controls have an owner but no parent.
        if (auto* control = As<TControl>(c)) control->SetParent(&container);
        field->Assign(form_, c);
        return c;
    }

    // Name ('.' Name)* '=' value
    bool property(TObject& target) {
        TObject* obj = &target;
        Token name = cur_;
        const TPropInfo* prop = obj->ClassType().FindProperty(name.text);
        if (!prop)
            return fail(name, "unknown property '%.*s' of %s", int(name.text.size()), name.text.data(),
                        obj->ClassType().Name);
        if (!advance()) return false;
        // Follows a dotted path one object at a time. For Font.Height, prop is first Font; obj
        // then becomes the font object, and Height is looked up in that object's class.
        while (cur_.kind == Tok::Dot) {
            if (prop->Kind != TPropKind::Object)
                return fail(cur_, "'%s' has no properties of its own", prop->Name);
            obj = prop->GetObject(*obj);
            if (!advance()) return false;
            if (cur_.kind != Tok::Ident)
                return fail(cur_, "expected a property name after '.', found %s", what(cur_).c_str());
            name = cur_;
            prop = obj->ClassType().FindProperty(name.text);
            if (!prop)
                return fail(name, "unknown property '%.*s' of %s", int(name.text.size()), name.text.data(),
                            obj->ClassType().Name);
            if (!advance()) return false;
        }
        // A path may not end on an object. The message offers that class's first own property as
        // an example.
        if (prop->Kind == TPropKind::Object)
            return fail(name, "'%s' is a %s: set its properties, as %s.%s", prop->Name,
                        prop->ObjectClass->Name, prop->Name,
                        prop->ObjectClass->Props.Count ? prop->ObjectClass->Props.Items[0].Name : "Name");
        if (!expect(Tok::Equals, "after the property name")) return false;
        if (!value(*obj, *prop)) return false;
        // value() leaves its token in cur_, and this steps past it.
        return advance();
    }

    bool value(TObject& obj, const TPropInfo& prop) {
        // A reference to cur_, so nothing may advance until the value has been stored and any
        // message built.
        const Token& v = cur_;
        const char* owner = obj.ClassType().Name;
        switch (prop.Kind) {
            case TPropKind::Integer:
                // The range is checked on the wide number, before the cast to int below could cut
                // it.
                if (v.kind != Tok::Integer || v.number < prop.Min || v.number > prop.Max)
                    return fail(v, "%s of %s takes an integer from %d to %d, not %s", prop.Name, owner,
                                prop.Min, prop.Max, what(v).c_str());
                prop.SetOrdinal(obj, int(v.number));
                return true;
            case TPropKind::Boolean:
                // The lexer knows no keywords, so True and False arrive as ordinary names.
                if (v.kind == Tok::Ident && (v.text == "True" || v.text == "False")) {
                    prop.SetOrdinal(obj, v.text == "True");
                    return true;
                }
                return fail(v, "%s of %s takes True or False, not %s", prop.Name, owner, what(v).c_str());
            case TPropKind::Enum:
                if (v.kind == Tok::Ident)
                    for (const TEnumValue& e : prop.Values)
                        if (v.text == e.Name) {
                            prop.SetOrdinal(obj, e.Value);
                            return true;
                        }
                // Names the first and last value as examples, so the table of an enum property
                // must not be empty.
                return fail(v, "%s of %s takes one of %s ... %s, not %s", prop.Name, owner,
                            prop.Values.Items[0].Name, prop.Values.Items[prop.Values.Count - 1].Name,
                            what(v).c_str());
            case TPropKind::String:
                if (v.kind != Tok::String)
                    return fail(v, "%s of %s takes a string in double quotes, not %s", prop.Name, owner,
                                what(v).c_str());
                prop.SetText(obj, v.string);
                return true;
            case TPropKind::NotifyEvent:
            case TPropKind::MouseMoveEvent: return handler(obj, prop);
            // property() has already refused a path that ends on an object.
            case TPropKind::Object: break;
        }
        return fail(v, "%s cannot be set", prop.Name);
    }

    // Methods are looked up in the form's class even when obj is a control or another object, and
    // the event is bound to the form as the one to call.
    bool handler(TObject& obj, const TPropInfo& prop) {
        const Token& v = cur_;
        const char* formClass = form_.ClassType().Name;
        if (v.kind != Tok::Ident)
            return fail(v, "%s takes the name of a method of %s, not %s", prop.Name, formClass,
                        what(v).c_str());
        const TPublishedMethod* m = form_.ClassType().FindMethod(v.text);
        if (!m)
            return fail(v, "unknown handler '%.*s' of %s", int(v.text.size()), v.text.data(), formClass);
        // The kind decides which of the method's two pointers is used below, so it has to match
        // the event's.
        if (m->Kind != prop.Kind)
            return fail(v, "handler '%s' of %s does not fit %s: it takes %s", m->Name, formClass, prop.Name,
                        m->Kind == TPropKind::NotifyEvent ? "(Sender)" : "(Sender, Shift, X, Y)");
        if (prop.Kind == TPropKind::NotifyEvent)
            prop.SetNotify(obj, TNotifyEvent{&form_, m->Notify});
        else
            prop.SetMouseMove(obj, TMouseMoveEvent{&form_, m->MouseMove});
        return true;
    }

    TForm& form_;
    StrView resource_;
    const char* p_;
    const char* end_;
    int line_ = 1, col_ = 1;
    Token cur_, next_, formEnd_;
    String& error_;
};

}  // namespace

// On false, error holds the message; on success it is left as it was.
bool ReadDescription(TForm& form, StrView resource, StrView text, String& error) {
    return Reader(form, resource, text, error).read();
}
