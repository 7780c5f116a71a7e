/*
 * Builds dialogs, notices, the wait window and sheets of kit controls with fixed sample content,
 * puts each into a chosen state and saves it through one TSnapshot. Windows are shown and given
 * time in Settle before they are drawn, while controls are laid out on a TSheet that takes them
 * over and is sized but not shown. Strips of artwork are made at the snapshot's scale, so the
 * picture size and the scale have to be passed on together. RenderStandardPictures runs the groups
 * one after another and calls the main window and lock window groups last.
 */
#include "Pictures.h"

#include "Artwork.h"
#include "LockPictures.h"
#include "MainWindowPictures.h"
#include "Sheet.h"

#include "kit/Animator.h"
#include "kit/ButtonEdit.h"
#include "kit/Colors.h"
#include "kit/HTMLLabel.h"
#include "kit/LinkState.h"
#include "kit/Marquee.h"
#include "kit/MoreImage.h"
#include "kit/Panels.h"
#include "kit/PictureButton.h"
#include "messages/gui/DialogWindow.h"
#include "messages/gui/MessageWindow.h"
#include "shell/WaitWindow.h"
#include "startup/DataProvider.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>

#include <array>
#include <stdexcept>
#include <vector>

namespace tradeshell::gallery {

namespace {

using kit::Rgb;

// One row per dialog kind. The row's index is passed to SetKind, so moving a row would pair its
// texts with another kind.
struct TDialogTexts {
    // Goes into the file name, not into the dialog, and is read as Latin-1.
    const char* kind;
    const char* shortText;
    // Long enough to need several lines, with <BR> breaks or colour marks, to show how the dialog
    // grows with its text.
    const char* longText;
};

// In the order of the dialog's kinds 0 to 4.
const std::array<TDialogTexts, 5> kDialogTexts = {{
    {"info", "委托单已提交,请留意成交回报。",
     "系统将于今日<BLUE>16:30</C>进行例行维护,维护期间暂停交易。<BR>请在维护开始前完成当日的委托与撤单操作,"
     "维护结束后系统会自动恢复,无需重新安装客户端。<BR>如有疑问请联系会员服务部。"},
    {"success", "密码修改成功!",
     "资金划转成功!<BR>划转金额:<GREEN>50,000.00</C> 元<BR>划入账户:<BLUE>保证金账户</C><BR>"
     "请在资金查询页面核对划转后的可用资金。"},
    {"error", "连接交易服务器失败!",
     "加载模块[<BLUE>行情分析</C>]<RED>失败</C>!原因:<BR><RED>找不到模块文件 Modules/Quote/Quote.so</C><BR>"
     "请检查安装目录是否完整,或重新运行安装程序修复客户端。"},
    {"warning", "可用资金不足,无法下单。",
     "您的登录密码将在<RED>3</C>天后过期。<BR>为保证账户安全,请尽快在“系统设置 - 修改密码”中设置新密码。"
     "新密码至少八位,须同时包含字母和数字。"},
    {"question", "确认<RED>退出系统</C>吗?",
     "当前有<RED>5</C>笔委托尚未成交。<BR>退出系统不会撤销这些委托,它们将继续在交易所排队等待成交。<BR>"
     "确认<RED>退出系统</C>吗?"},
}};

// The sheet is not shown, so nothing else gives it its size. Render takes the size as it finds it,
// and adjustSize fits it to the controls first.
void SaveSheet(TSnapshot& snapshot, TSheet& sheet, const QString& name)
{
    sheet.adjustSize();
    snapshot.Save(sheet, name);
}

// A negative buttonSet skips ArrangeButtons, so the dialog keeps the buttons it has after SetKind.
// The dialog is opened with show, which returns at once; a modal call would wait for an answer.
void SaveDialog(TSnapshot& snapshot, int kind, const char* text, int buttonSet, const QString& name)
{
    Tfrm_Dialog dialog;
    dialog.SetText(text);
    dialog.SetKind(kind);
    if (buttonSet >= 0) dialog.ArrangeButtons(buttonSet);
    dialog.show();
    Settle();
    snapshot.Save(dialog, name);
    dialog.hide();
}

void RenderDialogs(TSnapshot& snapshot)
{
    // Each kind gives two files: kind 2 has the row "error" and is saved as dialog-error-short and
    // dialog-error-long.
    for (int kind = 0; kind < int(kDialogTexts.size()); ++kind) {
        const TDialogTexts& texts = kDialogTexts[size_t(kind)];
        const QString base = QStringLiteral("dialog-%1-").arg(QLatin1String(texts.kind));
        SaveDialog(snapshot, kind, texts.shortText, -1, base + QStringLiteral("short"));
        SaveDialog(snapshot, kind, texts.longText, -1, base + QStringLiteral("long"));
    }
    // The same question (kind 4) with three explicit button sets, so these pictures differ in
    // their buttons alone.
    for (int buttonSet : {0, 3, 4})
        SaveDialog(snapshot, 4, "委托尚未全部成交,是否<RED>撤销</C>剩余的委托?", buttonSet,
                   QStringLiteral("dialog-question-buttons%1").arg(buttonSet));
}

constexpr char kNoticeText[] = "您有一笔委托已成交:<BR>买入 <RED>铜2412</C> 10 手,成交价 <BLUE>68,520</C>。";

void RenderNotices(TSnapshot& snapshot)
{
    QTemporaryDir programDir; // no Message.ini: the texts are given as they are
    if (!programDir.isValid()) throw std::runtime_error("cannot make a temporary folder");
    const std::string folder = programDir.path().toStdString() + "/";
    // The notices get a pointer to this local, so it has to outlive them; they are deleted at the
    // end of the function.
    TDataProvider data;
    data.SetString("Trade.TraderID", "T0001688");

    // A QPointer turns null when its notice is deleted, so one that closes while Settle runs is
    // found by the check below and not used as a dangling pointer.
    std::vector<QPointer<TfrmMessage>> notices;
    // The first notice alone gets a detail action, an empty lambda that does nothing; the other
    // four get an empty TPopupDetailAction. The first is also the one saved by itself.
    for (int i = 0; i < 5; ++i)
        notices.emplace_back(TfrmMessage::ShowPopup(folder, &data, kNoticeText, "成交回报", true, i == 0 ? [] {} : TPopupDetailAction()));
    Settle(TfrmMessage::kSlideMs + 150); // let every notice finish sliding in
    for (const auto& notice : notices)
        if (!notice) throw std::runtime_error("a notice closed before it could be drawn");
    snapshot.Save(*notices.front(), QStringLiteral("notice"));

    // The stack as it stands on the screen, each notice drawn over the ones shown before it.
    QRect bounds;
    // The union starts from a null rectangle, which adds nothing, so the result is the smallest
    // rectangle around all five notices in screen coordinates.
    for (const auto& notice : notices) bounds |= notice->geometry();
    const int scale = snapshot.Scale();
    // The image is sized in device pixels, but with the ratio set the painter works in logical
    // ones. With bounds of 300 by 200 at scale 2 the image is 600 by 400, and a notice 20 below
    // the top is drawn 40 pixels down.
    QImage stack(bounds.size() * scale, QImage::Format_ARGB32_Premultiplied);
    stack.setDevicePixelRatio(scale);
    stack.fill(QColor(58, 96, 138));
    {
        // The inner block ends the painter before the image is saved. Subtracting the top left of
        // the bounds moves screen positions to positions in the image.
        QPainter painter(&stack);
        for (const auto& notice : notices)
            painter.drawImage(notice->geometry().topLeft() - bounds.topLeft(), snapshot.Render(*notice));
    }
    snapshot.SaveImage(stack, QStringLiteral("notice-stack-of-five"));
    // The notices have no owner here, so they are deleted by hand before the data and the folder
    // go.
    for (const auto& notice : notices) delete notice.data();
}

void RenderWaitWindow(TSnapshot& snapshot)
{
    // The window is opened, found and closed through static calls, so there is no object to hold
    // here. Current is checked for null before the pointer is used.
    TfrmWait::ShowWait("正在加载模块[<BLUE>交易</C>],请稍候...", -1);
    TfrmWait* wait = TfrmWait::Current();
    if (!wait) throw std::runtime_error("the wait window did not open");
    Settle();
    snapshot.Save(*wait, QStringLiteral("wait-window"));
    TfrmWait::HideWait(true);
}

void RenderPanels(TSnapshot& snapshot)
{
    // The index is cast to TGradientDirection below, so the names have to stand in the order of
    // the enum's values or the captions would name the wrong direction.
    static const char* const kNames[10] = {"gdDiagonalUp",  "gdDiagonalDown",   "gdHorizontalEnd", "gdHorizontalCenter",
                                           "gdHorizontalBox", "gdVerticalEnd",  "gdVerticalCenter", "gdVerticalBox",
                                           "gdSquareBox",   "gdBigSquareBox"};
    TSheet sheet;
    for (int i = 0; i < 10; ++i) {
        auto* panel = new kit::TGxPanel;
        panel->setObjectName(QString::fromLatin1(kNames[i]));
        panel->SetVisualStyle(kit::TVisualStyle::vsGradient);
        panel->SetGradientColorStart(Rgb(255, 255, 255));
        panel->SetGradientColorStop(Rgb(96, 150, 214));
        panel->SetBorderColor(Rgb(77, 140, 196));
        panel->SetGradientDirection(static_cast<kit::TGradientDirection>(i));
        panel->setFixedSize(150, 84);
        // Five panels to a row: index 7, gdVerticalBox, lands in row 1, column 2.
        sheet.Add(panel, QString::fromLatin1(kNames[i]), i / 5, i % 5);
    }
    SaveSheet(snapshot, sheet, QStringLiteral("panels-gradient-directions"));

    TSheet borders;
    auto* container = new kit::TGxContainer;
    container->setObjectName(QStringLiteral("GxContainer1"));
    container->SetColor(Rgb(77, 140, 196));
    container->SetFrameWidth(6);
    auto* inner = new kit::TGxPanel(container);
    inner->SetFlated(true);
    inner->SetBorderSides({});
    inner->setGeometry(container->contentsRect());
    container->setFixedSize(150, 84);
    // The container is 150 by 84 and its frame 6 wide, so 138 by 72 is left for the panel inside.
    inner->setGeometry(6, 6, 138, 72);
    borders.Add(container, QStringLiteral("TGxContainer, frame 6"), 0, 0);

    auto* sides = new kit::TGxPanel;
    sides->SetFlated(true);
    sides->SetBorderSides(kit::TSides(kit::TSide::sdTop) | kit::TSide::sdBottom);
    sides->SetCaption(QStringLiteral("上下边框"));
    sides->setFixedSize(150, 84);
    borders.Add(sides, QStringLiteral("Flated, BorderSides top+bottom"), 0, 1);

    auto* round = new kit::TGxPanel;
    round->SetFlated(true);
    round->SetRoundStyle(kit::TRoundStyles(kit::TRoundStyle::rtTop) | kit::TRoundStyle::rtBottom);
    round->SetCaption(QStringLiteral("圆角"));
    round->setFixedSize(150, 84);
    borders.Add(round, QStringLiteral("Flated, RoundStyle top+bottom"), 0, 2);

    auto* classic = new kit::TGxPanel;
    classic->SetBevelInner(kit::TPanelBevel::bvLowered);
    classic->SetCaption(QStringLiteral("Classic"));
    classic->setFixedSize(150, 84);
    borders.Add(classic, QStringLiteral("vsClassic, raised + lowered"), 0, 3);
    SaveSheet(snapshot, borders, QStringLiteral("panels-borders"));
}

void RenderPictureButtons(TSnapshot& snapshot)
{
    // Drawn at the buttons' own size: the pictures are shown as they are, crisp at every scale.
    const QSize face(104, 30);
    // The strip is cut into three frames that are used as the up, hot and down pictures, in that
    // order. At scale 2 the same 104 by 30 face is asked for with scale 2.
    const QList<QImage> frames = CutStrip(ButtonStrip(face, snapshot.Scale()), 3);
    TSheet sheet;
    const char* const states[3] = {"up", "hot", "down"};
    std::array<kit::TGxPictureButton*, 3> buttons{};
    for (int i = 0; i < 3; ++i) {
        auto* button = new kit::TGxPictureButton;
        button->setObjectName(QStringLiteral("bt_%1").arg(QLatin1String(states[i])));
        // All three buttons get the same pictures and colours; they come to differ only through
        // the states set after the loop.
        button->SetPictures(frames[0], frames[1], frames[2]);
        button->SetCaption(QStringLiteral("确认 (&X)"));
        button->SetTextColor(Rgb(30, 60, 100));
        button->SetHotTextColor(Rgb(200, 90, 0));
        button->SetShowFocusRect(false);
        button->setFixedSize(104, 30);
        sheet.Add(button, QString::fromLatin1(states[i]), 0, i);
        buttons[size_t(i)] = button;
    }
    sheet.adjustSize();
    // No real pointer is over the sheet, so the middle button is sent an enter event directly.
    // sendEvent delivers it before returning, so the button has handled it by the time the sheet
    // is drawn.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(buttons[1], &enter);
    buttons[2]->setDown(true);
    SaveSheet(snapshot, sheet, QStringLiteral("picture-button-states"));
}

void RenderLamps(TSnapshot& snapshot)
{
    static const char* const kLights[4] = {"llNone", "llLocal", "llRemote", "llLocalRemote"};
    TSheet sheet;
    // Row 0 holds the linked lamps and row 1 the unlinked ones. The column is cast to TLsLight, so
    // kLights has to follow the enum's order; row 1, column 2 is captioned "llRemote, unlinked".
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 4; ++i) {
            auto* lamp = new kit::TRbLinkState;
            lamp->SetLinked(row == 0);
            lamp->SetLsLight(static_cast<kit::TLsLight>(i));
            lamp->setFixedSize(lamp->sizeHint());
            sheet.Add(lamp, QStringLiteral("%1%2").arg(QLatin1String(kLights[i]), row == 0 ? "" : ", unlinked"), row, i);
        }
    }
    SaveSheet(snapshot, sheet, QStringLiteral("lamps-four-lights"));
}

