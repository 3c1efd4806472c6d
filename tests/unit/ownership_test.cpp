// Ownership and destruction: owners destroy what they own, and each native
// window goes exactly once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "widgets/core/forms.h"
#include "widgets/core/stdctrls.h"

namespace {

using fake::Op;

// Writes its name down when it goes.
class TProbe : public TComponent {
public:
    TProbe(TComponent* owner, const char* name, std::vector<std::string>& log)
        : TComponent(owner), log_(log) {
        SetName(name);
    }
    // This body runs before the base destructor destroys the owned components, so an owner's name
    // is logged ahead of theirs. Name() is still valid here for the same reason.
    ~TProbe() override { log_.push_back(Name().c_str()); }

private:
    // Held by reference: the vector must be declared before the probes that write to it, so that
    // it outlives them.
    std::vector<std::string>& log_;
};

class OwnershipTest : public ::testing::Test {
protected:
    void SetUp() override { fake::clearCalls(); }
    void TearDown() override {
        // Checked after the test body has ended, when its local owners are gone as well.
        EXPECT_EQ(fake::liveWindows(), 0);
        EXPECT_EQ(fake::liveFonts(), 0);
    }

    static TButton* AddButton(TForm& form, const char* caption) {
        auto* b = new TButton(&form);
        // The form given to the constructor owns the button and will delete it; the parent set
        // here is what places it among the form's controls.
        b->SetParent(&form);
        b->SetCaption(caption);
        return b;
    }

    // Each window made since SetUp must have gone exactly once.
    static void ExpectEachWindowGoneOnce() {
        for (const fake::Call& c : fake::calls())
            if (c.op == Op::CreateForm || c.op == Op::CreateControl) {
                // The fake keeps its record of a window after destruction, so the count can be
                // read: 0 would be a leak, 2 a double destruction.
                EXPECT_EQ(c.window->destroyed, 1) << "window " << c.window->id << " (" << c.window->text << ")";
            }
    }
};

TEST_F(OwnershipTest, AnOwnerDestroysWhatItOwnsLastFirst) {
    std::vector<std::string> log;
    auto* root = new TProbe(nullptr, "root", log);
    new TProbe(root, "a", log);
    auto* b = new TProbe(root, "b", log);
    new TProbe(b, "b1", log);
    new TProbe(b, "b2", log);
    new TProbe(root, "c", log);
    // Only direct children count: a, b and c, but not b1 and b2.
    ASSERT_EQ(root->ComponentCount(), 3);
    delete root;
    // Root logs itself, then its children go from the last: c, then b, which takes b2 and b1 with
    // it before a's turn comes.
    const std::vector<std::string> expected = {"root", "c", "b", "b2", "b1", "a"};
    EXPECT_EQ(log, expected);
}

TEST_F(OwnershipTest, AComponentDestroyedOnItsOwnLeavesItsOwner) {
    std::vector<std::string> log;
    TProbe owner(nullptr, "owner", log);
    auto* a = new TProbe(&owner, "a", log);
    auto* b = new TProbe(&owner, "b", log);
    auto* c = new TProbe(&owner, "c", log);
    delete b;
    ASSERT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(0), a);
    EXPECT_EQ(owner.Components(1), c);
    // An index past the end gives null instead of failing.
    EXPECT_EQ(owner.Components(2), nullptr);
    EXPECT_EQ(owner.FindComponent("b"), nullptr);
    delete a;
    delete c;
    EXPECT_EQ(owner.ComponentCount(), 0);
    // The owner is still alive at this point, so its name is not in the log yet.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(OwnershipTest, AControlDestroyedOnItsOwnLeavesItsForm) {
    auto* form = new TForm(nullptr);
    TButton* yes = AddButton(*form, "Да");
    TButton* no = AddButton(*form, "Нет");
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetCaption("?");
    form->Show();
    ASSERT_EQ(form->ActiveControl(), yes);
    // Taken before the delete, as the button cannot be asked for its handle afterwards.
    platform::Window* yesWindow = yes->Handle();
    fake::clearCalls();

