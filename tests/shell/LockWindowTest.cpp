/*
 * Exercises the lock-screen window against a temporary program folder, a data provider and message
 * boxes that record instead of showing. A test first writes what the window is to find
 * (LockUI.xml, pictures, the stored digest), then builds the window through the fixture's Make,
 * and then reads its widgets or drives them with clicks and key events. The folder's files must be
 * in place before Make, because the look is checked straight after construction. The boxes sit
 * behind a process-wide pointer that the fixture sets and clears, so what a click asked or
 * reported is read back from m_boxes.shown.
 */
#include "LockTestSupport.h"
#include "ShellTestSupport.h"

#include "kit/PictureButton.h"
#include "shell/LockKeyFilter.h"
#include "shell/LockWindow.h"
#include "shell/SoftKeyboard.h"
#include "startup/DataProvider.h"
#include "text/Md5.h"

#include <tradeshell/services.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <memory>

using namespace tradeshell;
using tradeshell::test::TColorSkin;
using tradeshell::test::TInstalledBoxes;
using tradeshell::test::TRecordingBoxes;
using tradeshell::test::TTempDir;
using tradeshell::test::WritePicture;

namespace {

// The picture fills are single colours, so one corner pixel tells which file a button wears.
QColor UpColor(const kit::TGxPictureButton& button)
{
    // A button without a picture gives an invalid colour, which equals none of the expected ones,
    // so the check fails cleanly instead of reading a pixel of a null image.
    const QImage up = button.UpPicture().toImage();
    return up.isNull() ? QColor() : up.pixelColor(0, 0);
}

// Member order matters. m_boxes is built before m_installed and destroyed after it, so the global
// pointer is reset while the boxes still exist. The windows are locals of the test bodies and go
// before the fixture's members, whose addresses they were given.
class LockWindowTest : public ::testing::Test {
protected:
    LockWindowTest() : m_installed(m_boxes) {}

    std::unique_ptr<TfrmLockScreen> Make(ISkinService* skin = nullptr)
    {
        // The setup's fourth value is left at its default here, which gives a lock window that
        // guards the keys; GuardsTheKeysUnlessMadeOnlyToBeLookedAt passes false for it.
        return std::make_unique<TfrmLockScreen>(TLockScreenSetup{m_dir.Dir(), &m_data, skin});
    }
    void WriteLockUi(const std::string& body)
    {
        // The body goes in as it is, so the caller must supply well-formed UTF-8 XML. An empty
        // body gives a root without elements.
        m_dir.WriteBytes("LockUI.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LockUI>" + body + "</LockUI>");
    }

    TTempDir m_dir;
    TDataProvider m_data;
    TRecordingBoxes m_boxes;
    TInstalledBoxes m_installed;
};

} // namespace

TEST_F(LockWindowTest, HasTheDesignLookWithoutAnyFile)
{
    auto window = Make();
    EXPECT_EQ(window->objectName(), "frmLockScreen");
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("锁屏"));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->size(), QSize(473, 269));
    auto* edit = window->findChild<TLockPasswordEdit*>("ed_PassWord");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->geometry(), QRect(126, 98, 230, 20));
    EXPECT_EQ(edit->Caption(), QString::fromUtf8("解锁密码"));
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->maxLength(), 15);
    EXPECT_TRUE(edit->Transparent());
    auto* lock = window->findChild<kit::TGxPictureButton*>("bt_Lock");
    auto* exit = window->findChild<kit::TGxPictureButton*>("bt_Exit");
    // Both pointers are dereferenced below, so a missing button has to end the test here.
    ASSERT_TRUE(lock && exit);
    EXPECT_EQ(lock->geometry(), QRect(136, 153, 70, 25));
    EXPECT_EQ(exit->geometry(), QRect(270, 153, 70, 25));
    EXPECT_EQ(lock->Caption(), QString::fromUtf8("解锁"));
    EXPECT_EQ(exit->Caption(), QString::fromUtf8("退出系统"));
    EXPECT_TRUE(lock->UpPicture().isNull()) << "no Login_Btn.png in the folder";
    auto* back = window->findChild<QLabel*>("ImgBack");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->pixmap().isNull());
}