void RenderKeys(TSnapshot& snapshot)
{
    // A letter key uses dcnOne and a key with two signs uses dcnTwo.
    struct TKey {
        const char* lower;
        const char* upper;
        kit::TDrawCharNum mode;
    };
    const TKey keys[] = {{"q", "Q", kit::TDrawCharNum::dcnOne},
                         {"w", "W", kit::TDrawCharNum::dcnOne},
                         {"1", "!", kit::TDrawCharNum::dcnTwo},
                         {"2", "@", kit::TDrawCharNum::dcnTwo},
                         {"-", "_", kit::TDrawCharNum::dcnTwo}};
    const QSize cap(34, 34);
    // One strip serves all the keys on both sheets; SetNumGlyphs(4) has to agree with the number
    // of frames in it.
    const QImage glyph = KeyStrip(cap, snapshot.Scale());
    for (bool shift : {false, true}) {
        // A sheet owns its controls, so each Shift state builds a new sheet with new keys.
        TSheet sheet;
        int column = 0;
        for (const TKey& key : keys) {
            auto* image = new kit::TRbMoreImage;
            image->SetGlyph(glyph);
            image->SetNumGlyphs(4);
            image->SetLowerStr(QString::fromUtf8(key.lower));
            image->SetUpperStr(QString::fromUtf8(key.upper));
            image->SetDrawCharNum(key.mode);
            // True for the letter keys only, the ones with a single character on the cap.
            image->SetShiftIsUpper(key.mode == kit::TDrawCharNum::dcnOne);
            image->SetShiftState(shift ? kit::TKeyState::ksDown : kit::TKeyState::ksUp);
            image->SetTransparent(true);
            QFont font = image->font();
            font.setPixelSize(15);
            image->setFont(font);
            QFont tiny = font;
            tiny.setPixelSize(10);
            image->SetTinyFont(tiny);
            image->setFixedSize(cap);
            sheet.Add(image, QString(), 0, column++);
        }
        auto* disabled = new kit::TRbMoreImage;
        disabled->SetGlyph(glyph);
        disabled->SetNumGlyphs(4);
        disabled->SetLowerStr(QStringLiteral("z"));
        disabled->SetUpperStr(QStringLiteral("Z"));
        disabled->SetShiftIsUpper(true);
        disabled->SetShiftState(shift ? kit::TKeyState::ksDown : kit::TKeyState::ksUp);
        disabled->SetTransparent(true);
        disabled->setFixedSize(cap);
        disabled->setEnabled(false);
        // The column has reached 5 after the five keys above, so the disabled key stands sixth in
        // the row.
        sheet.Add(disabled, QString(), 0, column++);
        sheet.SetTitle(shift ? QStringLiteral("Shift down") : QStringLiteral("Shift up"));
        SaveSheet(snapshot, sheet, shift ? QStringLiteral("keys-shift-down") : QStringLiteral("keys-shift-up"));
    }
}

