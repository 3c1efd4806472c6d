#pragma once
// Forms (top-level windows) and the application object that owns them.

#include "controls.h"

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };

using TBorderIcons = TSet<TBorderIcon>;

class TForm : public TWinControl {
public:
    static const TClass Class;
    const TClass& ClassType() const override { return Class; }

    explicit TForm(TComponent* Owner);
    ~TForm() override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle v) { borderStyle_ = v; }
    // Nothing of these is drawn without a border, but they still say what
    // the window offers (a system menu, minimising, maximising).
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons v) { borderIcons_ = v; }

    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int v);
    void SetClientHeight(int v);

    // The widget library version the description was made with; no effect.
    const String& LibraryVersion() const { return libraryVersion_; }
    void SetLibraryVersion(StrView v) { libraryVersion_ = v; }

    bool Visible() const { return visible_; }
    void Show();
    // The form's window is the active one: it takes the keyboard.
    bool Active() const { return active_; }
    // The backend reports that the window became active or stopped being it.
    void Activated(bool active);
    // Closing the main form ends the application; any other is hidden.
    void Close();

    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* c);
    // The next (or previous) control that takes the focus by Tab, in tab
    // order and wrapping around; null when there is none.
    TWinControl* FindNextControl(TWinControl* from, bool forward) const;

    // Keys reach the form's window: Tab and Shift+Tab move the focus, the
    // rest go to the active control.
    bool KeyPressed(TKey key, TShiftState shift) override;
    bool KeyReleased(TKey key, TShiftState shift) override;
    // A press held on any control but `except` is given up.
    void CancelPresses(const TWinControl* except);

    // The one control of the form under the pointer, which looks hot; null
    // when the pointer is over none. Where the library draws its controls,
    // the core sets it from the pointer's motion (upcalls.h).
    TWinControl* HotControl() const { return hotControl_; }
    void SetHotControl(TWinControl* c);

    TAccessibleRole AccessibleRole() const override { return TAccessibleRole::Dialog; }
    TAccessibleStates AccessibleStates() const override;
    TColor BackgroundColor() const override;

protected:
    platform::Window* CreateHandle() override;
    void Loaded() override;
    // Its caption is its window's title, drawn by no one here.
    void CaptionSet() override;

private:
    TFormBorderStyle borderStyle_ = bsSizeable;
    // Asked for while loading, and set once the border style is known.
    int loadedClientWidth_ = -1, loadedClientHeight_ = -1;
    TBorderIcons borderIcons_ = TBorderIcons() << biSystemMenu << biMinimize << biMaximize;
    String libraryVersion_;
    TWinControl* activeControl_ = nullptr;
    TWinControl* hotControl_ = nullptr;
    bool visible_ = false;
    bool active_ = false;
};

class TApplication : public TComponent {
public:
    static const TClass Class;
    const TClass& ClassType() const override { return Class; }

    explicit TApplication(TComponent* Owner) : TComponent(Owner) {}
    // Destroys the forms, then lets go of the windowing system.
    ~TApplication() override;

    void Initialize();

    // Constructs a T owned by the application, stores it in Reference and
    // builds it from its window description. The first form created becomes
    // the main form. A failure here ends the program.
    template <class T>
    void CreateForm(T*& Reference) {
        T* form = new T(this);
        Reference = form;
        FormCreated(*form);
    }

    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    TForm* MainForm() const { return mainForm_; }

    // The look of the controls the library draws (theme.h); LightTheme
    // unless set. Setting another repaints every form in it.
    const TTheme& Theme() const { return *theme_; }
    void SetTheme(const TTheme& theme);

private:
    friend class TForm;
    void FormCreated(TForm& form);

    const TTheme* theme_ = &LightTheme;
    TForm* mainForm_ = nullptr;
    bool initialized_ = false;
    bool terminated_ = false;
};

extern TApplication* Application;

// While true, a class derived from TForm cannot be created without its
// window description.
extern bool RequireDerivedFormResource;

// Builds a form from the window description its class carries (the resource
// named after the class, in capitals). False, with a message naming the
// resource and the place, when the description is missing or malformed.
bool InitInheritedComponent(TForm& form, String& error);