    delete yes;
    EXPECT_EQ(yesWindow->destroyed, 1);
    ASSERT_EQ(fake::callsOf(Op::Destroy).size(), 1u);
    EXPECT_EQ(fake::callsOf(Op::Destroy)[0].window, yesWindow);
    EXPECT_EQ(form->ComponentCount(), 2);
    EXPECT_EQ(form->ControlCount(), 2);
    EXPECT_EQ(form->FirstChild(), no);
    // The label has no window but still takes its place in the chain of siblings.
    EXPECT_EQ(no->NextSibling(), label);
    // The focus does not stay on a control that is gone.
    EXPECT_NE(form->ActiveControl(), yes);
    // Whatever is active now, even nothing, the next stop must be the one button left.
    EXPECT_EQ(form->FindNextControl(form->ActiveControl(), true), no);

    delete label;
    EXPECT_EQ(form->ControlCount(), 1);
    delete form;
}

TEST_F(OwnershipTest, DestroyingAFormDestroysEachWindowOnce) {
    auto* form = new TForm(nullptr);
    AddButton(*form, "Да");
    TButton* no = AddButton(*form, "Нет");
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetCaption("?");  // opens a font to measure it
    // Making the form's window makes its children's too: two controls for the buttons and none for
    // the label.
    form->HandleNeeded();
    ASSERT_EQ(fake::callsOf(Op::CreateControl).size(), 2u);
    EXPECT_EQ(fake::liveFonts(), 1);
    platform::Window* formWindow = form->Handle();
    platform::Window* noWindow = no->Handle();

    delete form;
    // Whether a backend lets children go with their parent or is asked for
    // each, every window goes once and nothing touches it afterwards (the
    // fake fails the test on either).
    EXPECT_EQ(formWindow->destroyed, 1);
    EXPECT_EQ(noWindow->destroyed, 1);
    ExpectEachWindowGoneOnce();
    EXPECT_EQ(fake::calls().back().op, Op::Destroy);
    // The form's window goes after its children's, and nothing is called on the platform after
    // that.
    EXPECT_EQ(fake::calls().back().window, formWindow);
}

TEST_F(OwnershipTest, TheApplicationDestroysItsFormsThenLetsGo) {
    // Declared outside the block so that the records can be inspected once the application is
    // gone.
    platform::Window* first = nullptr;
    platform::Window* second = nullptr;
    {
        TApplication app(nullptr);
        // Needed for the Shutdown expected below; without it the application makes no such call.
        app.Initialize();
        TForm* a = nullptr;
        TForm* b = nullptr;
        app.CreateForm<TForm>(a);
        app.CreateForm<TForm>(b);
        AddButton(*b, "Да");
        // The first form created becomes the main form.
        EXPECT_EQ(app.MainForm(), a);
        EXPECT_EQ(a->Owner(), &app);
        a->HandleNeeded();
        b->HandleNeeded();
        first = a->Handle();
        second = b->Handle();
        // From here on the log holds only what the destruction does.
        fake::clearCalls();
    }
    ExpectEachWindowGoneOnce();
    EXPECT_EQ(first->destroyed, 1);
    EXPECT_EQ(second->destroyed, 1);
    // Last made, first destroyed; the windowing system goes after them.
    std::vector<platform::Window*> destroyed;
    for (const fake::Call& c : fake::callsOf(Op::Destroy)) destroyed.push_back(c.window);
    // The order is b's button, then b, then a, so the two forms are at indexes 1 and 2.
    ASSERT_EQ(destroyed.size(), 3u);  // with b's button
    EXPECT_EQ(destroyed[1], second);
    EXPECT_EQ(destroyed[2], first);
    ASSERT_FALSE(fake::calls().empty());
    EXPECT_EQ(fake::calls().back().op, Op::Shutdown);
    EXPECT_EQ(fake::callsOf(Op::Shutdown).size(), 1u);
}

TEST_F(OwnershipTest, AnApplicationNeverInitializedDoesNotShutDown) {
    {
        TApplication app(nullptr);
        TForm* a = nullptr;
        app.CreateForm<TForm>(a);
    }
    EXPECT_TRUE(fake::callsOf(Op::Shutdown).empty());
}

TEST_F(OwnershipTest, AFailedInitializeIsFatal) {
    // In this style the child process runs the test again from the start, so the failure set up
    // inside the statement stays out of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            fake::failInitialize("cannot open display :99");
            TApplication app(nullptr);
            app.Initialize();
        },
        "^fatal: cannot open display :99\n");
}

}  // namespace
