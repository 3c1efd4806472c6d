// TForm1 built from the real description res/tform1.form: its values, the
// order things are made in, and what the description binds.

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "fake_platform.h"
#include "poll_fixture.h"

namespace {

using fake::Op;

// The question's length in code points (90 bytes of UTF-8).
constexpr int kQuestionLength = 48;
// Eight, two, two, eleven, eight and eleven letters, five spaces and the question mark make the 48
// code points above. The 42 Cyrillic letters take two bytes each in UTF-8, so 84 + 6 = 90 bytes.
// Change the text and the length together.
const char* const kQuestion = "Довольны ли Вы современной системой образования?";

using Form1Test = PollTest;

// Reads the values straight after creation, with the form not shown yet, so what is compared is
// what the description set or the library's defaults, not anything a window reported back.
TEST_F(Form1Test, TakesTheDesignedValues) {
    CreateForm1();
    TForm1& f = *Form1;
    EXPECT_EQ(f.Name(), "Form1");
    EXPECT_EQ(f.Left(), 353);
    EXPECT_EQ(f.Top(), 281);
    EXPECT_EQ(f.Width(), 684);
    EXPECT_EQ(f.Height(), 176);
    // The client size equals the outer size because the form has no border. With one, the fake
    // would count a frame of 16 by 39 between the two.
    EXPECT_EQ(f.ClientWidth(), 684);
    EXPECT_EQ(f.ClientHeight(), 176);
    EXPECT_EQ(f.BorderStyle(), bsNone);
    EXPECT_EQ(f.Caption(), "Form1");
    EXPECT_EQ(f.LibraryVersion(), "1.0.10.0");
    // Not set by the description, so the library's default set.
    EXPECT_TRUE(f.BorderIcons().Contains(biSystemMenu));
    EXPECT_TRUE(f.BorderIcons().Contains(biMinimize));
    EXPECT_TRUE(f.BorderIcons().Contains(biMaximize));
    EXPECT_FALSE(f.BorderIcons().Contains(biHelp));
    // Creating the form does not show it; that is left to Run, as RunShowsTheWindowAsDesigned
    // checks.
    EXPECT_FALSE(f.Visible());

    struct {
        TButton* button;
        const char* name;
        int left, top, width, height;
        const char* caption;
        int tabOrder;
    } const buttons[] = {
        {f.Button1, "Button1", 217, 120, 75, 25, "Да", 0},
        {f.Button2, "Button2", 393, 120, 75, 25, "Нет", 1},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        ASSERT_NE(b.button, nullptr);
        EXPECT_EQ(b.button->Name(), b.name);
        EXPECT_EQ(b.button->Left(), b.left);
        EXPECT_EQ(b.button->Top(), b.top);
        EXPECT_EQ(b.button->Width(), b.width);
        EXPECT_EQ(b.button->Height(), b.height);
        EXPECT_EQ(b.button->Caption(), b.caption);
        EXPECT_EQ(b.button->TabOrder(), b.tabOrder);
        EXPECT_TRUE(b.button->TabStop());
        EXPECT_TRUE(b.button->ParentFont());  // the form's, the default UI font
        EXPECT_TRUE(b.button->ParentColor());
    }

    TLabel& l = *f.Label1;
    EXPECT_EQ(l.Name(), "Label1");
    EXPECT_EQ(l.Left(), 114);
    EXPECT_EQ(l.Top(), 32);
    EXPECT_EQ(l.Caption(), kQuestion);
    EXPECT_TRUE(l.AutoSize());
    // The label has a font and a colour of its own, unlike the buttons above, so a later change of
    // the form's font must not reach it.
    EXPECT_FALSE(l.ParentFont());
    EXPECT_FALSE(l.ParentColor());
    TFont& font = *l.Font();
    EXPECT_EQ(font.CharSet(), 0);  // ANSI_CHARSET
    EXPECT_EQ(font.Height(), -21);
    EXPECT_EQ(font.Name(), "Arial Narrow");
    EXPECT_EQ(font.Pitch(), fpVariable);
    EXPECT_EQ(font.Quality(), fqDraft);
}

// Two orders are kept apart here: the components the form owns, read by index, and its children,
// read as a linked list. Both have to follow the description.
TEST_F(Form1Test, MakesTheControlsInTheDescriptionsOrder) {
    CreateForm1();
    TForm1& f = *Form1;
    EXPECT_EQ(f.Owner(), Application);
    EXPECT_EQ(Application->MainForm(), &f);
    ASSERT_EQ(Application->ComponentCount(), 1);

    ASSERT_EQ(f.ComponentCount(), 3);
    TComponent* const made[] = {f.Button1, f.Button2, f.Label1};
    const char* const names[] = {"Button1", "Button2", "Label1"};
    // Walks the sibling list in step with the index. The ASSERT on child inside the loop stops the
    // test before a short list would lead to a null pointer being followed.
    TControl* child = f.FirstChild();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_NE(made[i], nullptr);
        EXPECT_EQ(f.Components(i), made[i]);  // the field holds the component made
        EXPECT_EQ(f.FindComponent(names[i]), made[i]);
        EXPECT_EQ(made[i]->Owner(), &f);
        ASSERT_EQ(child, made[i]);  // and the form's child order is the same
        EXPECT_EQ(child->Parent(), &f);
        child = child->NextSibling();
    }
    EXPECT_EQ(child, nullptr);
    // An index one past the end answers null instead of failing.
    EXPECT_EQ(f.Components(3), nullptr);
    EXPECT_EQ(f.ControlCount(), 3);
    EXPECT_NE(As<TButton>(f.Components(0)), nullptr);
    EXPECT_NE(As<TButton>(f.Components(1)), nullptr);
    EXPECT_NE(As<TLabel>(f.Components(2)), nullptr);
    // As goes by the real type of the object: the third component is a label, so asking for a
    // button gives null.
    EXPECT_EQ(As<TButton>(f.Components(2)), nullptr);
}

