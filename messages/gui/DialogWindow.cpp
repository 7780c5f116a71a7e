/*
 * Builds a frameless modal box from nested frames and fixed-position controls and fits it to its
 * text when it is shown. The show event measures the message by drawing it off screen, enlarges
 * the form if the text needs it, and only then centres it. A message that fits is shown as a ready
 * picture; one too tall for the screen is painted by the event filter as it scrolls. Clicks,
 * Enter, Escape and closing all end in SetModalResult, which stores the result and stops the
 * nested event loop that ShowModal waits in.
 */
#include "DialogWindow.h"

#include "DialogIcons.h"
#include "DialogMessage.h"
#include "PendingMessages.h"
#include "kit/Colors.h"
#include "kit/Fonts.h"
#include "kit/Gradient.h"
#include "kit/MarkupPainter.h"
#include "kit/Panels.h"
#include "messages/Markup.h"
#include "startup/SysLog.h"

#include <QClipboard>
#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <exception>
#include <limits>

namespace tradeshell {

namespace {

constexpr uint32_t kFrameColor = kit::Rgb(77, 140, 196);
constexpr uint32_t kTitleColor = kit::Rgb(253, 97, 85);
// Panel1 lies inside two frames of 2 pixels; the form's coordinates below are turned into its own.
constexpr int kFrameInset = 4;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kButtonBottomGap = 14; // below the buttons, which keep to the form's bottom edge
constexpr int kOkLeft = 236;
constexpr int kCancelLeft = 326;
constexpr int kGrowMargin = 6;       // added when the form grows to its text
constexpr int kMessageBelowTop = 50; // the form height less img_Msg's height once grown
constexpr int kGrownTopOffset = 10;
constexpr int kMessageTop = 29;   // img_Msg's top on the form
constexpr int kMessageWidth = 329;
constexpr int kScrollingGap = 4;  // between the scrolling message and the buttons
constexpr char kModalResult[] = "ModalResult";

const QString kOkCaption = QStringLiteral("确认 (&X)");
const QString kCancelCaption = QStringLiteral("取消 Esc");

// Turns form coordinates into Panel1's: the icon at 24, 40 on the form lies at 20, 36 on the
// panel. The size stays as it is.
QRect OnPanel(int left, int top, int width, int height)
{
    return QRect(left - kFrameInset, top - kFrameInset, width, height);
}

kit::TGxContainer* MakeContainer(QWidget* parent, const char* name, uint32_t color)
{
    auto* container = new kit::TGxContainer(parent);
    container->setObjectName(QString::fromLatin1(name));
    // Two nested containers of this frame width make up kFrameInset, 2 + 2 = 4; a change here must
    // be matched there, or the controls shift against the form.
    container->SetFrameWidth(2);
    container->SetColor(color);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return container;
}

kit::TGxPanel* MakePanel1(kit::TGxContainer* parent)
{
    auto* panel = new kit::TGxPanel(parent);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->SetBevelOuter(kit::TPanelBevel::bvNone);
    panel->SetFlated(true);
    panel->SetColor(kit::kColorWhite);
    parent->layout()->addWidget(panel);
    return panel;
}

kit::TGxPanel* MakeTitlePanel(QWidget* parent)
{
    auto* title = new kit::TGxPanel(parent);
    title->setObjectName(QStringLiteral("pnlTitle"));
    title->SetVisualStyle(kit::TVisualStyle::vsGradient);
    title->SetBorderSides(kit::TSides(kit::TSide::sdBottom));
    title->setGeometry(OnPanel(kFrameInset, kFrameInset, Tfrm_Dialog::kClientWidth - 2 * kFrameInset, 22));
    return title;
}

QLabel* MakeTitle(QWidget* parent)
{
    auto* title = new QLabel(QStringLiteral("      提示信息"), parent);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    kit::SetFontColor(*title, kit::ToQColor(kTitleColor));
    title->setGeometry(parent->rect());
    return title;
}

QLabel* MakePicture(QWidget* parent, const QString& name, const QRect& bounds)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(name);
    picture->setGeometry(bounds);
    // A picture larger than the label is cut at the right and bottom; img_Msg relies on this, as
    // its picture is 700 high.
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return picture;
}

// The hidden labels are the store from which SetKind takes its pixmaps. The array's 5 has to keep
// up with kDialogKindCount, since the loop indexes up to that count.
std::array<QLabel*, 5> MakeKindImages(QWidget* parent, qreal ratio)
{
    std::array<QLabel*, 5> images{};
    for (int kind = 0; kind < kDialogKindCount; ++kind) {
        images[size_t(kind)] = MakePicture(parent, QStringLiteral("img_%1").arg(kind),
                                           OnPanel(24, 40, kDialogIconSize, kDialogIconSize));
        images[size_t(kind)]->setPixmap(DrawDialogIcon(kind, ratio));
        images[size_t(kind)]->hide();
    }
    return images;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left, int32_t result)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter is the form's: it presses the default button whichever button has the focus.
    button->setAutoDefault(false);
    button->setGeometry(OnPanel(left, Tfrm_Dialog::kClientHeight - kButtonBottomGap - kButtonHeight, kButtonWidth,
                                kButtonHeight));
    Tfrm_Dialog::SetButtonResult(*button, result);
    return button;
}

