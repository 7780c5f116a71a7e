/*
 * Drives the on-screen keyboard over a real QLineEdit in a shown window: where it opens, how its
 * keys are laid out and dealt, what reaches the edit, how it goes away and which colours it takes.
 * Tests open it through the fixture's Open and find its parts by object name, except the character
 * keys, whose texts change with each opening and are found by their lower-case text. Shift, Caps
 * Lock and the skin's colours are shared between keyboards, so the fixture resets them after each
 * test. Key texts follow Shift and Caps Lock from a timer, and a closed keyboard is freed later,
 * so tests run the event loop until the change has come.
 */
#include "LockTestSupport.h"
#include "ShellTestSupport.h"

#include "kit/MoreImage.h"
#include "kit/Panels.h"
#include "shell/SoftKeyboard.h"

#include <tradeshell/services.h>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>


using namespace tradeshell;
using kit::TRbMoreImage;
using tradeshell::test::PressKey;
using tradeshell::test::RunUntil;
using tradeshell::test::TColorSkin;

namespace {

void Click(QWidget& widget)
{
    // The centre is given both in the widget's own coordinates and on the screen, as QMouseEvent
    // wants the two to agree.
    const QPointF centre = QRectF(widget.rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    // The buttons argument is what is still held after the event, so the release says NoButton
    // where the press says LeftButton.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget.mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

// Skin colours have red in the lowest byte, so 0x112233 is red 0x33, green 0x22 and blue 0x11, the
// reverse of Qt's usual hex order.
QColor QtColor(uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

class SoftKeyboardTest : public ::testing::Test {
protected:
    SoftKeyboardTest()
    {
        m_window.setObjectName("owner");
        m_window.setGeometry(100, 100, 500, 300);
        m_edit = new QLineEdit(&m_window);
        // The position test relies on this width of 230 and height of 20.
        m_edit->setGeometry(126, 98, 230, 20);
        // The window is shown and activated before the edit asks for the focus, since a widget has
        // the keyboard focus only in an active window.
        m_window.show();
        m_window.activateWindow();
        m_edit->setFocus();
    }
    ~SoftKeyboardTest() override
    {
        // The Shift and Caps states and the last skin's colours outlive a keyboard; put them back
        // for the next test (a skin without colours answers the defaults).
        TColorSkin plain;
        // A keyboard made just for the reset: it is never shown, and building it with a skin that
        // has no colours brings the default ones back.
        Tfrm_KeyBoard keyboard(nullptr, nullptr, &plain);
        // A click flips the state, so it is made only when the state is on; otherwise it would
        // switch Shift on for the next test.
        if (Tfrm_KeyBoard::ShiftDown()) keyboard.ShiftClick();
        if (Tfrm_KeyBoard::CapsLockOn()) keyboard.CapsClick();
    }

    Tfrm_KeyBoard* Open(ISkinService* skin = nullptr) { return Tfrm_KeyBoard::ShowSoftKeyboard(m_edit, skin); }

    // Keys are dealt anew at each opening, so the object name, which tells row and place, does not
    // tell the character. Shift and Caps Lock are TRbMoreImage too and are passed over. Gives null
    // if no key has that text.
    static TRbMoreImage* KeyWithLower(Tfrm_KeyBoard& keyboard, const QString& lower)
    {
        for (TRbMoreImage* key : keyboard.findChildren<TRbMoreImage*>())
            if (key->LowerStr() == lower && key->objectName().startsWith("key_") && key->objectName() != "key_Shift" &&
                key->objectName() != "key_CapsLock")
                return key;
        return nullptr;
    }
    // Lets the 50 ms timer follow the Shift and Caps states.
    static void Follow(Tfrm_KeyBoard& keyboard, TRbMoreImage& key, const QString& shown)
    {
        // Waits on the text of one key. Choose a key whose text really changes with the step just
        // made, or the wait ends before the timer has run.
        ASSERT_TRUE(RunUntil([&] { return key.CurrentText() == shown; })) << keyboard.objectName().toStdString();
    }

    // Owns m_edit as its child, so the edit is not deleted by hand.
    QWidget m_window;
    QLineEdit* m_edit;
};

} // namespace

TEST_F(SoftKeyboardTest, IsAToolWindowOfTheEditsWindowCentredUnderTheEdit)
{
    m_edit->setText("abc");
    // The cursor starts at 0 so that the 3 expected below shows that opening moves it to the end
    // of "abc".
    m_edit->setCursorPosition(0);
    Tfrm_KeyBoard* keyboard = Open();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->objectName(), "frm_KeyBoard");
    EXPECT_EQ(keyboard->parentWidget(), &m_window);
    EXPECT_EQ(keyboard->windowType(), Qt::Tool);
    EXPECT_TRUE(keyboard->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(keyboard->size(), QSize(324, 123));
    const QPoint edit = m_edit->mapToGlobal(QPoint(0, 0));
    // Centred: the keyboard is 94 wider than the edit, so it starts 47 to the left of it. It
    // begins 20 below the edit's top, which is right under its lower edge.
    EXPECT_EQ(keyboard->pos(), QPoint(edit.x() - (324 - 230) / 2, edit.y() + 20));
    EXPECT_EQ(m_edit->cursorPosition(), 3);

    auto* panel = keyboard->findChild<kit::TGxPanel*>("pl_KeyBoard");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Tag(), 999);
    // These are the colours used without a skin. They hold in any test order because the fixture's
    // destructor puts them back.
    EXPECT_EQ(panel->Color(), 0xEDE4C0u);
    EXPECT_EQ(panel->BorderColor(), 0xCBB149u);
    auto* title = keyboard->findChild<kit::TGxPanel*>("pl_MovePanel");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->geometry(), QRect(0, 0, 324, 18));
    EXPECT_EQ(title->Color(), 0xD6C06Du);
    auto* move = title->findChild<kit::TGxMovePanel*>();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->Caption(), QString::fromUtf8(" 软键盘录入器"));
    EXPECT_EQ(keyboard->findChild<QWidget*>("img_Icon")->geometry(), QRect(1, 1, 16, 16));
    EXPECT_EQ(keyboard->findChild<QWidget*>("pb_Close")->size(), QSize(16, 16));
    auto* timer = keyboard->findChild<QTimer*>("Timer1");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 50);
    EXPECT_TRUE(timer->isActive());
    keyboard->close();
}