TEST_F(Form1Test, TheLabelSizesItselfToItsCaption) {
    CreateForm1();
    TLabel& l = *Form1->Label1;
    // Measured in its own font: -21 is a character height, so the cell is
    // 21 plus the leading.
    EXPECT_EQ(l.Width(), kQuestionLength * fake::kCodePointWidth);
    // The cell is 21 + 5 = 26 high, and the width above is 48 * 9 = 432.
    EXPECT_EQ(l.Height(), 21 + fake::kLeading);
    EXPECT_EQ(&l.DrawingFont(), l.Font());
    const platform::Font* measured = l.DrawingFont().Handle();
    EXPECT_EQ(measured->name, "Arial Narrow");
    EXPECT_EQ(measured->height, -21);
    EXPECT_EQ(measured->charset, 0);
    EXPECT_EQ(measured->pitch, fpVariable);
    EXPECT_EQ(measured->quality, fqDraft);

    // A new caption is measured again, and the form repaints it.
    Form1->HandleNeeded();
    // The window must exist before the caption changes, and the calls that made it must be out of
    // the journal, so that the invalidations found below come from SetCaption alone.
    fake::clearCalls();
    l.SetCaption("Да");
    // Width counts code points, not bytes: "Да" is two of them in four bytes, so 18 wide.
    EXPECT_EQ(l.Width(), 2 * fake::kCodePointWidth);
    EXPECT_EQ(l.Height(), 21 + fake::kLeading);
    EXPECT_EQ(l.Left(), 114);
    EXPECT_EQ(l.Top(), 32);
    EXPECT_FALSE(fake::callsOf(Op::Invalidate).empty());
    // The label has no window of its own. Its repaint has to be asked of the form's window.
    for (const fake::Call& c : fake::callsOf(Op::Invalidate)) EXPECT_EQ(c.window, Form1->Handle());

    // Back to the form's font: measured in the default size.
    l.SetParentFont(true);
    EXPECT_EQ(l.Height(), fake::kDefaultHeight);
}

