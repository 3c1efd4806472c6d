// The reader of window descriptions: what it accepts, and the exact error
// each malformed description gives.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_platform.h"
#include "widgets/core/class_tables.h"
#include "unit1.h"

namespace {

// Drives the description reader end to end and checks the message, or the finished form, that
// comes out. A text is stored in the fake platform as the TFORM1 resource, a form with no owner is
// filled from it, and the real description is put back before the result is returned. The form
// comes back even after a failure, so a test can look at a half-built one and decide when it dies.
// Fonts and windows still alive are counted in the fake's process-wide state, so those checks make
// sense only once the forms are gone.
struct Read {
    std::unique_ptr<TForm1> form;
    bool ok;
    std::string error;
};

// Reads `text` as the description of a TForm1 that nothing owns.
Read ReadForm1(const std::string& text) {
    // This replaces the real description under the same name, and that name is also the prefix of
    // every expected message.
    fake::setResource("TFORM1", text);
    // The unique_ptr is the form's only owner. The false is just a starting value until the reader
    // has run.
    Read r{std::make_unique<TForm1>(nullptr), false, {}};
    String error;
    r.ok = InitInheritedComponent(*r.form, error);
    r.error = error.c_str();
    // Puts the real description back for whatever runs next. The form and the copied error text
    // are still used by the tests after this point.
    fake::resetResources();
    return r;
}

#define IN_FORM(body) "Form1: TForm1 {\n" body "}\n"

// The message is compared whole, position included, as resource:line:column with both numbers
// starting at 1. The fault only labels a failing row.
struct Malformed {
    const char* fault;
    const char* text;
    const char* message;
};

// Columns count characters, not bytes. In the row with "Нет" the opening quote is column 13, the
// three letters are 14 to 16, the closing quote is 17 and the stray character is 19, though each
// Cyrillic letter takes two bytes. A position names the token or character at fault, so an
// unterminated string points at its opening quote. Something absent is reported where its lack is
// noticed: a missing '}' at the end of the text, a field without a component at the form's closing
// brace.
const Malformed malformed[] = {
    // names that nothing knows
    {"unknown class", IN_FORM("  Button1: TBitBtn {\n  }\n"), "TFORM1:2:12: unknown class 'TBitBtn'"},
    {"unknown property", IN_FORM("  Colour = 5\n"), "TFORM1:2:3: unknown property 'Colour' of TForm1"},
    {"unknown property after a dot", IN_FORM("  Label1: TLabel {\n    Font.Colour = 5\n  }\n"),
     "TFORM1:3:10: unknown property 'Colour' of TFont"},
    {"a label's property on a button", IN_FORM("  Button1: TButton {\n    AutoSize = False\n  }\n"),
     "TFORM1:3:5: unknown property 'AutoSize' of TButton"},
    {"a dot after a plain property", IN_FORM("  Left.X = 1\n"), "TFORM1:2:7: 'Left' has no properties of its own"},
    {"an object property set whole", IN_FORM("  Label1: TLabel {\n    Font = 3\n  }\n"),
     "TFORM1:3:5: 'Font' is a TFont: set its properties, as Font.CharSet"},
    {"unknown handler", IN_FORM("  Button1: TButton {\n    OnClick = Button3Click\n  }\n"),
     "TFORM1:3:15: unknown handler 'Button3Click' of TForm1"},
    {"unknown field", IN_FORM("  Button3: TButton {\n  }\n"), "TFORM1:2:3: unknown field 'Button3' of TForm1"},
    {"a field of the wrong class", IN_FORM("  Label1: TButton {\n  }\n"),
     "TFORM1:2:11: field 'Label1' of TForm1 holds a TLabel, not a TButton"},
    {"a mouse-move handler for OnClick", IN_FORM("  Button2: TButton {\n    OnClick = Button2MouseMove\n  }\n"),
     "TFORM1:3:15: handler 'Button2MouseMove' of TForm1 does not fit OnClick: it takes (Sender, Shift, X, Y)"},
    {"a click handler for OnMouseMove", IN_FORM("  Button2: TButton {\n    OnMouseMove = Button1Click\n  }\n"),
     "TFORM1:3:19: handler 'Button1Click' of TForm1 does not fit OnMouseMove: it takes (Sender)"},
    {"a handler given as a string", IN_FORM("  Button1: TButton {\n    OnClick = \"Button1Click\"\n  }\n"),
     "TFORM1:3:15: OnClick takes the name of a method of TForm1, not '\"Button1Click\"'"},

    // values
    {"integer out of range", IN_FORM("  Left = 40000\n"),
     "TFORM1:2:10: Left of TForm1 takes an integer from -32767 to 32767, not '40000'"},
    {"negative size", IN_FORM("  Width = -1\n"),
     "TFORM1:2:11: Width of TForm1 takes an integer from 0 to 32767, not '-1'"},
    {"integer beyond 64 bits", IN_FORM("  Top = 99999999999999999999999\n"),
     "TFORM1:2:9: Top of TForm1 takes an integer from -32767 to 32767, not '99999999999999999999999'"},
    {"a string for an integer", IN_FORM("  Left = \"353\"\n"),
     "TFORM1:2:10: Left of TForm1 takes an integer from -32767 to 32767, not '\"353\"'"},
    {"an integer for a string", IN_FORM("  Caption = 5\n"),
     "TFORM1:2:13: Caption of TForm1 takes a string in double quotes, not '5'"},
    {"unknown enumeration value", IN_FORM("  BorderStyle = bsNothing\n"),
     "TFORM1:2:17: BorderStyle of TForm1 takes one of bsNone ... bsSizeToolWin, not 'bsNothing'"},
    {"a value of another enumeration", IN_FORM("  Label1: TLabel {\n    Font.Pitch = fqDraft\n  }\n"),
     "TFORM1:3:18: Pitch of TFont takes one of fpDefault ... fpFixed, not 'fqDraft'"},
    {"not True or False", IN_FORM("  Label1: TLabel {\n    ParentFont = Yes\n  }\n"),
     "TFORM1:3:18: ParentFont of TLabel takes True or False, not 'Yes'"},
    {"True in lower case", IN_FORM("  Label1: TLabel {\n    ParentColor = true\n  }\n"),
     "TFORM1:3:19: ParentColor of TLabel takes True or False, not 'true'"},
    {"a long value is cut at a character", IN_FORM("  Left = \"ДДДДДДДДДДДДДДДДДДДДДДДДД\"\n"),
     "TFORM1:2:10: Left of TForm1 takes an integer from -32767 to 32767, not '\"ДДДДДДДДДДДДДДДДДДД...'"},

    // lexical faults
    {"unterminated string", IN_FORM("  Caption = \"Form1\n"), "TFORM1:2:13: unterminated string"},
    {"unterminated string at the end", "Form1: TForm1 {\n  Caption = \"Form1", "TFORM1:2:13: unterminated string"},
    {"unterminated string after a backslash", "Form1: TForm1 {\n  Caption = \"Form1\\", "TFORM1:2:19: unterminated string"},
    {"bad escape", IN_FORM("  Caption = \"a\\qb\"\n"),
     "TFORM1:2:15: unknown escape in a string; use \\\" \\\\ \\n or \\t"},
    {"a tab inside a string", IN_FORM("  Caption = \"a\tb\"\n"),
     "TFORM1:2:15: control character 0x09 in a string; use \\n or \\t"},
    {"a cut UTF-8 sequence in a string", IN_FORM("  Caption = \"\xD0\"\n"), "TFORM1:2:14: invalid UTF-8 in a string"},
    {"overlong UTF-8", IN_FORM("  Caption = \"\xC0\xAF\"\n"), "TFORM1:2:14: invalid UTF-8 in a string"},
    {"a surrogate in UTF-8", IN_FORM("  Caption = \"a\xED\xA0\x80\"\n"), "TFORM1:2:15: invalid UTF-8 in a string"},
    {"beyond U+10FFFF", IN_FORM("  Caption = \"\xF4\x90\x80\x80\"\n"), "TFORM1:2:14: invalid UTF-8 in a string"},
    {"invalid UTF-8 in a comment", IN_FORM("  # caf\xE9\n"), "TFORM1:2:8: invalid UTF-8 in a comment"},
    {"a stray byte", IN_FORM("  \xFF\n"), "TFORM1:2:3: invalid UTF-8"},
    {"a stray character", IN_FORM("  Left = 353;\n"), "TFORM1:2:13: unexpected character ';'"},
    {"a stray character after Cyrillic", IN_FORM("  Caption = \"Нет\" №\n"),
     "TFORM1:2:19: unexpected character '№'"},
    {"a four-byte character is one column", IN_FORM("  Caption = \"\xF0\x9F\x98\x80\" =\n"),
     "TFORM1:2:17: expected a property or a component, found '='"},
    {"a control character", IN_FORM("  \x01\n"), "TFORM1:2:3: unexpected control character 0x01"},
    {"malformed number", IN_FORM("  Left = 35x\n"), "TFORM1:2:10: malformed number '35x'"},
    {"a sign with no digits", IN_FORM("  Left = -\n"), "TFORM1:2:10: unexpected character '-'"},
    {"CRLF line ends", "Form1: TForm1 {\r\n  Left = x\r\n}\r\n",
     "TFORM1:2:10: Left of TForm1 takes an integer from -32767 to 32767, not 'x'"},
    {"a byte-order mark takes no column", "\xEF\xBB\xBF" "Form1 TForm1 {\n}\n",
     "TFORM1:1:7: expected ':' after the component name, found 'TForm1'"},

    // structure
    {"missing '='", IN_FORM("  Left 353\n"), "TFORM1:2:8: expected '=' after the property name, found '353'"},
    {"missing '{'", "Form1: TForm1\n  Left = 1\n}\n", "TFORM1:2:3: expected '{' to open the component, found 'Left'"},
    {"missing '}'", "Form1: TForm1 {\n  Left = 1\n", "TFORM1:3:1: 'Form1' is not closed: expected '}'"},
    {"missing '}' of a control", "Form1: TForm1 {\n  Button1: TButton {\n    Left = 1\n}\n",
     "TFORM1:5:1: 'Form1' is not closed: expected '}'"},
    {"a property where the form belongs", "Left = 353\n",
     "TFORM1:1:6: expected ':' after the component name, found '='"},
    {"text after the end", "Form1: TForm1 {\n}\nForm2: TForm1 {\n}\n",
     "TFORM1:3:1: unexpected 'Form2' after the description"},
    {"a '}' too many", "Form1: TForm1 {\n}\n}\n", "TFORM1:3:1: unexpected '}' after the description"},
    {"a component inside a button", IN_FORM("  Button1: TButton {\n    Label1: TLabel {\n    }\n  }\n"),
     "TFORM1:3:5: TButton cannot hold other components"},
    {"duplicate component name", IN_FORM("  Button1: TButton {\n  }\n  Button1: TButton {\n  }\n"),
     "TFORM1:4:3: a second component named 'Button1'"},
    {"a control named as the form", IN_FORM("  Form1: TButton {\n  }\n"),
     "TFORM1:2:3: a second component named 'Form1'"},
    {"a published field with no component", IN_FORM("  Button1: TButton {\n  }\n  Button2: TButton {\n  }\n"),
     "TFORM1:6:1: field 'Label1' of TForm1 has no component in the description"},
    {"empty description", "", "TFORM1:1:1: the description is empty"},
    {"nothing but comments", "# nothing here\n\n", "TFORM1:3:1: the description is empty"},
    {"the wrong form class", "Form1: TForm {\n}\n", "TFORM1:1:8: the description is of class 'TForm', not TForm1"},
};

// Uses EXPECT throughout, so one wrong row does not keep the rows after it from being checked.
TEST(DescriptionReader, EachFaultGivesItsMessage) {
    for (const Malformed& m : malformed) {
        // Lasts for one turn of the loop and adds the row's name to a failure, which would
        // otherwise show only the two messages.
        SCOPED_TRACE(m.fault);
        Read r = ReadForm1(m.text);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, m.message);
    }
    // Every half-built form above was destroyed with all it had made.
    EXPECT_EQ(fake::liveFonts(), 0);
    // Each Read lives inside the loop body, so the last form is already destroyed here. The count
    // covers the whole process, so a window left behind by an earlier test would show here too.
    EXPECT_EQ(fake::liveWindows(), 0);
}

