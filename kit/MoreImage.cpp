/*
 * Paints a soft-keyboard key from one image holding several frames and from two texts. The setters
 * store properties and request a repaint, the Shift and Caps Lock ones only if the visible text
 * changes. ShowsUpper decides which text is current, FrameIndex which frame fits the enabled,
 * pressed and hover states, and paintEvent combines the two. The mouse handlers keep the hover and
 * pressed flags and raise Clicked.
 */
#include "kit/MoreImage.h"

#include "kit/Gradient.h"
#include "kit/PictureButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace tradeshell::kit {

// The small font starts as a copy of the widget's font, so later changes to the widget's font do
// not reach it.
TRbMoreImage::TRbMoreImage(QWidget* parent) : QWidget(parent), m_tinyFont(font())
{
    m_tinyFont.setPixelSize(9);
}

void TRbMoreImage::SetGlyph(const QImage& glyph)
{
    m_glyph = glyph.isNull() ? QPixmap() : QPixmap::fromImage(glyph);
    update();
}

void TRbMoreImage::SetNumGlyphs(int count)
{
    // Held to at least 1 because paintEvent divides the image width by it.
    m_numGlyphs = count > 0 ? count : 1;
    update();
}

void TRbMoreImage::SetStretch(bool stretch)
{
    m_stretch = stretch;
    update();
}

void TRbMoreImage::SetLimitWidth(int width)
{
    m_limitWidth = width;
    update();
}

void TRbMoreImage::SetTinyFont(const QFont& font)
{
    m_tinyFont = font;
    update();
}

void TRbMoreImage::SetTinyTextColor(uint32_t color)
{
    m_tinyTextColor = color;
    update();
}

void TRbMoreImage::SetLowerStr(const QString& text)
{
    m_lower = text;
    update();
}

void TRbMoreImage::SetUpperStr(const QString& text)
{
    m_upper = text;
    update();
}

void TRbMoreImage::ChangeState(TKeyState& state, TKeyState value)
{
    // state refers to one of the key fields that CurrentText reads, so the text has to be taken
    // before the assignment. Caps Lock on a key with ShiftIsUpper set, for example, changes the
    // field without a repaint.
    const QString before = CurrentText();
    state = value;
    if (CurrentText() != before) update();
}

void TRbMoreImage::SetShiftState(TKeyState state) { ChangeState(m_shift, state); }

void TRbMoreImage::SetCapsLockState(TKeyState state) { ChangeState(m_capsLock, state); }

void TRbMoreImage::SetShiftIsUpper(bool shiftIsUpper)
{
    m_shiftIsUpper = shiftIsUpper;
    update();
}

void TRbMoreImage::SetDrawCharNum(TDrawCharNum mode)
{
    m_drawCharNum = mode;
    update();
}

void TRbMoreImage::SetDown(bool down)
{
    if (down == m_down) return;
    m_down = down;
    update();
}

void TRbMoreImage::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    update();
}

bool TRbMoreImage::ShowsUpper() const
{
    // Shift and Caps Lock do not cancel each other: with both down the upper text shows.
    return m_shift == TKeyState::ksDown || (!m_shiftIsUpper && m_capsLock == TKeyState::ksDown);
}

QString TRbMoreImage::CurrentText() const { return ShowsUpper() ? m_upper : m_lower; }

QString TRbMoreImage::OtherText() const { return ShowsUpper() ? m_lower : m_upper; }

int TRbMoreImage::FrameIndex() const
{
    // Disabled outranks pressed, and pressed outranks hover. A state whose frame is missing falls
    // through: with two frames a pressed key under the pointer shows frame 1, and a disabled one
    // shows frame 0.
    if (!isEnabled()) return m_numGlyphs >= 4 ? 3 : 0;
    if ((m_down || m_pressed) && m_numGlyphs >= 3) return 2;
    if (m_hot && m_numGlyphs >= 2) return 1;
    return 0;
}

void TRbMoreImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_transparent) painter.fillRect(rect(), palette().color(QPalette::Window));
    if (!m_glyph.isNull()) {
        // Integer division: an image 100 wide with 3 frames gives frames of 33 starting at 0, 33
        // and 66, and the last column is not used.
        const int frameWidth = m_glyph.width() / m_numGlyphs;
        const QRect frame(FrameIndex() * frameWidth, 0, frameWidth, m_glyph.height());
        if (m_stretch)
            DrawNineSlice(painter, rect(), m_glyph, frame, m_limitWidth);
        else
            painter.drawPixmap(QPoint(0, 0), m_glyph, frame);
    }

    const QColor textColor = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    constexpr int flags = Qt::AlignCenter | Qt::TextSingleLine;
    painter.setFont(font());
    painter.setPen(textColor);
    if (m_drawCharNum == TDrawCharNum::dcnOne) {
        painter.drawText(rect(), flags, CurrentText());
        return;
    }
    // The main text takes the left three fifths, the small one the top of the rest: side by side,
    // they cannot overlap.
    const int split = width() * 3 / 5;
    // On a key 50 wide the main text gets x from 0 to 29 and the small text the remaining 20
    // pixels, in the upper half only.
    painter.drawText(QRect(0, 0, split, height()), flags, CurrentText());
    const QColor tinyColor = ResolveColor(m_tinyTextColor);
    painter.setFont(m_tinyFont);
    // A tiny colour that resolves to none falls back to the main text's colour, including its
    // disabled shade.
    painter.setPen(tinyColor.isValid() ? tinyColor : textColor);
    painter.drawText(QRect(split, 0, width() - split, height() / 2), flags, OtherText());
}

void TRbMoreImage::enterEvent(QEnterEvent* event)
{
    m_hot = true;
    update();
    QWidget::enterEvent(event);
}

void TRbMoreImage::leaveEvent(QEvent* event)
{
    m_hot = false;
    update();
    QWidget::leaveEvent(event);
}

void TRbMoreImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void TRbMoreImage::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts only after a left press on this key; others go to the base class.
    if (event->button() != Qt::LeftButton || !m_pressed) return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    update();
    // The signal comes last, when the pressed flag is already cleared, so a handler finds the key
    // released. Letting go outside the key cancels the click.
    if (rect().contains(event->position().toPoint())) emit Clicked();
}

} // namespace tradeshell::kit
