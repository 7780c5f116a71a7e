/*
 * Draws a button from up to three pixmaps and adds radio behaviour on top of QAbstractButton.
 * Images pass through the colour key once, on their way to pixmaps, so paintEvent just picks a
 * stored one, draws it plain or nine-sliced and puts the caption and focus rectangle over it. The
 * checked state stays in the base class, whose toggled signal drives the release of the group's
 * other buttons. Set the transparent colour before the pictures, since stored pixmaps are not
 * keyed again.
 */
#include "kit/PictureButton.h"

#include "kit/Colors.h"
#include "kit/Gradient.h"
#include "text/ColorNames.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

#include <algorithm>

namespace tradeshell::kit {

QImage MakeColorTransparent(const QImage& image, uint32_t color)
{
    if (image.isNull()) return image;
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off on both sides, so a pixel matches whatever its opacity. Colour 0x0000FF
    // (red in 0x00BBGGRR) gives the key 0xFF0000.
    const QRgb key = ToQColor(color).rgb() & RGB_MASK;
    for (int y = 0; y < result.height(); ++y) {
        // The cast relies on ARGB32 holding one QRgb per pixel. scanLine detaches the data, so the
        // caller's image keeps its pixels.
        QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if ((line[x] & RGB_MASK) == key) line[x] = 0;
    }
    return result;
}

void DrawNineSlice(QPainter& painter, const QRect& target, const QPixmap& source, const QRect& sourceRect, int corner)
{
    if (source.isNull() || target.isEmpty()) return;
    const QRect from = sourceRect.isNull() ? source.rect() : sourceRect;
    // Half of each side is the limit, so opposite corners cannot overlap: corner 8 on a 20x10
    // target with a 30x30 source becomes min(8, 10, 5, 15, 15) = 5.
    corner = std::min({corner, target.width() / 2, target.height() / 2, from.width() / 2, from.height() / 2});
    if (corner <= 0) {
        painter.drawPixmap(target, source, from);
        return;
    }
    // The target's margins are logical pixels, the source's are pixels of the picture, which has
    // devicePixelRatio of them per logical pixel.
    const int sourceCorner = std::max(1, int(corner * source.devicePixelRatio() + 0.5));
    const QMargins targetMargins(corner, corner, corner, corner);
    const QMargins sourceMargins(sourceCorner, sourceCorner, sourceCorner, sourceCorner);
    qDrawBorderPixmap(&painter, target, targetMargins, source, from, sourceMargins);
}

TGxPictureButton::TGxPictureButton(QWidget* parent)
    : QAbstractButton(parent), m_hotTextColor(kColorNone), m_transparentColor(kColorNone)
{
    // The buttons being released emit toggled(false), which this handler ignores, so a release
    // does not bounce back.
    connect(this, &QAbstractButton::toggled, this, [this](bool down) {
        if (down) ReleaseGroup();
    });
}

uint32_t TGxPictureButton::TextColor() const { return FromQColor(palette().color(QPalette::ButtonText)); }

void TGxPictureButton::SetTextColor(uint32_t color)
{
    const QColor resolved = ResolveColor(color);
    if (!resolved.isValid()) return;
    // The Disabled group is left alone, so a disabled button keeps its own caption colour.
    QPalette colors = palette();
    colors.setColor(QPalette::Active, QPalette::ButtonText, resolved);
    colors.setColor(QPalette::Inactive, QPalette::ButtonText, resolved);
    setPalette(colors);
}

void TGxPictureButton::SetHotTextColor(uint32_t color)
{
    m_hotTextColor = color;
    update();
}

void TGxPictureButton::SetHotBold(bool bold)
{
    m_hotBold = bold;
    update();
}

void TGxPictureButton::SetSliceCorner(int corner)
{
    m_sliceCorner = corner;
    update();
}

void TGxPictureButton::SetGroupIndex(int index)
{
    // Stored first because ReleaseGroup reads it. A down button that joins another group puts that
    // group's down button up; index 0 makes the button uncheckable, which also clears its checked
    // state.
    m_groupIndex = index;
    setCheckable(index != 0);
    if (isChecked()) ReleaseGroup();
}

void TGxPictureButton::SetDown(bool down)
{
    if (isCheckable()) setChecked(down);
}

void TGxPictureButton::SetShowFocusRect(bool show)
{
    m_showFocusRect = show;
    update();
}

// A click puts a group's button down and leaves it down.
void TGxPictureButton::nextCheckState()
{
    // The base class would toggle, so a second click on the down button would leave the group with
    // none down.
    if (m_groupIndex != 0)
        setChecked(true);
    else
        QAbstractButton::nextCheckState();
}

void TGxPictureButton::ReleaseGroup()
{
    if (m_groupIndex == 0 || !parentWidget()) return;
    for (TGxPictureButton* other : parentWidget()->findChildren<TGxPictureButton*>(Qt::FindDirectChildrenOnly))
        if (other != this && other->m_groupIndex == m_groupIndex) other->setChecked(false);
}

void TGxPictureButton::SetPicture(QPixmap& target, const QImage& image)
{
    if (image.isNull()) {
        target = QPixmap();
        return;
    }
    target = QPixmap::fromImage(m_transparentColor == kColorNone ? image : MakeColorTransparent(image, m_transparentColor));
}

void TGxPictureButton::SetPictures(const QImage& up, const QImage& hot, const QImage& down)
{
    SetPicture(m_upPicture, up);
    SetPicture(m_hotPicture, hot);
    SetPicture(m_downPicture, down);
    // sizeHint follows the up picture, so a layout has to ask for it again.
    updateGeometry();
    update();
}

bool TGxPictureButton::LoadStrip(const QString& path)
{
    const QImage strip(path);
    if (strip.isNull() || strip.width() < 3) return false;
    // Integer division drops leftover columns: a strip 100 wide gives frames of 33 starting at 0,
    // 33 and 66, and column 99 goes unused.
    const int frame = strip.width() / 3;
    SetPictures(strip.copy(0, 0, frame, strip.height()), strip.copy(frame, 0, frame, strip.height()),
                strip.copy(2 * frame, 0, frame, strip.height()));
    return true;
}

void TGxPictureButton::LoadPictures(const QString& upPath, const QString& hotPath, const QString& downPath)
{
    auto load = [](const QString& path) { return path.isEmpty() ? QImage() : QImage(path); };
    SetPictures(load(upPath), load(hotPath), load(downPath));
}

QSize TGxPictureButton::sizeHint() const
{
    if (!m_upPicture.isNull()) return m_upPicture.size();
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.horizontalAdvance(text()) + 16, metrics.height() + 8);
}

void TGxPictureButton::enterEvent(QEnterEvent* event)
{
    m_underMouse = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TGxPictureButton::leaveEvent(QEvent* event)
{
    m_underMouse = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TGxPictureButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool hot = Hot();
    const QPixmap* picture = &m_upPicture;
    // Down wins over hot, and a state without a picture falls through: a pressed button with no
    // down picture still shows the hot one under the mouse.
    if ((isDown() || isChecked()) && !m_downPicture.isNull())
        picture = &m_downPicture;
    else if (hot && !m_hotPicture.isNull())
        picture = &m_hotPicture;
    if (m_sliceCorner > 0)
        DrawNineSlice(painter, rect(), *picture, picture->rect(), m_sliceCorner);
    else if (!picture->isNull())
        painter.drawPixmap(0, 0, *picture);

    QFont captionFont = font();
    if (hot && m_hotBold) captionFont.setBold(true);
    // An enabled button uses the Active colour even in an inactive window, so its caption does not
    // change with window activation.
    QColor color = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    if (hot && ResolveColor(m_hotTextColor).isValid()) color = ResolveColor(m_hotTextColor);
    painter.setFont(captionFont);
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());

    if (m_showFocusRect && hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace tradeshell::kit