// The layout table: four rows with their sizes, first lefts, text modes and the two special keys.
TEST_F(SoftKeyboardTest, LaysTheKeysOutInFourRows)
{
    Tfrm_KeyBoard* keyboard = Open();
    const struct {
        int row, count, width, left, top;
        bool shiftIsUpper;
        kit::TDrawCharNum draw;
    } rows[] = {{1, 11, 23, 8, 25, true, kit::TDrawCharNum::dcnTwo},
                {2, 10, 23, 8, 48, true, kit::TDrawCharNum::dcnTwo},
                {3, 13, 22, 13, 71, false, kit::TDrawCharNum::dcnOne},
                {4, 13, 22, 13, 94, false, kit::TDrawCharNum::dcnOne}};
    for (const auto& r : rows) {
        for (int i = 0; i < r.count; ++i) {
            SCOPED_TRACE(testing::Message() << "row " << r.row << " key " << i);
            auto* key = keyboard->findChild<TRbMoreImage*>(QStringLiteral("key_%1_%2").arg(r.row).arg(i));
            ASSERT_NE(key, nullptr);
            // Keys stand one pixel apart. Key 3 of row 2 starts at 8 + 3 * 24 = 80. The rows are
            // 23 apart for keys 22 high, which leaves the same gap between them.
            EXPECT_EQ(key->geometry(), QRect(r.left + i * (r.width + 1), r.top, r.width, 22));
            EXPECT_EQ(key->ShiftIsUpper(), r.shiftIsUpper);
            EXPECT_EQ(key->DrawCharNum(), r.draw);
            EXPECT_EQ(key->NumGlyphs(), 4);
            EXPECT_TRUE(key->Stretch());
        }
        // No key may follow the last one, so the counts in the table are exact.
        EXPECT_EQ(keyboard->findChild<TRbMoreImage*>(QStringLiteral("key_%1_%2").arg(r.row).arg(r.count)), nullptr);
    }
    auto* shift = keyboard->findChild<TRbMoreImage*>("key_Shift");
    auto* caps = keyboard->findChild<TRbMoreImage*>("key_CapsLock");
    ASSERT_TRUE(shift && caps);
    // Shift stands where a twelfth key of row 1 would begin, at 272, and Caps Lock where an
    // eleventh key of row 2 would, at 248. Their widths of 44 and 68 bring both to the same right
    // edge, 316.
    EXPECT_EQ(shift->geometry(), QRect(11 * 24 + 8, 25, 44, 22));
    EXPECT_EQ(shift->CurrentText(), "Shift");
    EXPECT_EQ(caps->geometry(), QRect(10 * 24 + 8, 48, 68, 22));
    EXPECT_EQ(caps->CurrentText(), "Caps Lock");
    keyboard->close();
}

