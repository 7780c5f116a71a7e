/*
 * An on-screen keyboard that types into one line edit, with its characters dealt to the keys in a
 * new order for each keyboard. ShowSoftKeyboard creates it below the edit; the constructor asks
 * for the colours, makes the keys and then deals the texts. A key click or a real key press ends
 * in SendKeyChar, which sends key events to the edit. Shift and Caps Lock are flags shared by the
 * process: clicks flip them, and a timer carries the change to the character keys. The window
 * closes, and so deletes itself, once it loses activation.
 */
#include "SoftKeyboard.h"

#include "kit/Colors.h"
#include "kit/Fonts.h"
#include "kit/Panels.h"

#include <tradeshell/services.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>

namespace tradeshell {

namespace {

constexpr uint32_t kDesignColor = 0xEDE4C0;
constexpr uint32_t kDesignFrameColor = 0xCBB149;

// Kept across openings, as the system's keyboard state would be.
uint32_t g_titleColor = 0xD6C06D;
bool g_shiftDown = false;
bool g_capsLockOn = false;

// The answers of the last skin given, by id and default, for the keyboards built without one. Only
// the answers are kept: a skin need not outlive the keyboard it was given to.
std::map<std::pair<std::string, uint32_t>, uint32_t> g_skinAnswers;

// The default is part of the key because one id can be asked for with different defaults:
// "softinput.title.bk" is asked with the title colour and with the frame colour, and each answer
// is kept apart. Without a skin, an unknown pair falls back to the default.
uint32_t SkinColorOf(ISkinService* skin, const char* id, uint32_t defaultColor)
{
    const auto key = std::make_pair(std::string(id), defaultColor);
    if (skin) return g_skinAnswers[key] = skin->GetColor(id, defaultColor);
    const auto found = g_skinAnswers.find(key);
    return found == g_skinAnswers.end() ? defaultColor : found->second;
}

using TPair = std::pair<const char*, const char*>;
// DealKeys takes one pair per key by index, so a set needs at least as many pairs as its row has
// keys: 11 here for the first row, 10 in kSetB for the second.
const std::vector<TPair> kSetA = {{"`", "~"}, {"1", "!"}, {"2", "@"}, {"3", "#"}, {"4", "$"}, {"5", "%"},
                                  {"6", "^"}, {"7", "&"}, {"8", "*"}, {"9", "("}, {"0", ")"}};
const std::vector<TPair> kSetB = {{"-", "_"}, {"=", "+"}, {"[", "{"}, {"]", "}"},  {"\\", "|"},
                                  {";", ":"}, {"'", "\""}, {",", "<"}, {".", ">"}, {"/", "?"}};

std::vector<std::pair<QString, QString>> Texts(const std::vector<TPair>& set)
{
    std::vector<std::pair<QString, QString>> texts;
    for (const auto& [lower, upper] : set) texts.emplace_back(QString::fromLatin1(lower), QString::fromLatin1(upper));
    return texts;
}

// Gives 26 pairs such as "a" and "A", one for each key of the two letter rows of 13.
std::vector<std::pair<QString, QString>> Letters()
{
    std::vector<std::pair<QString, QString>> texts;
    for (char c = 'a'; c <= 'z'; ++c) texts.emplace_back(QString(QChar(c)), QString(QChar(c - 'a' + 'A')));
    return texts;
}

// The close box: the title colour with a white cross.
class TCloseBox final : public QWidget {
public:
    // Takes a callback in place of a signal, so the class needs no Q_OBJECT.
    TCloseBox(QWidget* parent, std::function<void()> onClick) : QWidget(parent), m_onClick(std::move(onClick)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is read at each paint, so a box repainted after another keyboard was built
        // takes that keyboard's title colour.
        painter.fillRect(rect(), kit::ToQColor(g_titleColor));
        painter.setPen(QPen(Qt::white, 2));
        const int right = width(), bottom = height();
        painter.drawLine(3, 3, right - 4, bottom - 4);
        painter.drawLine(3, bottom - 4, right - 4, 3);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release must fall inside the box, so dragging off it cancels the click. The callback
        // closes the keyboard that owns this box, which is possible here because Qt puts off the
        // deletion.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

// The colours one keyboard's keys are built with. The constructor fills them by position, so a
// change of order here needs the same change there.
struct Tfrm_KeyBoard::TColors {
    uint32_t text, tinyText;
    uint32_t normalBk, normalFrame, hotBk, hotFrame, downBk, downFrame;
};

// Returns null without an edit. The caret goes to the end first, which also drops a selection, so
// typed characters are appended. The keyboard deletes itself on closing, so a caller must not
// count on the returned pointer after that.
Tfrm_KeyBoard* Tfrm_KeyBoard::ShowSoftKeyboard(QLineEdit* edit, ISkinService* skin)
{
    if (!edit) return nullptr;
    edit->setCursorPosition(int(edit->text().size()));
    auto* keyboard = new Tfrm_KeyBoard(edit, edit->window(), skin);
    // From the window's own geometry: on X11 its native window's position may still be the one from
    // before the window manager placed it (a window centred as it is shown), and mapToGlobal goes by
    // that one.
    const QWidget* window = edit->window();
    const QPoint editTopLeft = window->geometry().topLeft() + edit->mapTo(window, QPoint(0, 0));
    // Centres the keyboard under the edit: with an edit 100 wide at x 500 and a keyboard 320 wide,
    // x is 500 - 110 = 390.
    keyboard->move(editTopLeft.x() - (keyboard->width() - edit->width()) / 2, editTopLeft.y() + edit->height());
    keyboard->show();
    keyboard->raise();
    // The keyboard takes activation and focus from the edit, so real key presses arrive in
    // keyPressEvent and a later loss of activation can close it.
    keyboard->activateWindow();
    keyboard->setFocus();
    return keyboard;
}

// Panels must exist before the children that name them as parent. C++ initialises members in the
// order the class declares them, not in the order of this list, so that declaration order matters.
Tfrm_KeyBoard::Tfrm_KeyBoard(QLineEdit* target, QWidget* owner, ISkinService* skin)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint),
      pl_KeyBoard(new kit::TGxPanel(this)),
      pl_MovePanel(new kit::TGxPanel(pl_KeyBoard)),
      img_Icon(new QLabel(pl_MovePanel)),
      pb_Close(new TCloseBox(pl_MovePanel, [this] { pb_CloseClick(); })),
      MovePanel(new kit::TGxMovePanel(pl_MovePanel)),
      Timer1(new QTimer(this)),
      m_target(target)
{
    setObjectName(QStringLiteral("frm_KeyBoard"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kWidth, kHeight);

    // A new skin starts with no kept answers, so colours of an earlier skin cannot mix with its
    // own.
    if (skin) g_skinAnswers.clear();
    const auto SkinColor = [skin](const char* id, uint32_t defaultColor) {
        return SkinColorOf(skin, id, defaultColor);
    };
    // The last title colour is the default. If a skin answered X, g_titleColor is X afterwards; a
    // later keyboard without a skin asks with default X and gets X even if no answer is kept for
    // that pair.
    const uint32_t titleColor = SkinColor("softinput.title.bk", g_titleColor);
    // The title colour of the process: the close box is painted in it, on the title strip.
    g_titleColor = titleColor;
    pl_KeyBoard->setObjectName(QStringLiteral("pl_KeyBoard"));
    pl_KeyBoard->setGeometry(0, 0, kWidth, kHeight);
    pl_KeyBoard->SetTag(999);
    pl_KeyBoard->SetFlated(true);
    pl_KeyBoard->SetColor(SkinColor("softinput.panel.bk", kDesignColor));
    pl_KeyBoard->SetBorderColor(SkinColor("softinput.title.bk", kDesignFrameColor));

    pl_MovePanel->setObjectName(QStringLiteral("pl_MovePanel"));
    pl_MovePanel->setGeometry(0, 0, kWidth, kTitleHeight);
    pl_MovePanel->SetBevelOuter(kit::TPanelBevel::bvNone);
    pl_MovePanel->SetColor(titleColor);
    MovePanel->setObjectName(QStringLiteral("MovePanel"));
    MovePanel->SetCaption(QStringLiteral(" 软键盘录入器"));
    MovePanel->SetColor(titleColor);
    // Without a skin colour, the caption keeps the text colour of its own palette.
    const uint32_t titleText = SkinColor("softinput.title.text", kit::FromQColor(MovePanel->palette().color(QPalette::WindowText)));
    kit::SetFontColor(*MovePanel, kit::ToQColor(titleText));
    img_Icon->setObjectName(QStringLiteral("img_Icon"));
    img_Icon->setGeometry(1, 1, 16, 16);
    // MovePanel was created after the icon and the close box and so lies above them; raising both
    // keeps them visible and clickable.
    img_Icon->raise();
    pb_Close->setObjectName(QStringLiteral("pb_Close"));
    pb_Close->setGeometry(kWidth - 17, 1, 16, 16);
    pb_Close->raise();

    const TColors colors{SkinColor("softinput.button.text", 0),
                         SkinColor("softinput.button.tinytext", 0x808080),
                         SkinColor("softinput.button.bk.normal", 0xFEF4E0),
                         SkinColor("softinput.button.frame.normal", 0xD6C06D),
                         SkinColor("softinput.button.bk.hot", 0xFFFFFF),
                         SkinColor("softinput.button.frame.hot", 0x4080FF),
                         SkinColor("softinput.button.bk.down", 0xFFFFFF),
                         SkinColor("softinput.button.frame.down", 0x4080FF)};
    // The keys must exist before DealKeys, which writes into the rows that MakeKeys fills.
    MakeKeys(colors);
    DealKeys();
    // New keys start in the up state. If Shift or Caps Lock is still on from an earlier keyboard,
    // the first timer tick sees the difference and brings the keys into line.
    m_lastShift = false;
    m_lastCaps = false;
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimerMs);
    connect(Timer1, &QTimer::timeout, this, &Tfrm_KeyBoard::Timer1Timer);
    Timer1->start();
}

// Draws the key image as four cells side by side, each 7 x 22: normal, hot and down at x 0, 7 and
// 14, and a fourth from 21 that stays transparent. MakeKey's glyph count of 4 has to match this
// width of 28.
QImage Tfrm_KeyBoard::BuildGlyph(const TColors& colors) const
{
    QImage glyph(28, 22, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    const std::pair<uint32_t, uint32_t> frames[] = {
        {colors.normalBk, colors.normalFrame}, {colors.hotBk, colors.hotFrame}, {colors.downBk, colors.downFrame}};
    int left = 0;
    for (const auto& [background, frame] : frames) {
        painter.fillRect(left, 0, 7, 22, kit::ToQColor(background));
        painter.setPen(kit::ToQColor(frame));
        // With a one-pixel pen, drawRect covers one pixel more than the size given, so 6 x 21
        // frames the whole 7 x 22 cell.
        painter.drawRect(left, 0, 6, 21);
        left += 7;
    }
    return glyph;
}

// Gives character keys and the two special keys the same look; texts, object name and click
// handler are left to the caller.
kit::TRbMoreImage* Tfrm_KeyBoard::MakeKey(const QImage& glyph, const TColors& colors, int left, int top, int width)
{
    auto* key = new kit::TRbMoreImage(pl_KeyBoard);
    key->setGeometry(left, top, width, 22);
    key->SetGlyph(glyph);
    key->SetNumGlyphs(4);
    key->SetStretch(true);
    key->SetLimitWidth(2);
    key->SetTransparent(true);
    QFont font = key->font();
    font.setPixelSize(kit::PointsToPixels(9));
    key->setFont(font);
    QFont tiny = font;
    tiny.setPixelSize(kit::PointsToPixels(7));
    key->SetTinyFont(tiny);
    kit::SetFontColor(*key, kit::ToQColor(colors.text));
    key->SetTinyTextColor(colors.tinyText);
    return key;
}

void Tfrm_KeyBoard::MakeKeys(const TColors& colors)
{
    const QImage glyph = BuildGlyph(colors);
    struct TRow {
        int count, width, firstLeft;
        bool shiftIsUpper;
        kit::TDrawCharNum draw;
    };
    // The counts must fit the sets dealt later: 11, 10 and 13 + 13 = 26 letters. In the first row,
    // keys stand 24 apart from x 8, so the last starts at 248 and ends at 271.
    const TRow rows[4] = {{11, 23, 8, true, kit::TDrawCharNum::dcnTwo},
                          {10, 23, 8, true, kit::TDrawCharNum::dcnTwo},
                          {13, 22, 13, false, kit::TDrawCharNum::dcnOne},
                          {13, 22, 13, false, kit::TDrawCharNum::dcnOne}};
    int top = kTitleHeight + 7;
    for (int r = 0; r < 4; ++r) {
        const TRow& row = rows[r];
        for (int i = 0; i < row.count; ++i) {
            kit::TRbMoreImage* key = MakeKey(glyph, colors, row.firstLeft + i * (row.width + 1), top, row.width);
            key->setObjectName(QStringLiteral("key_%1_%2").arg(r + 1).arg(i));
            key->SetShiftIsUpper(row.shiftIsUpper);
            key->SetDrawCharNum(row.draw);
            connect(key, &kit::TRbMoreImage::Clicked, this, [this, key] { KeyClick(*key); });
            m_rows[r].push_back(key);
        }
        // One pixel after the row's last key: 11 * 24 + 8 = 272 for Shift and 10 * 24 + 8 = 248
        // for Caps Lock. With widths 44 and 68, both end at 316.
        const int specialLeft = row.count * (row.width + 1) + 8;
        if (r == 0) {
            m_shiftKey = MakeKey(glyph, colors, specialLeft, top, 44);
            m_shiftKey->setObjectName(QStringLiteral("key_Shift"));
            m_shiftKey->SetLowerStr(QStringLiteral("Shift"));
            m_shiftKey->SetUpperStr(QStringLiteral("Shift"));
            connect(m_shiftKey, &kit::TRbMoreImage::Clicked, this, &Tfrm_KeyBoard::ShiftClick);
        } else if (r == 1) {
            m_capsKey = MakeKey(glyph, colors, specialLeft, top, 68);
            m_capsKey->setObjectName(QStringLiteral("key_CapsLock"));
            m_capsKey->SetLowerStr(QStringLiteral("Caps Lock"));
            m_capsKey->SetUpperStr(QStringLiteral("Caps Lock"));
            connect(m_capsKey, &kit::TRbMoreImage::Clicked, this, &Tfrm_KeyBoard::CapsClick);
        }
        top += 23;
    }
}

// Seeds from the clock and shuffles each set within its own keys: digits stay in the first row,
// while letters mix across both letter rows. A lower and upper pair moves as one, so Shift still
// gives the matching character.
void Tfrm_KeyBoard::DealKeys()
{
    std::mt19937 random(uint32_t(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    // The texts come by value because the shuffle reorders them.
    auto deal = [&random](std::vector<std::pair<QString, QString>> texts, const std::vector<kit::TRbMoreImage*>& keys) {
        std::shuffle(texts.begin(), texts.end(), random);
        for (size_t i = 0; i < keys.size(); ++i) {
            keys[i]->SetLowerStr(texts[i].first);
            keys[i]->SetUpperStr(texts[i].second);
        }
    };
    deal(Texts(kSetA), m_rows[0]);
    deal(Texts(kSetB), m_rows[1]);
    std::vector<kit::TRbMoreImage*> letterKeys = m_rows[2];
    letterKeys.insert(letterKeys.end(), m_rows[3].begin(), m_rows[3].end());
    deal(Letters(), letterKeys);
}

// Lists the dealt keys row by row, for example "1 !". Shift and Caps Lock are missing because they
// are not kept in m_rows.
QStringList Tfrm_KeyBoard::KeyTexts() const
{
    QStringList texts;
    for (const auto& row : m_rows)
        for (const kit::TRbMoreImage* key : row) texts << key->LowerStr() + QLatin1Char(' ') + key->UpperStr();
    return texts;
}

bool Tfrm_KeyBoard::ShiftDown() { return g_shiftDown; }

bool Tfrm_KeyBoard::CapsLockOn() { return g_capsLockOn; }

// The text depends on the key's Shift and Caps Lock state, which Timer1Timer sets. The check keeps
// at(0) off an empty string.
void Tfrm_KeyBoard::KeyClick(kit::TRbMoreImage& key)
{
    const QString text = key.CurrentText();
    if (!text.isEmpty()) SendKeyChar(text.at(0));
}

// Flips the shared flag and the look of the Shift key itself; the character keys follow at the
// next timer tick. Shift stays down until it is clicked again, as a character key does not release
// it.
void Tfrm_KeyBoard::ShiftClick()
{
    g_shiftDown = !g_shiftDown;
    m_shiftKey->SetDown(g_shiftDown);
}

void Tfrm_KeyBoard::CapsClick()
{
    g_capsLockOn = !g_capsLockOn;
    m_capsKey->SetDown(g_capsLockOn);
}

void Tfrm_KeyBoard::SendKeyChar(QChar character)
{
    // Qt's key codes for digits and capital letters equal their character codes, so 'a' and 'A'
    // both give 0x41, Qt::Key_A. The case travels in the event's text alone.
    const char16_t c = character.unicode();
    int key = 0;
    if (c == 0x08)
        key = Qt::Key_Backspace;
    else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
        key = c;
    else if (c >= 'a' && c <= 'z')
        key = c - 'a' + 'A';
    else
        return;
    if (!m_target) return;
    const QString text(character);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers directly and returns when the edit has handled the event. The edit
    // therefore needs no focus, and the event may live on the stack.
    QCoreApplication::sendEvent(m_target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(m_target, &release);
}

// Compares the shared flags with the state last shown and touches the keys just when they differ.
// Polling also picks up a flag that was changed through another keyboard.
void Tfrm_KeyBoard::Timer1Timer()
{
    if (g_shiftDown != m_lastShift) {
        m_lastShift = g_shiftDown;
        const kit::TKeyState state = m_lastShift ? kit::TKeyState::ksDown : kit::TKeyState::ksUp;
        for (const auto& row : m_rows)
            for (kit::TRbMoreImage* key : row) key->SetShiftState(state);
        m_shiftKey->SetDown(m_lastShift);
    }
    if (g_capsLockOn != m_lastCaps) {
        m_lastCaps = g_capsLockOn;
        const kit::TKeyState state = m_lastCaps ? kit::TKeyState::ksDown : kit::TKeyState::ksUp;
        // Caps Lock reaches the letter rows alone, indexes 2 and 3; digits and signs change with
        // Shift, which goes to all four rows.
        for (int r = 2; r < 4; ++r)
            for (kit::TRbMoreImage* key : m_rows[r]) key->SetCapsLockState(state);
        m_capsKey->SetDown(m_lastCaps);
    }
}

void Tfrm_KeyBoard::GiveFocusBack()
{
    // The edit's window is activated before the edit gets focus. Once the edit is gone, the
    // keyboard just closes.
    if (m_target) {
        m_target->window()->activateWindow();
        m_target->setFocus();
    }
    // The deactivation closes the keyboard too; closing here makes sure on platforms without one.
    close();
}

void Tfrm_KeyBoard::pb_CloseClick() { GiveFocusBack(); }

bool Tfrm_KeyBoard::event(QEvent* event)
{
    // Deletion on close is deferred, so the base class call below still runs on a live object.
    if (event->type() == QEvent::WindowDeactivate) close();
    return QWidget::event(event);
}

void Tfrm_KeyBoard::keyPressEvent(QKeyEvent* event)
{
    // Tested before the text, because Escape usually carries a control character and would
    // otherwise be taken as typing.
    if (event->key() == Qt::Key_Escape) {
        GiveFocusBack();
        return;
    }
    // Real typing goes the same way as key clicks. Backspace arrives as the text 0x08, which
    // SendKeyChar turns back into the key; keys without text, such as arrows, go to the base
    // class.
    if (!event->text().isEmpty()) {
        SendKeyChar(event->text().at(0));
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tradeshell
