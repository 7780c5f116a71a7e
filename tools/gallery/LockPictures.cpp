/*
 * Draws the lock screen and the soft keyboard twice each and hands every picture to the snapshot.
 * A lock screen gets its own temporary program folder, empty for the default look or holding a
 * LockUI.xml for the changed one. The keyboard function takes the state to switch as a member
 * function pointer. Nothing is caught here, so an exception ends the run at that picture.
 */
#include "LockPictures.h"

#include "shell/LockWindow.h"
#include "shell/SoftKeyboard.h"
#include "startup/DataProvider.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace tradeshell::gallery {

namespace {

// Moves the edit and the buttons, renames them and gives them their own fonts.
constexpr char kLockUiXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LockUI>"
    "<Edit ID=\"Password\" Caption=\"交易密码\" ShowCaption=\"True\" Font=\"宋体,12\" CaptionFont=\"宋体,10,B,0,clNavy\" "
    "Left=\"150\" Top=\"90\" Width=\"200\" Height=\"24\"/>"
    "<Button ID=\"Lock\" Caption=\"解除锁定\" CaptionFont=\"宋体,10,B\" Left=\"110\" Top=\"160\" Width=\"100\" Height=\"28\" "
    "Visible=\"True\"/>"
    "<Button ID=\"Exit\" Caption=\"退出\" Left=\"260\" Top=\"160\" Width=\"100\" Height=\"28\" Visible=\"True\"/>"
    "</LockUI>";

// A null lockUiXml leaves the folder empty. The folder and the data are declared before the
// window, so they are destroyed after it.
void SaveLockWindow(TSnapshot& snapshot, const char* lockUiXml, const QString& name)
{
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("cannot make a temporary folder");
    if (lockUiXml) {
        // The file is closed and flushed when this block ends, before the window is given the
        // folder.
        QFile file(dir.filePath("LockUI.xml"));
        if (!file.open(QIODevice::WriteOnly) || file.write(lockUiXml) < 0)
            throw std::runtime_error("cannot write LockUI.xml");
    }
    TDataProvider data;
    TfrmLockScreen window(TLockScreenSetup{dir.path().toStdString() + "/", &data, nullptr, /*guardKeys*/ false});
    window.show();
    Settle(50);
    snapshot.Save(window, name);
    window.hide();
}

// The Shift and Caps Lock states are process-wide: each picture puts its state back.
void SaveKeyboard(TSnapshot& snapshot, void (Tfrm_KeyBoard::*toggle)(), const QString& name)
{
    Tfrm_KeyBoard keyboard(nullptr, nullptr);
    (keyboard.*toggle)();
    keyboard.Timer1Timer();
    keyboard.show();
    Settle(Tfrm_KeyBoard::kTimerMs * 2);
    snapshot.Save(keyboard, name);
    (keyboard.*toggle)();
    keyboard.hide();
}

} // namespace

void RenderLockWindows(TSnapshot& snapshot)
{
    SaveLockWindow(snapshot, nullptr, QStringLiteral("lock-screen"));
    SaveLockWindow(snapshot, kLockUiXml, QStringLiteral("lock-screen-lockui"));
    SaveKeyboard(snapshot, &Tfrm_KeyBoard::ShiftClick, QStringLiteral("keyboard-shift-down"));
    SaveKeyboard(snapshot, &Tfrm_KeyBoard::CapsClick, QStringLiteral("keyboard-caps-on"));
}

} // namespace tradeshell::gallery