// Each pool keeps its own pairs; two openings deal them differently.
TEST_F(SoftKeyboardTest, DealsEachPoolAnewAtEveryOpening)
{
    // Splits the 47 texts into the pools of row 1 (11), row 2 (10) and the letters of rows 3 and 4
    // (26). Sets ignore the order within a pool, yet a text dealt twice still fails, since another
    // one would then be absent.
    auto rowSets = [](const QStringList& texts) {
        return std::vector<QSet<QString>>{QSet<QString>(texts.begin(), texts.begin() + 11),
                                          QSet<QString>(texts.begin() + 11, texts.begin() + 21),
                                          QSet<QString>(texts.begin() + 21, texts.end())};
    };
    const QStringList setA = {"` ~", "1 !", "2 @", "3 #", "4 $", "5 %", "6 ^", "7 &", "8 *", "9 (", "0 )"};
    const QStringList setB = {"- _", "= +", "[ {", "] }", "\\ |", "; :", "' \"", ", <", ". >", "/ ?"};
    QStringList setC;
    // Lower and upper case are 32 apart in ASCII, so 'a' gives "a A".
    for (char c = 'a'; c <= 'z'; ++c) setC << QString("%1 %2").arg(QChar(c)).arg(QChar(c - 32));

    Tfrm_KeyBoard* first = Open();
    // Read once as a Qt property and once below through KeyTexts(), so both ways have to give the
    // same kind of list. The list is copied before close(), after which the keyboard may be gone.
    const QStringList firstTexts = first->property("KeyTexts").toStringList();
    first->close();
    Tfrm_KeyBoard* second = Open();
    const QStringList secondTexts = second->KeyTexts();
    second->close();
    ASSERT_EQ(firstTexts.size(), 47);
    for (const QStringList& texts : {firstTexts, secondTexts}) {
        const auto sets = rowSets(texts);
        EXPECT_EQ(sets[0], QSet<QString>(setA.begin(), setA.end()));
        EXPECT_EQ(sets[1], QSet<QString>(setB.begin(), setB.end()));
        EXPECT_EQ(sets[2], QSet<QString>(setC.begin(), setC.end()));
    }
    // The pools were just found equal, so what differs here is the order of the keys.
    EXPECT_NE(firstTexts, secondTexts);
}