TEST_F(Form1Test, WithoutAutoSizeTheLabelKeepsTheDesignedSize) {
    std::string text = fake::realDescription();
    std::string at = "ParentFont = False\n";
    std::size_t pos = text.find(at);
    ASSERT_NE(pos, std::string::npos);
    // Adds the property right after the first ParentFont line found in the description, and at the
    // same depth, so that it belongs to the label. The ASSERT above catches a description in which
    // that line was reworded.
    text.insert(pos + at.size(), "    AutoSize = False\n");
    // The replacement has to be registered before CreateForm1, which reads the description while
    // it builds the form.
    fake::setResource("TFORM1", text);
    CreateForm1();
    // The width is what tells the cases apart: 457 as designed against 432 measured. The height is
    // 26 either way.
    EXPECT_EQ(Form1->Label1->Width(), 457);
    EXPECT_EQ(Form1->Label1->Height(), 26);
}

TEST_F(Form1Test, BindsEachEventToItsHandler) {
    CreateForm1();
    TForm1& f = *Form1;
    // An event is a pair of object and function. Self must be the form that was built, or the
    // handler would run on another object.
    EXPECT_EQ(f.Button1->OnClick.Self, &f);
    EXPECT_EQ(f.Button2->OnClick.Self, &f);
    EXPECT_EQ(f.Button2->OnMouseMove.Self, &f);
    EXPECT_TRUE(f.Button1->OnClick);
    EXPECT_TRUE(f.Button2->OnClick);
    EXPECT_TRUE(f.Button2->OnMouseMove);
    EXPECT_FALSE(f.Button1->OnMouseMove);
    EXPECT_FALSE(f.Label1->OnClick);
    EXPECT_FALSE(f.Label1->OnMouseMove);
    EXPECT_FALSE(f.OnClick);
    EXPECT_FALSE(f.OnMouseMove);

    f.Show();
    // Show makes the windows and journals that. Clearing here lets the empty journal after the
    // click prove that the handler asked nothing of the platform.
    fake::clearCalls();

    // "Нет" clicked: nothing at all.
    f.Button2->Click();
    EXPECT_FALSE(Application->Terminated());
    EXPECT_TRUE(fake::calls().empty());
    EXPECT_EQ(f.Button2->Left(), 393);
    EXPECT_EQ(f.Button2->Top(), 120);
    EXPECT_TRUE(f.Visible());

    // Pointer over "Нет": Button2MouseMove puts it inside the window.
    f.Button2->SetBounds(-100, -100, 75, 25);
    // The button starts outside the window because its designed place, (393, 120), would already
    // pass the checks below. The ranges are Random(599) + 5, so 5 to 603, and Random(141) + 5, so
    // 5 to 145. At the far corner the button ends at 678 and 170, still within 684 by 176.
    f.Button2->MouseMove(TShiftState(), 1, 1);
    EXPECT_GE(f.Button2->Left(), 5);
    EXPECT_LE(f.Button2->Left(), 603);
    EXPECT_GE(f.Button2->Top(), 5);
    EXPECT_LE(f.Button2->Top(), 145);
    // Pointer over "Да": nothing bound.
    fake::clearCalls();
    f.Button1->MouseMove(TShiftState(), 1, 1);
    EXPECT_TRUE(fake::calls().empty());

    // "Да" clicked: Close on the main form tells the application to end,
    // and wakes its loop, which may be waiting for a message.
    f.Button1->Click();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(fake::callsOf(Op::Wake).size(), 1u);
}

TEST_F(Form1Test, YesHidesAFormThatIsNotTheMainOne) {
    TForm* first = nullptr;
    // The first form created becomes the main one, so this form has to be made before Form1 for
    // Form1 to be an ordinary form.
    Application->CreateForm<TForm>(first);
    CreateForm1();
    ASSERT_EQ(Application->MainForm(), first);
    Form1->Show();
    fake::clearCalls();
    Form1->Button1->Click();
    EXPECT_FALSE(Application->Terminated());
    EXPECT_FALSE(Form1->Visible());
    // Hide is the sole call: the window is kept, not destroyed, and the loop is not woken, since
    // the application goes on.
    ASSERT_EQ(fake::calls().size(), 1u);
    EXPECT_EQ(fake::calls()[0].op, Op::Hide);
    EXPECT_EQ(fake::calls()[0].window, Form1->Handle());
}

