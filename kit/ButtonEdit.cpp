/*
 * Keeps a line edit, the button inside it and a caption label beside it in step. PlaceButton() and
 * PlaceCaption() work out the positions from the edit's current geometry, and they run after
 * setter calls as well as from event() and resizeEvent(). The label is owned by the edit's parent,
 * which may destroy it before the edit, so m_captionLabel is a QPointer and is tested before use.
 */
#include "kit/ButtonEdit.h"

#include "kit/Gradient.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace tradeshell::kit {

namespace {
constexpr int kCaptionGap = 3;
}

TGxButtonEdit::TGxButtonEdit(QWidget* parent) : QLineEdit(parent), m_button(new QToolButton(this))
{
    setFrame(false);
    m_button->setObjectName(QStringLiteral("bt_Button"));
    m_button->setText(QStringLiteral("..."));
    m_button->setAutoRaise(true);
    m_button->setFocusPolicy(Qt::NoFocus);
    // A child widget without a cursor of its own shows its parent's, here the text beam of the
    // edit.
    m_button->setCursor(Qt::ArrowCursor);
    connect(m_button, &QToolButton::clicked, this, &TGxButtonEdit::ButtonClick);
    AttachCaptionLabel();
    PlaceButton();
}

TGxButtonEdit::~TGxButtonEdit() { DropCaptionLabel(); }

// The label stops reporting to the edit before it goes, so that the edit never looks at a label
// that is being destroyed.
void TGxButtonEdit::DropCaptionLabel()
{
    if (!m_captionLabel) return;
    m_captionLabel->removeEventFilter(this);
    // Deleting the label also clears the QPointer, so a later AttachCaptionLabel() makes a new
    // one.
    delete m_captionLabel;
}

void TGxButtonEdit::SetCaption(const QString& caption)
{
    m_caption = caption;
    PlaceCaption();
}

void TGxButtonEdit::SetShowCaption(bool show)
{
    m_showCaption = show;
    PlaceCaption();
}

void TGxButtonEdit::SetFrameColor(uint32_t color)
{
    // The value is stored unresolved; paintEvent() resolves it, so a system colour follows the
    // application palette of the moment.
    m_frameColor = color;
    update();
}

void TGxButtonEdit::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    QPalette colors = palette();
    colors.setBrush(QPalette::Base, transparent ? QBrush(Qt::transparent) : QApplication::palette().base());
    setPalette(colors);
}

// isHidden() tells whether the button itself was hidden; isVisible() would also be false while the
// edit's window is not shown.
bool TGxButtonEdit::ButtonVisible() const { return !m_button->isHidden(); }

void TGxButtonEdit::SetButtonVisible(bool visible)
{
    m_button->setVisible(visible);
    PlaceButton();
}

// The label is the edit's sibling, so that it can sit outside the edit.
void TGxButtonEdit::AttachCaptionLabel()
{
    QWidget* parent = parentWidget();
    if (!parent) {
        DropCaptionLabel();
        return;
    }
    if (!m_captionLabel) {
        m_captionLabel = new QLabel(parent);
        m_captionLabel->setObjectName(QStringLiteral("lb_Caption"));
        m_captionLabel->installEventFilter(this);
    } else {
        m_captionLabel->setParent(parent);
    }
    PlaceCaption();
}

void TGxButtonEdit::PlaceCaption()
{
    if (!m_captionLabel) return;
    m_captionLabel->setText(m_caption);
    // The size has to be settled before move(), which uses the label's width and height.
    m_captionLabel->adjustSize();
    m_captionLabel->move(x() - kCaptionGap - m_captionLabel->width(), y() + (height() - m_captionLabel->height()) / 2);
    m_captionLabel->setVisible(m_showCaption && !m_caption.isEmpty() && !isHidden());
}

void TGxButtonEdit::PlaceButton()
{
    // An edit 100 wide and 22 high gets a 20-pixel button at x 79, y 1, which leaves the outermost
    // pixels to the frame. The right text margin is then 21, so the text ends where the button
    // begins.
    const int side = std::max(0, height() - 2);
    m_button->setGeometry(width() - 1 - side, 1, side, side);
    setTextMargins(2, 0, ButtonVisible() ? side + 1 : 2, 0);
}

bool TGxButtonEdit::event(QEvent* event)
{
    const bool result = QLineEdit::event(event);
    switch (event->type()) {
    // The constructor has to call AttachCaptionLabel() itself, because this override is not yet in
    // effect while QLineEdit's constructor sets the first parent.
    case QEvent::ParentChange: AttachCaptionLabel(); break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide: PlaceCaption(); break;
    default: break;
    }
    return result;
}

bool TGxButtonEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: a label that its parent is destroying still sends events, and is no QLabel
    // any more by then.
    if (event->type() == QEvent::FontChange && watched == m_captionLabel) PlaceCaption();
    return QLineEdit::eventFilter(watched, event);
}

void TGxButtonEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    PlaceButton();
    PlaceCaption();
}

void TGxButtonEdit::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so the frame lines end up on top of its background.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    const QColor frame = ResolveColor(m_frameColor);
    // The no-colour and default values resolve to an invalid colour and give no frame.
    if (!frame.isValid()) return;
    const QRect area = rect();
    painter.fillRect(area.left(), area.top(), area.width(), 1, frame);
    painter.fillRect(area.left(), area.bottom(), area.width(), 1, frame);
    painter.fillRect(area.left(), area.top(), 1, area.height(), frame);
    painter.fillRect(area.right(), area.top(), 1, area.height(), frame);
}

} // namespace tradeshell::kit
