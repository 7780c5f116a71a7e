// The message-box functions with the GUI's boxes installed: the dialog window's results for every
// button set, the open-dialog slot, and the platform's standard box when Config.ini asks for it.
#include "ShellTestSupport.h"

#include "messages/MessageBoxes.h"
#include "messages/gui/DialogWindow.h"
#include "messages/gui/QtMessageBoxes.h"
#include "startup/DebugSink.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

namespace tradeshell {
namespace {

using test::FindVisible;
using test::PressKey;
using test::WhenReady;

// Finds the dialog by its text because two can be open at once, as in the nested Confirm test. It
// gives null until the dialog is visible, which is what the polls wait on.
Tfrm_Dialog* ShownDialog(const std::string& text)
{
    return FindVisible<Tfrm_Dialog>([&](const Tfrm_Dialog& dialog) { return dialog.Text() == text; });
}

// Presses a button of the dialog with that text once it is up: "bt_OK", "bt_No", "bt_Cancel", or a
// key, "Esc" or "Enter".
void PressWhenShown(const std::string& text, const std::string& press)
{
    // Has to be queued before the box function is called, since that call does not return until
    // its box is closed; the polls run inside the box's modal loop. Both strings are captured by
    // value because the timers outlive this function.
    WhenReady([text] { return ShownDialog(text) != nullptr; },
              [text, press] {
                  Tfrm_Dialog* dialog = ShownDialog(text);
                  // Keys are sent to the dialog window itself and not to a button, so the result
                  // does not depend on which button has the focus. "Enter" goes out as Key_Return,
                  // not as the keypad's Key_Enter.
                  if (press == "Esc")
                      PressKey(*dialog, Qt::Key_Escape);
                  else if (press == "Enter")
                      PressKey(*dialog, Qt::Key_Return);
                  else
                      dialog->findChild<QPushButton*>(QString::fromStdString(press))->click();
              });
}

// TearDown takes the boxes out before the members are destroyed, so the installed pointer does not
// outlive them. The folder has no Config.ini, which leaves the standard box off and Tfrm_Dialog in
// use.
class QtMessageBoxesTest : public ::testing::Test {
protected:
    void SetUp() override { SetMessageBoxes(&boxes); }
    void TearDown() override { SetMessageBoxes(nullptr); }