TEST_F(Form1Test, RunShowsTheWindowAsDesigned) {
    CreateForm1();
    EXPECT_TRUE(fake::calls().empty()) << "no window before the event loop starts";
    Application->Run();

    // The focus mark comes with the focus.
    const Op expected[] = {Op::CreateForm, Op::CreateControl, Op::CreateControl, Op::Invalidate,
                           Op::Focus,      Op::Show,         Op::Run};
    // ASSERT and not EXPECT, as the loop below and the fixed indexes 3 to 5 further down read the
    // journal up to this size. Only two controls are created: the label is drawn by the form.
    ASSERT_EQ(fake::calls().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(fake::calls()[i].op, expected[i]) << i;

    const platform::Window* form = Form1->Handle();
    const platform::Window* yes = Form1->Button1->Handle();
    const platform::Window* no = Form1->Button2->Handle();
    ASSERT_TRUE(form && yes && no);
    struct {
        const platform::Window* w;
        const platform::Window* parent;
        int left, top, width, height;
        const char* text;
    } const made[] = {
        {form, nullptr, 353, 281, 684, 176, "Form1"},
        {yes, form, 217, 120, 75, 25, "Да"},
        {no, form, 393, 120, 75, 25, "Нет"},
    };
    for (const auto& m : made) {
        SCOPED_TRACE(m.text);
        EXPECT_EQ(m.w->parent, m.parent);
        EXPECT_EQ(m.w->left, m.left);
        EXPECT_EQ(m.w->top, m.top);
        EXPECT_EQ(m.w->width, m.width);
        EXPECT_EQ(m.w->height, m.height);
        EXPECT_EQ(m.w->text, m.text);
    }
    EXPECT_EQ(fake::calls()[3].window, yes);  // the focus starts on "Да"
    EXPECT_EQ(fake::calls()[4].window, yes);
    EXPECT_EQ(fake::calls()[5].window, form);
    EXPECT_EQ(Form1->ActiveControl(), Form1->Button1);
    EXPECT_TRUE(Form1->Button1->Focused());
    EXPECT_FALSE(Form1->Button2->Focused());
    EXPECT_TRUE(Form1->Visible());
}

TEST_F(Form1Test, AMissingDescriptionFailsCreationByName) {
    fake::removeResource("TFORM1");
    TForm1 form(nullptr);
    String error;
    EXPECT_FALSE(InitInheritedComponent(form, error));
    EXPECT_STREQ(error.c_str(), "cannot create TForm1: its window description (resource TFORM1) is missing");

    // In this style the child process runs the test again from its start, so the resource is
    // removed there as well before CreateForm1 is reached.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(CreateForm1(), "^fatal: cannot create TForm1: its window description \\(resource TFORM1\\) is missing\n");
}

TEST_F(Form1Test, WithoutTheRequirementAMissingDescriptionGivesABareForm) {
    fake::removeResource("TFORM1");
    // A global switch that must be off before creation. With it on, the same missing resource ends
    // the process, as in the test above.
    RequireDerivedFormResource = false;
    CreateForm1();
    EXPECT_EQ(Application->MainForm(), Form1);
    EXPECT_EQ(Form1->ComponentCount(), 0);
    EXPECT_EQ(Form1->Button1, nullptr);
    EXPECT_EQ(Form1->Button2, nullptr);
    EXPECT_EQ(Form1->Label1, nullptr);
    EXPECT_EQ(Form1->Caption(), "");
    // The library's default border. The borderless look comes from the description alone.
    EXPECT_EQ(Form1->BorderStyle(), bsSizeable);
}

TEST_F(Form1Test, APlainFormNeedsNoDescription) {
    fake::removeResource("TFORM1");
    TForm* plain = nullptr;
    // TForm itself has no description to miss; the requirement, left on here, concerns derived
    // forms.
    Application->CreateForm<TForm>(plain);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->ComponentCount(), 0);
}

}  // namespace
