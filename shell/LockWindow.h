// TfrmLockScreen: the lock window. A borderless window over the shell that only the trader's login
// password closes again: its digest must match the data store's "Trade.Password". The background
// pictures and LockUI.xml of an installation give it its look; while it is up, the keys that would
// switch away are swallowed and the keyboard is grabbed. Closed with OK after a correct password;
// TModuleLockScreen ends the process on any other result. GUI thread.
#pragma once

#include "kit/ButtonEdit.h"
#include "shell/ShellTexts.h"

#include <QDialog>
#include <QString>

#include <string>

class QLabel;

namespace tradeshell {

class ISkinService;
class TDataProvider;
class TKeyboardGrab;
class TLockKeyFilter;
struct TLockUi;

namespace kit {
class TGxPictureButton;
}

inline constexpr const char* kWrongPasswordText = "<RED>密码不正确</C>请重新输入!";

// The password edit: while it is not focused, holds no text and shows no caption label, its
// caption is drawn inside it in light grey.
class TLockPasswordEdit final : public kit::TGxButtonEdit {
    Q_OBJECT
    Q_PROPERTY(bool PlaceholderShown READ PlaceholderShown)

public:
    static constexpr uint32_t kPlaceholderColor = 0xC0C0C0;

    explicit TLockPasswordEdit(QWidget* parent);
    bool PlaceholderShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

struct TLockScreenSetup {
    std::string programDir;              // with a trailing "/": LockUI.xml and Resource/ lie in it
    const TDataProvider* data = nullptr; // holds "Trade.Password"; without one no password fits
    ISkinService* skin = nullptr;        // the edit's frame colour and the soft keyboard's colours
};

class TfrmLockScreen final : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool LockPictureFromFile READ LockPictureFromFile)
    Q_PROPERTY(bool ExitPictureFromFile READ ExitPictureFromFile)

public:
    static constexpr int kDesignWidth = 473;
    static constexpr int kDesignHeight = 269;

    // Builds the window: the key filter, the background, LockUI.xml, the button pictures and the
    // edit's frame colour. Showing it (show() or exec()) starts the keyboard grab.
    explicit TfrmLockScreen(TLockScreenSetup setup, QWidget* parent = nullptr);
    ~TfrmLockScreen() override;

    // MD5 of the text's GBK bytes, as 32 uppercase hexadecimal digits, equal to "Trade.Password".
    // An empty text never fits.
    bool CheckPassword(const QString& text) const;
    static std::string PasswordDigest(const QString& text);

    // Unlocking, from the button and from Enter in the edit.
    void bt_LockClick();
    // The exit question; on OK the process ends with exit code 0.
    void bt_ExitClick();
    void ed_PassWordButtonClick();

    bool LockPictureFromFile() const { return m_lockPictureFromFile; }
    bool ExitPictureFromFile() const { return m_exitPictureFromFile; }
    TLockKeyFilter& KeyFilter() const { return *m_keyFilter; }
    TKeyboardGrab& KeyboardGrab() const { return *m_grab; }

    // The form's components, owned by it.
    QLabel* const ImgBack;
    TLockPasswordEdit* const ed_PassWord;
    kit::TGxPictureButton* const bt_Lock;
    kit::TGxPictureButton* const bt_Exit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadBackground();
    void ApplyLockUi(const TLockUi& ui);
    QString ResourcePath(const std::string& file) const;
    void LoadButtonPicture(kit::TGxPictureButton& button, const std::string& file);

    const TLockScreenSetup m_setup;
    TLockKeyFilter* const m_keyFilter;
    TKeyboardGrab* const m_grab;
    bool m_lockPictureFromFile = false;
    bool m_exitPictureFromFile = false;
};

} // namespace tradeshell