    test::TTempDir dir;
    // Built from dir's path, so dir has to stay declared first.
    TQtMessageBoxes boxes{dir.Dir()};
};

TEST_F(QtMessageBoxesTest, EachButtonSetGivesItsResults)
{
    struct TCase {
        const char* name;
        std::function<int32_t(std::string_view)> show;
        const char* press;
        int32_t result;
    };
    // The inner lambda keeps its own copy of buttonSet, as it is called after confirm has
    // returned.
    auto confirm = [](int32_t buttonSet) {
        return [buttonSet](std::string_view text) { return Confirm(text, buttonSet); };
    };
    // OK gives 1, Cancel 2, Yes 6 and No 7. Esc counts as Cancel in sets 0, 3 and 4, but gives 1
    // from an error or warning box. Set 4 puts its No on bt_Cancel, so No gives 2 there and not 7.
    const std::vector<TCase> cases = {
        {"info OK", [](std::string_view t) { return ShowInfo(t); }, "bt_OK", 1},
        {"success Enter", [](std::string_view t) { return ShowSuccess(t); }, "Enter", 1},
        {"error Esc", [](std::string_view t) { return ShowError(t); }, "Esc", 1},
        {"warning Esc", [](std::string_view t) { return ShowWarning(t); }, "Esc", 1},
        {"set 0 OK", confirm(0), "bt_OK", 1},
        {"set 0 Cancel", confirm(0), "bt_Cancel", 2},
        {"set 0 Esc", confirm(0), "Esc", 2},
        {"set 3 Yes", confirm(3), "bt_OK", 6},
        {"set 3 No", confirm(3), "bt_No", 7},
        {"set 3 Cancel", confirm(3), "bt_Cancel", 2},
        {"set 3 Esc", confirm(3), "Esc", 2},
        {"set 4 Yes", confirm(4), "bt_OK", 6},
        {"set 4 No", confirm(4), "bt_Cancel", 2},
        {"set 4 Esc", confirm(4), "Esc", 2},
        {"set 9 OK", confirm(9), "bt_OK", 1},
        {"set 9 Enter", confirm(9), "Enter", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name makes the text unique, e.g. "问题 set 3 No", so a press cannot land on
        // another case's dialog.
        const std::string text = std::string("问题 ") + c.name;
        PressWhenShown(text, c.press);
        EXPECT_EQ(c.show(text), c.result);
        // The slot has to be empty again once the call has returned, before the next case opens a
        // dialog of its own.
        EXPECT_EQ(TQtMessageBoxes::OpenDialog(), nullptr);
    }
}

TEST_F(QtMessageBoxesTest, ButtonSetsThreeAndFourRenameAndMoveTheButtons)
{
    struct TSeen {
        QString ok, no, cancel;
        int okLeft = 0, noLeft = 0, cancelLeft = 0;
        bool noShown = false;
    };
    // Queues a poll that copies captions, left edges and visibility into seen while the dialog is
    // up, then closes it with Esc. Capturing seen by reference works because the Confirm that
    // follows returns only after that Esc.
    auto look = [](const std::string& text, TSeen& seen) {
        WhenReady([text] { return ShownDialog(text) != nullptr; },
                  [text, &seen] {
                      Tfrm_Dialog* dialog = ShownDialog(text);
                      EXPECT_EQ(TQtMessageBoxes::OpenDialog(), dialog);
                      seen = {dialog->bt_OK->text(),       dialog->bt_No->text(),  dialog->bt_Cancel->text(),
                              dialog->bt_OK->x(),          dialog->bt_No->x(),     dialog->bt_Cancel->x(),
                              dialog->bt_No->isVisible()};
                      PressKey(*dialog, Qt::Key_Escape);
                  });
    };
    TSeen plain, three, four;
    look("甲", plain);
    Confirm("甲", 0);
    look("乙", three);
    Confirm("乙", 3);
    look("丙", four);
    Confirm("丙", 4);

    EXPECT_EQ(plain.ok, "确认 (&X)");
    EXPECT_EQ(plain.cancel, "取消 Esc");
    EXPECT_FALSE(plain.noShown);
    // The distance between neighbouring buttons, taken from the plain dialog so that no pixel
    // position is fixed in the test.
    const int pitch = plain.cancelLeft - plain.okLeft;
    EXPECT_GT(pitch, 0);

    EXPECT_EQ(three.ok, "是");
    EXPECT_EQ(three.no, "否");
    EXPECT_EQ(three.cancel, "取消");
    EXPECT_TRUE(three.noShown);
    // No takes the place of OK, and Yes moves one pitch to the left. With OK at 100 and Cancel at
    // 200 in the plain dialog, set 3 has Yes at 0, No at 100 and Cancel at 200.
    EXPECT_EQ(three.noLeft, plain.okLeft);
    EXPECT_EQ(three.okLeft, plain.okLeft - pitch);
    EXPECT_EQ(three.cancelLeft, plain.cancelLeft);

    // Set 4 leaves bt_No hidden and renames bt_Cancel to 否, which is why its No answers 2.
    EXPECT_EQ(four.ok, "是");
    EXPECT_EQ(four.cancel, "否");
    EXPECT_FALSE(four.noShown);
}

// The outer Confirm's loop runs the first action; that action opens the inner Confirm, whose own
// loop runs the second. The inner box is cancelled first, then the outer one gets its OK.
TEST_F(QtMessageBoxesTest, ABoxRaisedWhileOneIsOpenIsDroppedButAConfirmOpensOnTop)
{
    // -1 is not a result of these boxes, so a call that was never reached shows up as a failure.
    int32_t dropped = -1;
    int32_t inner = -1;
    bool bothShown = false;
    WhenReady([] { return ShownDialog("外层") != nullptr; },
              [&] {
                  // Must come back at once with 0: no press is queued for this text, so a box that
                  // did open would block the test here.
                  dropped = ShowInfo("被丢弃");
                  WhenReady([] { return ShownDialog("内层") != nullptr; },
                            [&] {
                                bothShown = ShownDialog("外层") != nullptr;
                                ShownDialog("内层")->bt_Cancel->click();
                            });
                  inner = Confirm("内层", 0);
                  // Reached only when the inner Confirm has returned; this click ends the outer
                  // one with 1.
                  ShownDialog("外层")->bt_OK->click();
              });
    EXPECT_EQ(Confirm("外层", 0), 1);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(inner, 2);
    EXPECT_TRUE(bothShown);
}

QMessageBox* ShownStandardBox()
{
    // Takes any visible QMessageBox, which is enough because these tests show one at a time.
    return FindVisible<QMessageBox>([](const QMessageBox&) { return true; });
}

class StandardBoxTest : public ::testing::Test {
protected:
    void SetUp() override { SetMessageBoxes(&boxes); }
    void TearDown() override { SetMessageBoxes(nullptr); }

    // Called from the initialiser of boxes, so Config.ini is on disk before the constructor of
    // TQtMessageBoxes gets the folder.
    static std::string WithWindowDialog(const test::TTempDir& dir)
    {
        dir.WriteGbk("Config.ini", "[System]\r\nWindowDialog=1\r\n");
        return dir.Dir();
    }

    test::TTempDir dir;
    TQtMessageBoxes boxes{WithWindowDialog(dir)};
};

// Goes from no file, which counts as off, to 0 and then 1. The last write uses lower-case names,
// so section and key have to match whatever their case.
TEST(WindowDialogSettingTest, IsOffUnlessConfigIniTurnsItOn)
{
    test::TTempDir dir;
    EXPECT_FALSE(TQtMessageBoxes::ReadWindowDialogSetting(dir.Dir()));
    dir.WriteGbk("Config.ini", "[System]\r\nWindowDialog=0\r\n");
    EXPECT_FALSE(TQtMessageBoxes::ReadWindowDialogSetting(dir.Dir()));
    dir.WriteGbk("Config.ini", "[system]\r\nwindowdialog=1\r\n");
    EXPECT_TRUE(TQtMessageBoxes::ReadWindowDialogSetting(dir.Dir()));
}

TEST_F(StandardBoxTest, ShowsThePreparedTextUnderItsCaptionAndTracesTheResult)
{
    std::vector<std::string> traced;
    // The sink refers to the local traced, so the previous one is put back right after the box,
    // before an ASSERT can leave the test early.
    TDebugSinkFunction previous = SetDebugSink([&](std::string_view line) { traced.emplace_back(line); });
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onTop = false;
    int buttons = 0;
    WhenReady([] { return ShownStandardBox() != nullptr; },
              [&] {
                  QMessageBox* box = ShownStandardBox();
                  text = box->text();
                  caption = box->windowTitle();
                  icon = box->icon();
                  onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                  buttons = int(box->buttons().size());
                  box->button(QMessageBox::Ok)->click();
              });
    const int32_t result = ShowInfo("第一 句<BR><RED>第二</C>");
    SetDebugSink(previous);

    EXPECT_TRUE(boxes.WindowDialog());
    EXPECT_EQ(result, 1);
    // The markup is flattened for the standard box: the space inside "第一 句" goes, two spaces stand
    // where <BR><RED> was, and </C> leaves nothing.
    EXPECT_EQ(text, "第一句  第二");
    EXPECT_EQ(caption, "提示");
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_TRUE(onTop);
    EXPECT_EQ(buttons, 1);
    ASSERT_EQ(traced.size(), 1u);
    // The trace keeps the text as the caller passed it, markup included, not the prepared one.
    EXPECT_NE(traced[0].find("kind 0, result 1: 第一 句<BR><RED>第二</C>"), std::string::npos) << traced[0];
}

// The set plus one is read as a Windows MessageBox type, and the results are the Windows button
// ids. Set 3 becomes type 4, Yes and No, while the dialog window shows three buttons for the same
// set. Sets -1 and 8 become 0 and 9 and both end in a lone OK.
TEST_F(StandardBoxTest, ConfirmMapsTheButtonSetPlusOneToTheStandardButtons)
{
    struct TCase {
        int32_t buttonSet;
        std::vector<QString> buttons; // in order; the one to press is marked by a leading "*"
        int32_t result;
    };
    const std::vector<TCase> cases = {
        {0, {"*OK", "Cancel"}, 1},
        {0, {"OK", "*Cancel"}, 2},
        {1, {"Abort", "Retry", "*Ignore"}, 5},
        {1, {"*Abort", "Retry", "Ignore"}, 3},
        {2, {"Yes", "*No", "Cancel"}, 7},
        {3, {"*Yes", "No"}, 6},
        {4, {"*Retry", "Cancel"}, 4},
        {5, {"Cancel", "*Try Again", "Continue"}, 10},
        {5, {"Cancel", "Try Again", "*Continue"}, 11},
        {-1, {"*OK"}, 1},
        {8, {"*OK"}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.buttonSet);
        QStringList seen;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        WhenReady([] { return ShownStandardBox() != nullptr; },
                  [&] {
                      QMessageBox* box = ShownStandardBox();
                      icon = box->icon();
                      QString wanted;
                      for (const QString& name : c.buttons)
                          if (name.startsWith('*')) wanted = name.mid(1);
                      QAbstractButton* press = nullptr;
                      for (QAbstractButton* button : box->buttons()) {
                          // Button texts may carry a mnemonic "&", which has to go before they are
                          // compared with the table.
                          const QString name = button->text().remove('&');
                          seen << name;
                          if (name == wanted) press = button;
                      }
                      ASSERT_NE(press, nullptr) << wanted.toStdString();
                      press->click();
                  });
        EXPECT_EQ(Confirm("确认吗", c.buttonSet), c.result);
        EXPECT_EQ(icon, QMessageBox::Question);
        QStringList expected;
        for (const QString& name : c.buttons) expected << (name.startsWith('*') ? name.mid(1) : name);
        // Both lists are sorted, so the test checks which buttons are there and not their order,
        // which Qt arranges by platform style.
        seen.sort();
        expected.sort();
        EXPECT_EQ(seen, expected);
    }
}

} // namespace
} // namespace tradeshell
