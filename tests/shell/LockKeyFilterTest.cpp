/*
 * Checks which keys the lock's filter swallows, first as a plain decision and then at work in the
 * application. The table feeds made-up key events straight to the static LockKeyFilter function,
 * once as a press and once as a release. The second test creates a filter object and sends keys to
 * a line edit, whose text shows what got through. No state is shared between the two tests.
 */
#include "shell/LockKeyFilter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

using namespace tradeshell;

namespace {

using F = TLockKeyFilter;

// The keysym goes into Qt's native virtual key field, which the filter matches on; scan code and
// native modifiers stay 0.
QKeyEvent KeyEvent(QEvent::Type type, int key, uint32_t keysym, Qt::KeyboardModifiers modifiers,
                   const QString& text = {})
{
    return QKeyEvent(type, key, modifiers, 0, keysym, 0, text);
}

struct TKeyCase {
    const char* name;
    int key;
    uint32_t keysym;
    Qt::KeyboardModifiers modifiers;
    bool swallowed;
};

// The Qt key alone does not decide: left and right Alt share Qt::Key_Alt and differ in keysym,
// while left Alt after Shift arrives as Qt::Key_Meta and is still swallowed. A keysym of 0 matches
// nothing, so even Alt+Tab passes without one.
const TKeyCase kKeyCases[] = {
    {"left Windows", Qt::Key_Super_L, F::kSuperL, Qt::NoModifier, true},
    {"left Windows with Shift", Qt::Key_Super_L, F::kSuperL, Qt::ShiftModifier, true},
    {"right Windows", Qt::Key_Super_R, F::kSuperR, Qt::NoModifier, false},
    {"Ctrl+Esc", Qt::Key_Escape, F::kEscape, Qt::ControlModifier, true},
    {"Esc alone", Qt::Key_Escape, F::kEscape, Qt::NoModifier, false},
    {"Alt+Esc", Qt::Key_Escape, F::kEscape, Qt::AltModifier, true},
    {"Alt+Tab", Qt::Key_Tab, F::kTab, Qt::AltModifier, true},
    {"Alt+Shift+Tab", Qt::Key_Backtab, F::kLeftTab, Qt::AltModifier | Qt::ShiftModifier, true},
    {"Tab alone", Qt::Key_Tab, F::kTab, Qt::NoModifier, false},
    {"Ctrl+Tab", Qt::Key_Tab, F::kTab, Qt::ControlModifier, false},
    {"Alt+F4", Qt::Key_F4, F::kF4, Qt::AltModifier, true},
    {"F4 alone", Qt::Key_F4, F::kF4, Qt::NoModifier, false},
    {"Ctrl+Space", Qt::Key_Space, F::kSpace, Qt::ControlModifier, true},
    {"Space alone", Qt::Key_Space, F::kSpace, Qt::NoModifier, false},
    {"Alt+Space", Qt::Key_Space, F::kSpace, Qt::AltModifier, false},
    {"Print Screen", Qt::Key_Print, F::kPrint, Qt::NoModifier, true},
    {"Alt+Print Screen", Qt::Key_SysReq, F::kSysReq, Qt::AltModifier, true},
    {"left Alt", Qt::Key_Alt, F::kAltL, Qt::NoModifier, true},
    {"left Alt after Shift", Qt::Key_Meta, F::kMetaL, Qt::ShiftModifier, true},
    {"right Alt", Qt::Key_Alt, 0xFFEA, Qt::NoModifier, false},
    {"letter a", Qt::Key_A, 'a', Qt::NoModifier, false},
    {"a synthesised key without a keysym", Qt::Key_Tab, 0, Qt::AltModifier, false},
};

} // namespace

// Presses and releases alike are matched by keysym and modifiers.
TEST(LockKeyFilterTest, SwallowsTheKeysThatSwitchAwayAndNothingElse)
{
    for (const TKeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(F::LockKeyFilter(KeyEvent(QEvent::KeyPress, c.key, c.keysym, c.modifiers)), c.swallowed);
        EXPECT_EQ(F::LockKeyFilter(KeyEvent(QEvent::KeyRelease, c.key, c.keysym, c.modifiers)), c.swallowed);
    }
}

// Installed on the application, the filter keeps swallowed keys from every widget while it lives;
// other keys, and every key once it is gone, reach the edit.
TEST(LockKeyFilterTest, KeepsSwallowedKeysFromTheWidgetsWhileItLives)
{
    QLineEdit edit;
    // sendEvent delivers at once and passes the application's event filters first, so the edit's
    // text can be checked right after the call.
    auto send = [&edit](int key, uint32_t keysym, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent press = KeyEvent(QEvent::KeyPress, key, keysym, modifiers, text);
        QApplication::sendEvent(&edit, &press);
    };
    {
        TLockKeyFilter filter;
        // A key text on the Windows key only shows whether the edit got it.
        send(Qt::Key_Super_L, F::kSuperL, Qt::NoModifier, QStringLiteral("s"));
        send(Qt::Key_X, 'x', Qt::NoModifier, QStringLiteral("x"));
        send(Qt::Key_Print, F::kPrint, Qt::NoModifier, QString());
        EXPECT_EQ(edit.text(), "x");
        // The Windows key and Print Screen make two; the x went through and is not counted.
        EXPECT_EQ(filter.SwallowedCount(), 2);
    }
    send(Qt::Key_Super_L, F::kSuperL, Qt::NoModifier, QStringLiteral("s"));
    // The filter ended with the block above, so the same Windows key now types its s behind the x.
    EXPECT_EQ(edit.text(), "xs");
}