// With Shift down the digit key shows "!" and sends nothing; letters show and send upper case with
// Shift, with Caps Lock, or with both.
TEST_F(SoftKeyboardTest, KeysSendTheirCurrentTextAndDropPunctuation)
{
    Tfrm_KeyBoard* keyboard = Open();
    TRbMoreImage* one = KeyWithLower(*keyboard, "1");
    TRbMoreImage* q = KeyWithLower(*keyboard, "q");
    TRbMoreImage* dash = KeyWithLower(*keyboard, "-");
    auto* shift = keyboard->findChild<TRbMoreImage*>("key_Shift");
    auto* caps = keyboard->findChild<TRbMoreImage*>("key_CapsLock");
    ASSERT_TRUE(one && q && dash && shift && caps);

    Click(*one);
    Click(*q);
    Click(*dash);
    // "-" was clicked as well but leaves nothing in the edit.
    EXPECT_EQ(m_edit->text(), "1q");

    Click(*shift);
    EXPECT_TRUE(shift->Down());
    // A click on Shift does not change the key texts by itself; the timer does, so the test waits
    // for it before using them.
    Follow(*keyboard, *one, "!");
    EXPECT_EQ(q->CurrentText(), "Q");
    Click(*one);
    Click(*q);
    EXPECT_EQ(m_edit->text(), "1qQ");

    Click(*caps);
    EXPECT_TRUE(caps->Down());
    // Shift and Caps Lock are both down here, and q still sends "Q": the two do not cancel each
    // other out.
    Click(*q);
    Click(*shift);
    // The wait is on the digit key because q shows "Q" before and after Shift is released, and so
    // could not tell that the timer has run.
    Follow(*keyboard, *one, "1");
    for (int row = 1; row <= 4; ++row)
        for (int i = 0; i < (row == 1 ? 11 : row == 2 ? 10 : 13); ++i) {
            auto* key = keyboard->findChild<TRbMoreImage*>(QStringLiteral("key_%1_%2").arg(row).arg(i));
            SCOPED_TRACE(key->objectName().toStdString());
            // Rows 1 and 2 hold digits and punctuation and keep their lower text; rows 3 and 4
            // hold the letters and show the upper one.
            EXPECT_EQ(key->CurrentText(), row <= 2 ? key->LowerStr() : key->UpperStr()) << "Caps Lock alone";
            EXPECT_EQ(key->CapsLockState(), row <= 2 ? kit::TKeyState::ksUp : kit::TKeyState::ksDown)
                << "Caps Lock is for the letter keys";
        }
    Click(*q);
    Click(*caps);
    Follow(*keyboard, *q, "q");
    Click(*q);
    // After "1q" come three capitals, sent with Shift, with both and with Caps Lock alone, then a
    // small q once both are up.
    EXPECT_EQ(m_edit->text(), "1qQQQq");
    keyboard->close();
}