// The message area: img_Msg in a frameless view that scrolls once the form has grown to the
// screen's work area.
QScrollArea* MakeMessageScroller(QWidget* parent, QLabel* message)
{
    auto* scroller = new QScrollArea(parent);
    scroller->setObjectName(QStringLiteral("scr_Msg"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setGeometry(OnPanel(80, kMessageTop, message->width(), message->height()));
    scroller->setWidget(message);
    // Panel1's colour shows around the picture, as it did without the view.
    scroller->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which turns this property on for the widget it receives.
    message->setAutoFillBackground(false);
    // Below the buttons, which keep to the bottom edge when the message reaches them.
    scroller->lower();
    return scroller;
}

QFont FormFont()
{
    kit::InstallFontSubstitutions();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(kit::PointsToPixels(9));
    return font;
}

} // namespace

// The initialisers build the tree from the outside in. Members are initialised in the order the
// header declares them, so moving a declaration there could hand a factory a parent that does not
// exist yet.
Tfrm_Dialog::Tfrm_Dialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      GxContainer2(MakeContainer(this, "GxContainer2", kFrameColor)),
      GxContainer1(MakeContainer(GxContainer2, "GxContainer1", kit::kColorWhite)),
      Panel1(MakePanel1(GxContainer1)),
      pnlTitle(MakeTitlePanel(Panel1)),
      lblTitle(MakeTitle(pnlTitle)),
      img_Icon(MakePicture(Panel1, QStringLiteral("img_Icon"), OnPanel(24, 40, kDialogIconSize, kDialogIconSize))),
      img_Kinds(MakeKindImages(Panel1, devicePixelRatioF())),
      img_Msg(MakePicture(Panel1, QStringLiteral("img_Msg"), QRect(0, 0, kMessageWidth, 81))),
      bt_OK(MakeButton(Panel1, "bt_OK", kOkCaption, kOkLeft, mrOk)),
      bt_No(MakeButton(Panel1, "bt_No", kOkCaption, kOkLeft, mrNo)),
      bt_Cancel(MakeButton(Panel1, "bt_Cancel", kCancelCaption, kCancelLeft, mrCancel)),
      m_cancelButton(bt_Cancel),
      m_messageScroller(MakeMessageScroller(Panel1, img_Msg))
{
    GxContainer2->layout()->addWidget(GxContainer1);
    img_Msg->installEventFilter(this);
    setObjectName(QStringLiteral("frm_Dialog"));
    setWindowTitle(QStringLiteral("系统提示"));
    setFont(FormFont());
    bt_OK->setDefault(true);
    bt_No->hide();
    // The result is read at the click, not captured here, so what ArrangeButtons sets later
    // counts.
    connect(bt_OK, &QPushButton::clicked, this, [this] { SetModalResult(ButtonResult(*bt_OK)); });
    connect(bt_No, &QPushButton::clicked, this, [this] { SetModalResult(ButtonResult(*bt_No)); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { SetModalResult(ButtonResult(*bt_Cancel)); });
    resize(kClientWidth, kClientHeight);
    // Qt holds back the resize event of a hidden window until it is shown, so the first layout is
    // done directly.
    LayOut();
}

Tfrm_Dialog::~Tfrm_Dialog()
{
    if (m_modalLoop) m_modalLoop->exit();
}

void Tfrm_Dialog::SetKind(int32_t kind)
{
    m_kind = kind;
    bt_Cancel->setVisible(kind == dkQuestion);
    // isHidden() reports the button's own setting and so works before the box is shown, when
    // isVisible() would still be false for both buttons.
    m_cancelButton = bt_Cancel->isHidden() ? bt_OK : bt_Cancel;
    if (kind >= 0 && kind < kDialogKindCount)
        img_Icon->setPixmap(img_Kinds[size_t(kind)]->pixmap());
    else
        img_Icon->clear();
}

void Tfrm_Dialog::ArrangeButtons(int32_t buttonSet)
{
    switch (buttonSet) {
    case 3: {
        // The pitch is 326 - 236 = 90, which puts the buttons at 146, 236 and 326 on the form.
        // Both moves start from the current positions, so this case expects the buttons where the
        // constructor put them.
        const int pitch = bt_Cancel->x() - bt_OK->x();
        bt_No->move(bt_OK->pos());
        bt_OK->move(bt_OK->x() - pitch, bt_OK->y());
        bt_OK->setText(QStringLiteral("是"));
        SetButtonResult(*bt_OK, mrYes);
        bt_No->setText(QStringLiteral("否"));
        SetButtonResult(*bt_No, mrNo);
        bt_No->show();
        bt_Cancel->setText(QStringLiteral("取消"));
        SetButtonResult(*bt_Cancel, mrCancel);
        break;
    }
    case 4:
        bt_OK->setText(QStringLiteral("是"));
        SetButtonResult(*bt_OK, mrYes);
        // "否" keeps the Cancel result, the same as Esc.
        bt_Cancel->setText(QStringLiteral("否"));
        break;
    default:
        bt_OK->setText(kOkCaption);
        SetButtonResult(*bt_OK, mrOk);
        bt_Cancel->setText(kCancelCaption);
        SetButtonResult(*bt_Cancel, mrCancel);
        break;
    }
}

void Tfrm_Dialog::SetButtonResult(QPushButton& button, int32_t result) { button.setProperty(kModalResult, result); }

// toInt() gives 0 for a button that was never given a result, and SetModalResult ignores 0, so
// such a button leaves the box open.
int32_t Tfrm_Dialog::ButtonResult(const QPushButton& button) { return button.property(kModalResult).toInt(); }

QPushButton* Tfrm_Dialog::DefaultButton() const { return bt_OK; }

int32_t Tfrm_Dialog::ShowModal()
{
    // Cleared before show(), because a press during the pending messages is stored here and must
    // not be wiped out afterwards.
    m_modalResult = 0;
    // Set while the window is hidden, as Qt applies a change of modality only at the next show.
    setWindowModality(Qt::ApplicationModal);
    show();
    ProcessPendingMessages();
    raise();
    activateWindow();
    // A button may already have been pressed while the pending messages ran.
    if (m_modalResult == 0) {
        QEventLoop loop;
        // Set only while the loop runs: SetModalResult uses it to stop the loop, and done() to
        // tell a ShowModal box from one merely shown.
        m_modalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        m_modalLoop = nullptr;
    }
    hide();
    return m_modalResult;
}

void Tfrm_Dialog::SetModalResult(int32_t result)
{
    if (result == 0) return;
    m_modalResult = result;
    if (m_modalLoop) m_modalLoop->exit();
}

// QDialog::Rejected is 0, which SetModalResult would ignore, so it has to become mrCancel first.
// While the loop runs, the base class is left out and ShowModal hides the box itself.
void Tfrm_Dialog::done(int result)
{
    // Closing the window (QDialog's reject) is a Cancel, as on the platform.
    SetModalResult(result == QDialog::Rejected ? mrCancel : result);
    // Shown without ShowModal, the box just closes.
    if (!m_modalLoop) QDialog::done(result);
}

std::string Tfrm_Dialog::ClipboardText() const
{
    const std::string frame(30, '=');
    return frame + "\r\n" + StripMarkup(m_text) + "\r\n" + frame;
}

void Tfrm_Dialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    PrepareMessage();
    CentreOnScreen();
}

void Tfrm_Dialog::DrawMessage(QPainter& surface, const QRect& area, int& lineCount)
{
    kit::DrawDialogMarkup(surface, m_text, area, lineCount);
}

void Tfrm_Dialog::PrepareMessage()
{
    m_lineCount = 1;
    m_scrolls = false;
    const QColor ground = kit::ResolveColor(Panel1->Color());
    const TMessageDrawer draw = [this](QPainter& surface, const QRect& area, int& lineCount) {
        DrawMessage(surface, area, lineCount);
    };
    try {
        const TDialogMessage message = DrawDialogMessage(kMessageWidth, devicePixelRatioF(), ground, draw);
        m_lineCount = message.lineCount;
        const int contentHeight = message.ContentHeight();
        const int areaHeight = m_messageScroller->height();
        if (contentHeight > areaHeight) {
            // The form grows to its text up to the screen's work area; beyond it the message scrolls.
            const int wanted = contentHeight + height() - areaHeight + kGrowMargin;
            // Five lines of height 20 need 5 * 24 = 120, so in the initial form wanted is 120 +
            // 162 - 81 + 6 = 207. The form never shrinks here, even where the work area is lower
            // than it.
            const int formHeight = std::max(height(), std::min(wanted, AvailableHeight()));
            resize(width(), formHeight);
            LayOut();
            m_topOffset = kGrownTopOffset;
            m_scrolls = wanted > formHeight;
            if (m_scrolls) {
                ShowScrollingMessage(formHeight, ground, draw);
                return;
            }
            // For a form of 207 the area becomes 157. It reaches down to 186, behind the buttons
            // that start at 167, but text of 120 ends at 29 + 10 + 120 = 159.
            m_messageScroller->resize(kMessageWidth, formHeight - kMessageBelowTop);
            img_Msg->resize(kMessageWidth, formHeight - kMessageBelowTop);
        } else {
            m_topOffset = (areaHeight - contentHeight) / 2;
        }
        // A second image takes the drawing shifted down by the offset; filling it first gives the
        // strip above the text the panel's colour.
        QImage picture(message.surface.size(), message.surface.format());
        picture.setDevicePixelRatio(message.surface.devicePixelRatio());
        picture.fill(ground);
        {
            QPainter painter(&picture);
            painter.drawImage(QPoint(0, m_topOffset), message.surface);
        }
        img_Msg->setPixmap(QPixmap::fromImage(picture));
    } catch (const std::exception& error) {
        if (m_log) m_log->Error(std::string("对话框显示失败,原因:") + error.what());
    }
}

void Tfrm_Dialog::ShowScrollingMessage(int formHeight, const QColor& ground, const TMessageDrawer& draw)
{
    // The view ends above the buttons, and the text wraps beside its scroll bar: counted again at
    // that width, the lines give the height of the whole message.
    const int buttonTop = formHeight - kButtonBottomGap - kButtonHeight;
    // For a form of 1040 the buttons start at 1000, and the view gets 1000 - 29 - 4 = 967.
    m_messageScroller->resize(kMessageWidth, buttonTop - kMessageTop - kScrollingGap);
    const int textWidth =
        std::max(1, kMessageWidth - m_messageScroller->verticalScrollBar()->sizeHint().width());
    const TDialogMessage narrower = DrawDialogMessage(textWidth, devicePixelRatioF(), ground, draw);
    m_lineCount = narrower.lineCount;
    img_Msg->clear();
    // The label's height sets the scroll range, so the top offset is included; Qt's widget limit
    // caps it.
    img_Msg->resize(textWidth, std::min(m_topOffset + narrower.ContentHeight(), QWIDGETSIZE_MAX));
}

// Draws the message afresh for each paint event, clipped to the exposed part, so no picture as
// high as the whole text is needed.
void Tfrm_Dialog::PaintScrollingMessage(const QRect& exposed)
{
    QPainter painter(img_Msg);
    painter.fillRect(exposed, kit::ResolveColor(Panel1->Color()));
    // Set before translate, since the exposed rectangle is in the label's own coordinates.
    painter.setClipRect(exposed);
    StartDialogMessage(painter);
    painter.translate(0, m_topOffset);
    int lineCount = 1;
    try {
        // The width is the one ShowScrollingMessage counted with, so the lines break alike. The
        // count goes to a local variable and m_lineCount stays as measured.
        DrawMessage(painter, QRect(0, 0, img_Msg->width(), img_Msg->height()), lineCount);
    } catch (const std::exception&) {
        // Logged when the message was first drawn.
    }
}

bool Tfrm_Dialog::eventFilter(QObject* watched, QEvent* event)
{
    if (m_scrolls && watched == img_Msg && event->type() == QEvent::Paint) {
        PaintScrollingMessage(static_cast<QPaintEvent*>(event)->rect());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

int Tfrm_Dialog::AvailableHeight() const
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Without a screen there is no limit, and the form grows without scrolling.
    return screen ? screen->availableGeometry().height() : std::numeric_limits<int>::max();
}

void Tfrm_Dialog::LayOut()
{
    GxContainer2->setGeometry(rect());
    // The buttons keep to the bottom edge.
    const int buttonTop = height() - kButtonBottomGap - kButtonHeight - kFrameInset;
    // At height 162 the top is 118 on Panel1, 122 on the form. x is kept, so the places from
    // ArrangeButtons survive each resize.
    for (QPushButton* button : {bt_OK, bt_No, bt_Cancel}) button->move(button->x(), buttonTop);
}

void Tfrm_Dialog::CentreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect bounds = geometry();
    bounds.moveCenter(screen->geometry().center());
    // A form as tall as the work area lies inside it.
    const QRect available = screen->availableGeometry();
    // On a screen of 1080 with 40 taken at the bottom, a form of 1040 is centred at 20 and moves
    // up to 0. The top is checked last, so a form too tall for the area keeps its title in sight.
    if (bounds.bottom() > available.bottom()) bounds.moveBottom(available.bottom());
    if (bounds.top() < available.top()) bounds.moveTop(available.top());
    move(bounds.topLeft());
}

void Tfrm_Dialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayOut();
}

void Tfrm_Dialog::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries the keypad modifier, which would otherwise fail the
    // comparisons below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_C && modifiers == Qt::ControlModifier) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(ClipboardText()));
        return;
    }
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: DefaultButton()->click(); return;
        // Handled here and not by QDialog, whose reject would give mrCancel even when bt_OK stands
        // in as the cancel button.
        case Qt::Key_Escape: CancelButton()->click(); return;
        default: break;
        }
    }
    QDialog::keyPressEvent(event);
}

void Tfrm_Dialog::mousePressEvent(QMouseEvent* event)
{
    // Only presses that no control took arrive here: the background, the title, the icon and the
    // message move the window.
    if (event->button() == Qt::LeftButton) {
        kit::StartWindowDrag(*this);
        return;
    }
    QDialog::mousePressEvent(event);
}

} // namespace tradeshell