// The fault stands after a complete description, so the reader has made every component before it
// fails. That gives the most objects a failed read can leave to the form.
TEST(DescriptionReader, AHalfBuiltFormOwnsWhatWasMade) {
    // The expected position 50:1 depends on the real description having 49 lines and ending in a
    // newline. Adding or removing a line in that file moves it.
    std::string text = fake::realDescription() + "trailing\n";
    Read r = ReadForm1(text);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, "TFORM1:50:1: unexpected 'trailing' after the description");
    // Has to stop the test on a mismatch, because the next lines index components 0 and 2.
    ASSERT_EQ(r.form->ComponentCount(), 3);
    EXPECT_EQ(r.form->Button1, r.form->Components(0));
    EXPECT_EQ(r.form->Label1, r.form->Components(2));
    // Ownership is what makes the reset below enough: destroying the form also destroys the label
    // and the font it opened.
    EXPECT_EQ(r.form->Label1->Owner(), r.form.get());
    r.form.reset();  // the sanitizer build sees whether anything leaks
    EXPECT_EQ(fake::liveFonts(), 0);
}

// Besides the forms of value, the text varies the layout: several properties on one line, no
// spaces around ':' and '=', and a last brace with no newline after it. Properties left out on one
// button but set on the other show that defaults survive.
TEST(DescriptionReader, ReadsEveryFormOfValue) {
    // A byte-order mark, CRLF line ends, comments, escapes, a plus sign.
    const std::string text =
        "\xEF\xBB\xBF# made by hand\r\n"
        "Form1: TForm1 {  # the form\r\n"
        "  Caption = \"a\\\"b\\\\c\\nd\\te Ё\"\r\n"
        "  Left = +7\r\n"
        "  Top = -32767\r\n"
        "  BorderStyle = bsDialog\r\n"
        "  Button1: TButton { TabStop = False TabOrder = 32767 }\r\n"
        "  Button2: TButton{Enabled=False}\r\n"
        "  Label1:TLabel{AutoSize=False Width=0 Height=32767 Font.Name=\"\" ParentColor=False}\r\n"
        "}";
    Read r = ReadForm1(text);
    // Prints the reader's own message on failure, and stops because the checks below go through
    // the form's component pointers.
    ASSERT_TRUE(r.ok) << r.error;
    TForm1& f = *r.form;
    EXPECT_EQ(f.Name(), "Form1");
    EXPECT_STREQ(f.Caption().c_str(), "a\"b\\c\nd\te Ё");
    EXPECT_EQ(f.Left(), 7);
    // The lowest value a position accepts; the malformed table quotes the same range, -32767 to
    // 32767.
    EXPECT_EQ(f.Top(), -32767);
    EXPECT_EQ(f.BorderStyle(), bsDialog);
    EXPECT_FALSE(f.Button1->TabStop());
    EXPECT_EQ(f.Button1->TabOrder(), 32767);
    EXPECT_TRUE(f.Button2->TabStop());
    // Button2 sets no TabOrder, so this is the value a button has before anything assigns one.
    EXPECT_EQ(f.Button2->TabOrder(), -1);
    EXPECT_TRUE(f.Button1->Enabled());
    EXPECT_FALSE(f.Button2->Enabled());
    EXPECT_FALSE(f.Label1->AutoSize());
    // Sizes start at 0 where positions go below it, so 0 and 32767 are the two ends of what a size
    // accepts.
    EXPECT_EQ(f.Label1->Width(), 0);
    EXPECT_EQ(f.Label1->Height(), 32767);
    EXPECT_FALSE(f.Label1->ParentColor());
}