TEST_F(SoftKeyboardTest, DeliversOnlyBackspaceDigitsAndAsciiLetters)
{
    Tfrm_KeyBoard* keyboard = Open();
    m_edit->setText("ab");
    m_edit->end(false);
    // The cases build on one another: "ab" grows to "ab7" and "ab7Z", character 8 is Backspace and
    // takes the Z away, and the next three change nothing. 0xE9 is a letter, but not an ASCII one.
    const struct {
        QChar character;
        const char* after;
    } cases[] = {{QChar('7'), "ab7"}, {QChar('Z'), "ab7Z"}, {QChar(8), "ab7"}, {QChar('!'), "ab7"},
                 {QChar(' '), "ab7"}, {QChar(0xE9), "ab7"}, {QChar('x'), "ab7x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.character.unicode()));
        keyboard->SendKeyChar(c.character);
        EXPECT_EQ(m_edit->text(), c.after);
    }
    keyboard->close();
}

// A typed character goes to the edit; Escape and the close box give the focus back to the edit and
// the keyboard goes.
TEST_F(SoftKeyboardTest, PhysicalKeysEscapeAndTheCloseBox)
{
    for (const char* way : {"Escape", "close box"}) {
        SCOPED_TRACE(way);
        m_edit->clear();
        // QPointer turns null when the keyboard is deleted, which is how the test sees it go.
        QPointer<Tfrm_KeyBoard> keyboard = Open();
        // The event is sent to the keyboard window, so the "k" can reach the edit only if the
        // keyboard passes it on.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
        QCoreApplication::sendEvent(keyboard, &typed);
        EXPECT_EQ(m_edit->text(), "k");
        if (std::string(way) == "Escape")
            PressKey(*keyboard, Qt::Key_Escape);
        else
            Click(*keyboard->findChild<QWidget*>("pb_Close"));
        // The keyboard does not have to be gone when the key or click returns; RunUntil also
        // delivers deferred deletes.
        ASSERT_TRUE(RunUntil([&] { return keyboard.isNull(); }));
        EXPECT_TRUE(m_edit->hasFocus());
    }
}

TEST_F(SoftKeyboardTest, LosingTheFocusFreesTheKeyboard)
{
    QPointer<Tfrm_KeyBoard> keyboard = Open();
    // The keyboard has to be active first, or activating the other window would take nothing away
    // from it.
    ASSERT_TRUE(RunUntil([&] { return keyboard->isActiveWindow(); }));
    QWidget other;
    other.show();
    other.activateWindow();
    EXPECT_TRUE(RunUntil([&] { return keyboard.isNull(); }));
}

// The skin's colours, kept for later openings without the skin itself, which may go before them;
// the glyph holds the three frames of 7 x 22.
TEST_F(SoftKeyboardTest, TakesItsColoursFromTheSkin)
{
    TColorSkin skin;
    // The values all differ, so a colour used in the wrong place shows. The colours of a pressed
    // button are left out on purpose, to see the default for them below.
    skin.colors = {{"softinput.title.bk", 0x112233},         {"softinput.panel.bk", 0x445566},
                   {"softinput.button.bk.normal", 0x010203}, {"softinput.button.frame.normal", 0x040506},
                   {"softinput.button.bk.hot", 0x070809},    {"softinput.button.frame.hot", 0x0A0B0C},
                   {"softinput.button.text", 0x0000FF},      {"softinput.button.tinytext", 0x00FF00}};
    Tfrm_KeyBoard* first = Open(&skin);
    first->close();
    // Taken after the first opening, so an unchanged count proves that the second one used the
    // kept colours.
    const int lookUps = skin.colorLookUps;
    Tfrm_KeyBoard* keyboard = Open(); // no skin given: the last one's colours stay
    EXPECT_EQ(skin.colorLookUps, lookUps) << "the skin is not asked again";
    auto* panel = keyboard->findChild<kit::TGxPanel*>("pl_KeyBoard");
    EXPECT_EQ(panel->Color(), 0x445566u);
    // The panel's border has no entry of its own in the list above and takes the title's colour.
    EXPECT_EQ(panel->BorderColor(), 0x112233u);
    EXPECT_EQ(keyboard->findChild<kit::TGxPanel*>("pl_MovePanel")->Color(), 0x112233u);
    const QImage closeBox = keyboard->findChild<QWidget*>("pb_Close")->grab().toImage();
    EXPECT_EQ(closeBox.pixelColor(8, 1), QtColor(0x112233)) << "the close box in the title's colour";
    EXPECT_EQ(closeBox.pixelColor(7, 7), QtColor(0xFFFFFF)) << "its white cross";
    auto* key = keyboard->findChild<TRbMoreImage*>("key_1_0");
    const QImage glyph = key->Glyph();
    // Four frames of 7 make the width of 28. The x values 3, 10, 17 and 24 fall into the normal,
    // hot, down and unused frame; (0, 0) and (13, 21) are corners of the first two and show their
    // frame colours.
    ASSERT_EQ(glyph.size(), QSize(28, 22));
    EXPECT_EQ(glyph.pixelColor(3, 10), QtColor(0x010203));
    EXPECT_EQ(glyph.pixelColor(0, 0), QtColor(0x040506));
    EXPECT_EQ(glyph.pixelColor(10, 10), QtColor(0x070809));
    EXPECT_EQ(glyph.pixelColor(13, 21), QtColor(0x0A0B0C));
    EXPECT_EQ(glyph.pixelColor(17, 10), QtColor(0xFFFFFF)) << "down: the default";
    EXPECT_EQ(glyph.pixelColor(24, 10).alpha(), 0) << "x 21-28 stays empty";
    EXPECT_EQ(key->palette().color(QPalette::WindowText), QtColor(0x0000FF));
    EXPECT_EQ(key->TinyTextColor(), 0x00FF00u);
    keyboard->close();
}