void RenderMarkupLabel(TSnapshot& snapshot)
{
    TSheet sheet;
    auto* label = new kit::TGxHTMLLabel;
    label->setObjectName(QStringLiteral("lblHint"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    label->setFont(font);
    // One caption mixes named colours, a colour given as a number, line breaks and three font
    // styles. Colours are closed with </C> and styles with </F>.
    label->SetCaption(QStringLiteral("[<GREEN>交易服务器</C>]连接已被断开!!<BR>加载模块[<BLUE>行情</C>]<RED>失败</C>!"
                                     "<BR><B>粗体</F> <I>斜体</F> <U>下划线</F> <$008000>数字颜色</C>"));
    label->AdjustBounds();
    sheet.Add(label, QString(), 0, 0);
    SaveSheet(snapshot, sheet, QStringLiteral("markup-label"));
}

void RenderOtherControls(TSnapshot& snapshot)
{
    TSheet sheet;
    auto* marquee = new kit::TGxMarquee;
    marquee->setFixedSize(300, 20); // a pass starts at the right edge the control has then
    marquee->SetCaption(QStringLiteral("今日铜期货主力合约收盘上涨 1.2%,成交量创本月新高"));
    // The text is moved by 280 direct steps instead of by waiting. Nothing in this function runs
    // the event loop, so it stays where the last step left it.
    for (int i = 0; i < 280; ++i) marquee->ScrollStep();
    sheet.Add(marquee, QStringLiteral("TGxMarquee"), 0, 0);

    // The sheet's layout places what it is given, so the edit sits in a plain holder where its own
    // position is kept: 80 from the left and, being 200 wide, 20 short of the right edge.
    auto* holder = new QWidget;
    holder->setFixedSize(300, 26);
    auto* edit = new kit::TGxButtonEdit(holder);
    edit->SetCaption(QStringLiteral("合约代码"));
    edit->setText(QStringLiteral("CU2412"));
    edit->SetFrameColor(Rgb(77, 140, 196));
    edit->setGeometry(80, 2, 200, 22);
    sheet.Add(holder, QStringLiteral("TGxButtonEdit"), 1, 0);

    auto* animator = new kit::TGxAnimator;
    // The second argument is the frame width in the strip's own pixels: at scale 2 it is 48, for a
    // control that stays 24 wide.
    animator->SetStrip(SpinnerStrip(24, snapshot.Scale()), 24 * snapshot.Scale());
    animator->SetFrameIndex(2);
    animator->setFixedSize(24, 24);
    sheet.Add(animator, QStringLiteral("TGxAnimator"), 2, 0);

    auto* caption = new QWidget;
    caption->setFixedSize(300, 26);
    auto* move = new kit::TGxMovePanel(caption);
    move->SetCaption(QStringLiteral("  交易终端"));
    move->SetVisualStyle(kit::TVisualStyle::vsGradient);
    move->SetGradientColorStart(Rgb(77, 140, 196));
    move->SetGradientColorStop(Rgb(46, 102, 160));
    move->SetGradientDirection(kit::TGradientDirection::gdHorizontalEnd);
    sheet.Add(caption, QStringLiteral("TGxMovePanel"), 3, 0);
    SaveSheet(snapshot, sheet, QStringLiteral("controls"));
}

} // namespace

// Nothing is caught between the calls, so the first exception skips the remaining groups; the
// files saved before it stay on disk.
void RenderStandardPictures(TSnapshot& snapshot)
{
    RenderDialogs(snapshot);
    RenderNotices(snapshot);
    RenderWaitWindow(snapshot);
    RenderPanels(snapshot);
    RenderPictureButtons(snapshot);
    RenderLamps(snapshot);
    RenderKeys(snapshot);
    RenderMarkupLabel(snapshot);
    RenderOtherControls(snapshot);
    RenderMainWindows(snapshot);
    RenderLockWindows(snapshot);
}

} // namespace tradeshell::gallery