// The result must not depend on the order of the properties. With bsNone last, the client size is
// set while the default frame still counts, so the later style change has to shrink the outer size
// to 300 by 100 and keep the client size.
TEST(DescriptionReader, ClientSizeCountsTheFrameWhereverTheBorderStyleStands) {
    // A bordered form: the client size is what is left inside the frame,
    // whether the border style comes before the client size or after it.
    struct {
        const char* what;
        const char* before;  // the properties in the order they stand
        const char* after;
        int width, height;   // the form's outer size
    } const cases[] = {
        {"bsSingle first", "  BorderStyle = bsSingle\n", "", 300 + fake::kFrameWidth, 100 + fake::kFrameHeight},
        {"bsSingle last", "", "  BorderStyle = bsSingle\n", 300 + fake::kFrameWidth, 100 + fake::kFrameHeight},
        // The default style has a frame; bsNone after the client size takes
        // it away again.
        {"bsNone first", "  BorderStyle = bsNone\n", "", 300, 100},
        {"bsNone last", "", "  BorderStyle = bsNone\n", 300, 100},
        {"the default style", "", "", 300 + fake::kFrameWidth, 100 + fake::kFrameHeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Either part may be empty, which leaves the default style in force. The three empty
        // components are needed because a published field without a component is an error.
        const std::string text = std::string("Form1: TForm1 {\n") + c.before +
                                 "  ClientWidth = 300\n"
                                 "  ClientHeight = 100\n" +
                                 c.after +
                                 "  Button1: TButton {}\n  Button2: TButton {}\n  Label1: TLabel {}\n"
                                 "}\n";
        Read r = ReadForm1(text);
        ASSERT_TRUE(r.ok) << r.error;
        // Outer and client sizes are both checked: a reader that ignored the frame would still
        // give a client width of 300 in the bsNone rows, and only the framed rows would expose it.
        EXPECT_EQ(r.form->Width(), c.width);
        EXPECT_EQ(r.form->Height(), c.height);
        EXPECT_EQ(r.form->ClientWidth(), 300);
        EXPECT_EQ(r.form->ClientHeight(), 100);
    }
}

TEST(DescriptionReader, CreatesExactlyTheRegisteredClasses) {
    // Every registered class is found by its name and makes an object of
    // that very class; no two share a name.
    TTable<TRegisteredClass> registered = RegisteredClasses();
    // With an empty table the loop below would check nothing and the test would pass.
    ASSERT_GT(registered.Count, 0u);
    for (const TRegisteredClass& r : registered) {
        SCOPED_TRACE(r.Class->Name);
        // Compares addresses, not names. If two entries shared a name, the lookup could return
        // only one of them and the other would fail here.
        EXPECT_EQ(FindComponentClass(r.Class->Name), &r);
        // Made without an owner, so the test has to delete it itself.
        TComponent* made = r.Create(nullptr);
        // Class records are compared by identity, so an entry that creates a descendant or a
        // neighbouring class fails even if the object works.
        EXPECT_EQ(&made->ClassType(), r.Class);
        delete made;
    }
    // Classes that exist but are not registered cannot be made.
    for (const char* name : {"TForm", "TForm1", "TControl", "TWinControl", "TComponent", "TFont"})
        EXPECT_EQ(FindComponentClass(name), nullptr) << name;
}

}  // namespace