// Lock_bk.jpg wins over Login_bk.jpg; the window takes the picture's size; a chosen file that is no
// picture leaves the design.
TEST_F(LockWindowTest, TakesTheBackgroundPictureAndItsSize)
{
    // In the last row a good login picture lies beside the broken lock picture. Falling back to it
    // would give 300x200, so the expected 473x269 shows that the choice is made by file name
    // before the picture is read.
    const struct {
        const char* name;
        bool lock, login, lockBroken;
        QSize size;
    } cases[] = {
        {"login picture only", false, true, false, {300, 200}},
        {"both", true, true, false, {320, 240}},
        {"lock picture broken", true, true, true, {473, 269}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each row, since a picture left from an earlier row would change
        // which file is chosen.
        TTempDir dir;
        if (c.login) WritePicture(dir, "Login_bk.jpg", 300, 200, Qt::blue, "JPG");
        if (c.lock) WritePicture(dir, "Lock_bk.jpg", 320, 240, Qt::red, "JPG");
        // Must follow the line above: it overwrites the valid JPG that was just written under the
        // same name.
        if (c.lockBroken) dir.WriteBytes("Resource/Lock_bk.jpg", "no picture");
        TfrmLockScreen window(TLockScreenSetup{dir.Dir(), &m_data, nullptr});
        EXPECT_EQ(window.size(), c.size);
        EXPECT_EQ(window.findChild<QLabel*>("ImgBack")->geometry(), QRect(QPoint(0, 0), c.size));
    }
}

// Element names and IDs in any letter case; a present element sets every attribute, so a left-out
// width becomes 0; Visible only for "True"; fonts read from their font texts; other elements ignored.
TEST_F(LockWindowTest, AppliesLockUiXml)
{
    // The last element carries the ID "Lock" under another element name and comes after the real
    // Lock button, so if it were applied the caption would read "x" instead of 开. The button with
    // an unknown ID must not disturb the others either.
    WriteLockUi("<EDIT ID=\"password\" Caption=\"密码\" ShowCaption=\"False\" Font=\"宋体,12,B\" "
                "CaptionFont=\"宋体,9,I,0,clRed\" Left=\"10\" Top=\"20\" Height=\"30\"/>"
                "<bUtToN id=\"ignored\"/><Button ID=\"LOCK\" Caption=\"开\" Left=\"1\" Top=\"2\" Width=\"3\" "
                "Height=\"4\" Visible=\"true\" Image=\"\"/>"
                "<Button ID=\"exit\" Caption=\"走\" Visible=\"yes\" CaptionFont=\"宋体,14\"/><Other ID=\"Lock\" Caption=\"x\"/>");
    auto window = Make();
    auto* edit = window->ed_PassWord;
    EXPECT_EQ(edit->geometry(), QRect(10, 20, 0, 30));
    EXPECT_EQ(edit->Caption(), QString::fromUtf8("密码"));
    EXPECT_FALSE(edit->ShowCaption());
    EXPECT_TRUE(edit->font().bold());
    // The size in the font text is in points, taken at 96 dots per inch: 12 * 96 / 72 = 16 pixels
    // here, and 14 * 96 / 72 = 18.67, rounded to 19, for the exit button below.
    EXPECT_EQ(edit->font().pixelSize(), 16);
    ASSERT_NE(edit->CaptionLabel(), nullptr);
    EXPECT_TRUE(edit->CaptionLabel()->font().italic());
    EXPECT_EQ(edit->CaptionLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(window->bt_Lock->geometry(), QRect(1, 2, 3, 4));
    EXPECT_EQ(window->bt_Lock->Caption(), QString::fromUtf8("开"));
    // isHidden and not isVisible, because the window itself was never shown and isVisible would be
    // false for both buttons.
    EXPECT_FALSE(window->bt_Lock->isHidden());
    EXPECT_EQ(window->bt_Exit->geometry(), QRect(0, 0, 0, 0));
    EXPECT_EQ(window->bt_Exit->Caption(), QString::fromUtf8("走"));
    EXPECT_TRUE(window->bt_Exit->isHidden()) << "Visible is \"yes\"";
    EXPECT_EQ(window->bt_Exit->font().pixelSize(), 19);
}

TEST_F(LockWindowTest, ALaterElementAppliesOverAnEarlierOneAndKeepsItsFont)
{
    // The width goes from 90 to 50, while the missing Font does not reset the bold of the first
    // element: fonts are the exception to the rule that a left-out attribute is cleared.
    WriteLockUi("<Edit ID=\"Password\" Font=\"宋体,12,B\" Width=\"90\"/><Edit ID=\"Password\" Width=\"50\"/>");
    auto window = Make();
    EXPECT_EQ(window->ed_PassWord->width(), 50);
    EXPECT_TRUE(window->ed_PassWord->font().bold());
}

// A button element with a blank Image, and no element at all, leave Login_Btn.png; an Image names
// the file of the resource folder; an Image missing from the element means Login_Btn.png too.
TEST_F(LockWindowTest, ButtonsWithoutAPictureFromTheFileShowLoginBtn)
{
    // Each picture holds three states side by side, so a width of 90 makes the up picture 30 wide.
    // The two colours tell the files apart.
    WritePicture(m_dir, "Login_Btn.png", 90, 25, Qt::green, "PNG");
    WritePicture(m_dir, "Other.png", 90, 25, Qt::yellow, "PNG");
    const struct {
        const char* xml;
        QColor lock, exit;
        // These flags tell what the colour cannot. In the row with only an Exit element, the
        // button shows the same green as by default, yet its flag is true because the picture was
        // settled by the element.
        bool lockFromFile, exitFromFile;
    } cases[] = {
        {"", Qt::green, Qt::green, false, false},
        {"<Button ID=\"Lock\" Image=\" \"/>", Qt::green, Qt::green, false, false},
        {"<Button ID=\"Lock\" Image=\"Other.png\"/>", Qt::yellow, Qt::green, true, false},
        {"<Button ID=\"Exit\"/>", Qt::green, Qt::green, false, true},
        // A second element without a picture keeps the first one's.
        {"<Button ID=\"Lock\" Image=\"Other.png\"/><Button ID=\"Lock\" Image=\"\"/>", Qt::yellow, Qt::green, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        WriteLockUi(c.xml);
        auto window = Make();
        EXPECT_EQ(UpColor(*window->bt_Lock), c.lock);
        EXPECT_EQ(UpColor(*window->bt_Exit), c.exit);
        EXPECT_EQ(window->LockPictureFromFile(), c.lockFromFile);
        EXPECT_EQ(window->ExitPictureFromFile(), c.exitFromFile);
        EXPECT_EQ(window->bt_Lock->UpPicture().width(), 30) << "a strip of three states";
    }
}

TEST_F(LockWindowTest, MalformedLockUiLeavesTheDesign)
{
    // The Edit tag is never closed, but its Width comes before the break. A reader that applied
    // elements as it went would leave the edit 5 wide instead of 230.
    m_dir.WriteBytes("LockUI.xml", "<LockUI><Edit ID=\"Password\" Width=\"5\"");
    auto window = Make();
    EXPECT_EQ(window->ed_PassWord->geometry(), QRect(126, 98, 230, 20));
}

TEST_F(LockWindowTest, TheEditFrameTakesTheSkinColour)
{
    // Outlives both windows, which are temporaries destroyed at the end of their statements. The
    // colour is set between them, so the second look-up needs a window made afresh.
    TColorSkin skin;
    EXPECT_EQ(Make(&skin)->ed_PassWord->FrameColor(), 0x000000u);
    skin.colors["login.edit.frame"] = 0x123456;
    EXPECT_EQ(Make(&skin)->ed_PassWord->FrameColor(), 0x123456u);
}

// Drawn only while the edit is unfocused, empty and without its caption label.
TEST_F(LockWindowTest, PaintsThePlaceholderOnlyWhenUnfocusedEmptyAndWithoutCaptionLabel)
{
    // ShowCaption is off so that no caption label exists; otherwise the placeholder would never be
    // due.
    WriteLockUi("<Edit ID=\"Password\" Caption=\"请输入\" ShowCaption=\"False\" Left=\"10\" Top=\"10\" "
                "Width=\"200\" Height=\"24\"/>");
    auto window = Make();
    window->show();
    // Somewhere else for the focus to go. Declared after the window so that it is destroyed first
    // and leaves its parent's child list; a parent dying earlier would delete this stack object.
    QWidget other(window.get());
    other.setFocusPolicy(Qt::StrongFocus);
    other.setFocus();
    auto* edit = window->ed_PassWord;
    // Counts only pixels of exactly the placeholder's grey. Smoothed glyph edges have other
    // shades, so the checks ask for more than zero or for zero, not for a certain number.
    auto placeholderPixels = [edit] {
        const QImage image = edit->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == QColor(0xC0, 0xC0, 0xC0);
        return count;
    };
    // A focused edit draws no placeholder, so the counts below would mean nothing without this.
    ASSERT_FALSE(edit->hasFocus());
    EXPECT_TRUE(edit->PlaceholderShown());
    EXPECT_GT(placeholderPixels(), 0);
    edit->setText("x");
    EXPECT_FALSE(edit->PlaceholderShown());
    EXPECT_EQ(placeholderPixels(), 0);
    // Emptied again, so that the caption label alone is what keeps the placeholder away.
    edit->clear();
    edit->SetShowCaption(true);
    EXPECT_FALSE(edit->PlaceholderShown());
    EXPECT_EQ(placeholderPixels(), 0);
}

// The stored value is the uppercase MD5 of the GBK bytes; a lowercase one or an empty text never fits.
TEST_F(LockWindowTest, ChecksThePasswordAgainstTheUppercaseDigestOfItsGbkBytes)
{
    auto window = Make();
    // The literal is split because a hexadecimal escape takes in as many hex digits as follow:
    // written together, the 1 would become part of the last escape.
    const std::string gbk = "\xC3\xDC\xC2\xEB"
                            "1"; // 密码1 in GBK
    // In the last row the digests would agree, so the refusal must come from the text being empty.
    const struct {
        const char* name;
        std::string stored;
        QString typed;
        bool fits;
    } cases[] = {
        {"right", Md5UpperHex(gbk), QString::fromUtf8("密码1"), true},
        {"lowercase digest", QString::fromStdString(Md5UpperHex(gbk)).toLower().toStdString(), QString::fromUtf8("密码1"), false},
        {"digest of the UTF-8 bytes", Md5UpperHex("密码1"), QString::fromUtf8("密码1"), false},
        {"other text", Md5UpperHex(gbk), QStringLiteral("abc"), false},
        {"empty text, empty digest stored", Md5UpperHex(""), QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window was made before the loop, so this also shows that the stored digest is read
        // at each check and not kept from construction.
        m_data.SetString("Trade.Password", c.stored);
        EXPECT_EQ(window->CheckPassword(c.typed), c.fits);
    }
}

// A wrong password shows the error box, clears the edit and keeps the window; Enter in the edit
// unlocks exactly as the button does.
TEST_F(LockWindowTest, UnlocksOnlyWithTheRightPasswordByButtonOrEnter)
{
    // Plain ASCII has the same bytes in GBK, so the digest needs no conversion here.
    m_data.SetString("Trade.Password", Md5UpperHex("secret"));
    auto window = Make();
    window->show();
    window->ed_PassWord->setText("wrong");
    window->bt_Lock->click();
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"error:<RED>密码不正确</C>请重新输入!"});
    EXPECT_TRUE(window->ed_PassWord->text().isEmpty());
    EXPECT_TRUE(window->isVisible());

    window->ed_PassWord->setText("secret");
    test::PressKey(*window->ed_PassWord, Qt::Key_Return);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_FALSE(window->isVisible());
    // Still the one box from the wrong try: unlocking shows none.
    EXPECT_EQ(m_boxes.shown.size(), 1u);

    // The first window has already finished with Accepted, so the button's way needs a new one
    // whose result is still 0.
    auto second = Make();
    second->show();
    second->ed_PassWord->setText("secret");
    second->bt_Lock->click();
    EXPECT_EQ(second->result(), QDialog::Accepted);
}

TEST_F(LockWindowTest, PlainEscapeDoesNothing)
{
    auto window = Make();
    window->show();
    // QDialog by itself rejects on Escape. The key is sent to the edit and to the window, as
    // either could start that.
    test::PressKey(*window->ed_PassWord, Qt::Key_Escape);
    test::PressKey(*window, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    // Rejected is 0 too, so the visibility check above is what tells a refused Escape from a
    // closed dialog.
    EXPECT_EQ(window->result(), 0);
}

TEST_F(LockWindowTest, ExitQuestionAnsweredOtherThanOkStaysLocked)
{
    auto window = Make();
    window->show();
    // Only the answer 1 leaves, as the next test shows.
    for (int32_t answer : {2, 0, 6}) {
        m_boxes.confirmAnswer = answer;
        window->bt_Exit->click();
    }
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>(3, "confirm0:确认<RED>退出系统</C>吗?"));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(LockWindowTest, ExitQuestionAnsweredOkEndsTheProcessWithCodeZero)
{
    // This style runs the test program anew for the child instead of only forking it, which
    // matters because the process may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto window = Make();
    // The block runs in the child alone, so the permission to leave and the answer 1 do not reach
    // this process. If the click returned, exit code 7 would fail the test.
    EXPECT_EXIT(
        {
            test::AllowLeavingProcess();
            m_boxes.confirmAnswer = 1;
            window->show();
            window->bt_Exit->click();
            std::fprintf(stderr, "still running\n");
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LockWindowTest, TheEditButtonOpensTheSoftKeyboardForTheEdit)
{
    auto window = Make();
    window->show();
    window->ed_PassWord->Button()->click();
    auto* keyboard = window->findChild<Tfrm_KeyBoard*>("frm_KeyBoard");
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(keyboard->isVisible());
    // A window of its own, yet owned by the lock window: that is why findChild finds it and why it
    // goes when the lock window goes.
    EXPECT_TRUE(keyboard->isWindow());
    EXPECT_EQ(keyboard->parentWidget(), window.get());
}

// A window shown only to be looked at (the gallery) leaves the keys alone; a lock window swallows
// the switch keys while it lives.
TEST_F(LockWindowTest, GuardsTheKeysUnlessMadeOnlyToBeLookedAt)
{
    // Not part of the lock window, so a key missing here shows that the filter works for the whole
    // application.
    QLineEdit elsewhere;
    auto pressLeftWindowsKey = [&elsewhere] {
        // The event carries the text "w" so that the edit's content shows whether it arrived;
        // 0xFFEB is the native keysym of the left Windows key.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Super_L, Qt::NoModifier, 0, 0xFFEB, 0, QStringLiteral("w"));
        QApplication::sendEvent(&elsewhere, &press);
    };
    {
        // Scoped so that this window is gone before the guarding one is made.
        TfrmLockScreen shown(TLockScreenSetup{m_dir.Dir(), &m_data, nullptr, false});
        shown.show();
        EXPECT_EQ(shown.KeyFilter(), nullptr);
        EXPECT_EQ(shown.KeyboardGrab(), nullptr);
        pressLeftWindowsKey();
        EXPECT_EQ(elsewhere.text(), "w");
    }
    auto window = Make();
    window->show();
    ASSERT_NE(window->KeyFilter(), nullptr);
    pressLeftWindowsKey();
    // One "w" and not two: the second press never reached the edit.
    EXPECT_EQ(elsewhere.text(), "w");
    EXPECT_EQ(window->KeyFilter()->SwallowedCount(), 1);
}
