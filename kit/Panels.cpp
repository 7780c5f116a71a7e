/*
 * Provides background surfaces for other controls: a container with a colour, picture and paint
 * hook, a panel with bevels, borders, gradient and caption, and a panel variant that drags its
 * window. Frame setters go through UpdateClientArea, which turns the frame fields into contents
 * margins and requests a repaint, while the paint functions read the same fields again. Colours
 * are kept as numbers and resolved when painting. A parent's colour is looked up through its
 * "Color" property, so these classes need not know the parent's type.
 */
#include "kit/Panels.h"

#include "kit/Colors.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace tradeshell::kit {

namespace {

// Looks the colour up by property name, so it works for any object that has one. A missing
// property or a value that cannot become an unsigned number gives no colour, which callers replace
// with their own fallback.
std::optional<uint32_t> ColorProperty(const QObject& object)
{
    const QVariant value = object.property("Color");
    if (!value.isValid() || !value.canConvert<uint>()) return std::nullopt;
    return value.toUInt();
}

// A colour that can be painted: clNone and clDefault paint as the widget's background.
QColor PaintColor(uint32_t color, const QWidget& widget)
{
    const QColor resolved = ResolveColor(color);
    return resolved.isValid() ? resolved : widget.palette().color(widget.backgroundRole());
}

void FillPixel(QPainter& painter, int x, int y, const QColor& color) { painter.fillRect(QRect(x, y, 1, 1), color); }

// A bevel in the palette's light and dark colours, as qDrawShadePanel paints it, but in whole
// device-independent pixels so that it stays solid at every pixel ratio. Returns the area inside.
QRect DrawBevel(QPainter& painter, QRect area, const QPalette& palette, bool lowered, int width)
{
    const QColor light = palette.color(QPalette::Light), dark = palette.color(QPalette::Dark);
    const QColor& topLeft = lowered ? dark : light;
    const QColor& bottomRight = lowered ? light : dark;
    // Each round paints one ring and shrinks the area by a pixel on every side, so a width of 2
    // turns 20 by 10 into 16 by 6. The loop also ends when the area runs out, which keeps a bevel
    // wider than the panel from painting beyond it.
    for (int i = 0; i < width && !area.isEmpty(); ++i) {
        // The top and left strips stop one pixel short, so the top-right and bottom-left corner
        // pixels belong to the right and bottom strips. On a 10 by 10 area the top strip covers x
        // from 0 to 8.
        painter.fillRect(area.left(), area.top(), area.width() - 1, 1, topLeft);
        painter.fillRect(area.left(), area.top(), 1, area.height() - 1, topLeft);
        painter.fillRect(area.right(), area.top(), 1, area.height(), bottomRight);
        painter.fillRect(area.left(), area.bottom(), area.width(), 1, bottomRight);
        area.adjust(1, 1, -1, -1);
    }
    return area;
}

} // namespace

uint32_t WidgetColor(const QWidget& widget)
{
    // A "Color" property takes precedence over the palette, and its number is returned as it
    // stands, without being resolved.
    if (std::optional<uint32_t> color = ColorProperty(widget)) return *color;
    return FromQColor(widget.palette().color(widget.backgroundRole()));
}

bool StartWindowDrag(QWidget& widget)
{
    // The window system takes over the pointer during the move, so a grab held by one of the
    // widgets is given up first.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    QWindow* handle = widget.window()->windowHandle();
    // There is no handle until the top-level widget has a native window, and a platform may
    // decline the move; both give false.
    return handle && handle->startSystemMove();
}

// ---- TGxContainer ----

TGxContainer::TGxContainer(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background with this attribute, so paintEvent has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(250, 150);
    UpdateClientArea();
}

void TGxContainer::SetFrameSides(TSides sides)
{
    m_frameSides = sides;
    UpdateClientArea();
}

void TGxContainer::SetFrameWidth(int width)
{
    m_frameWidth = width;
    UpdateClientArea();
}

void TGxContainer::SetPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

uint32_t TGxContainer::Color() const
{
    // Asked anew on each call, so the next paint picks up a changed parent colour. Without a
    // parent the container's own colour is used even if the flag is set.
    if (m_parentColor && parentWidget()) return WidgetColor(*parentWidget());
    return m_color;
}

void TGxContainer::SetColor(uint32_t color)
{
    m_color = color;
    // A colour set explicitly ends the use of the parent's; otherwise Color() would go on
    // returning that one.
    m_parentColor = false;
    update();
}

void TGxContainer::SetParentColor(bool parentColor)
{
    m_parentColor = parentColor;
    update();
}

void TGxContainer::UpdateClientArea()
{
    // A frame width of 3 with only the left and top sides set gives margins of 3, 3, 0 and 0. The
    // margins keep contents off the frame; they do not limit painting, which uses the full
    // rectangle.
    auto inset = [this](TSide side) { return m_frameSides.testFlag(side) ? m_frameWidth : 0; };
    setContentsMargins(inset(TSide::sdLeft), inset(TSide::sdTop), inset(TSide::sdRight), inset(TSide::sdBottom));
    update();
}

void TGxContainer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour goes down first, so it shows through transparent parts of the picture.
    painter.fillRect(rect(), PaintColor(Color(), *this));
    if (!m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_picture);
    }
    // The hook runs last with the same painter, so it draws over the colour and picture and
    // inherits the painter's settings.
    if (OnPaint) OnPaint(*this, painter);
}

// ---- TGxCustomPanel ----

TGxCustomPanel::TGxCustomPanel(QWidget* parent) : QWidget(parent)
{
    // Copies the parent's colour once; a later change of the parent's colour is not followed.
    if (parent) m_color = WidgetColor(*parent);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(185, 41);
    UpdateClientArea();
    UpdateResizeRepaint();
}

void TGxCustomPanel::SetAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void TGxCustomPanel::SetBevelInner(TPanelBevel bevel)
{
    m_bevelInner = bevel;
    UpdateClientArea();
}

void TGxCustomPanel::SetBevelOuter(TPanelBevel bevel)
{
    m_bevelOuter = bevel;
    UpdateClientArea();
}

void TGxCustomPanel::SetBevelWidth(int width)
{
    m_bevelWidth = width;
    UpdateClientArea();
}

void TGxCustomPanel::SetBorderWidth(int width)
{
    m_borderWidth = width;
    UpdateClientArea();
}

void TGxCustomPanel::SetCaption(const QString& caption)
{
    // Status panels are given their text twice a second; an unchanged one is not drawn again.
    if (caption == m_caption) return;
    m_caption = caption;
    // Whether a caption is present decides how a resize is repainted, so the attribute has to
    // follow each change of the text.
    UpdateResizeRepaint();
    update();
}

void TGxCustomPanel::SetColor(uint32_t color)
{
    m_color = color;
    update();
}

void TGxCustomPanel::SetFullRepaint(bool fullRepaint)
{
    m_fullRepaint = fullRepaint;
    UpdateResizeRepaint();
}

void TGxCustomPanel::SetBorderColor(uint32_t color)
{
    if (color == m_borderColor) return;
    m_borderColor = color;
    update();
}

void TGxCustomPanel::SetBorderSides(TSides sides)
{
    m_borderSides = sides;
    UpdateClientArea();
}

void TGxCustomPanel::SetFlated(bool flated)
{
    m_flated = flated;
    // Switching the flat look on overwrites the panel's colour, and switching it off does not
    // bring the old one back. A colour meant for a flat panel has to be set after this call.
    if (flated) m_color = kColorWhite;
    update();
}

void TGxCustomPanel::SetRoundStyle(TRoundStyles style)
{
    // Rounding adds a pixel to the margins, so this needs the client area recomputed and not just
    // a repaint.
    m_roundStyle = style;
    UpdateClientArea();
}

void TGxCustomPanel::SetVisualStyle(TVisualStyle style)
{
    if (style == m_visualStyle) return;
    m_visualStyle = style;
    update();
}

void TGxCustomPanel::SetGradientColorStart(uint32_t color)
{
    if (color == m_gradientStart) return;
    m_gradientStart = color;
    // Children that let the panel show through have the old gradient in their picture, so they are
    // repainted as well.
    RepaintWithTransparentChildren();
}

void TGxCustomPanel::SetGradientColorStop(uint32_t color)
{
    if (color == m_gradientStop) return;
    m_gradientStop = color;
    RepaintWithTransparentChildren();
}

void TGxCustomPanel::SetGradientDirection(TGradientDirection direction)
{
    if (direction == m_gradientDirection) return;
    m_gradientDirection = direction;
    RepaintWithTransparentChildren();
}

int TGxCustomPanel::BevelPixels() const
{
    // With a border of 2, a bevel width of 1 and both bevels present this gives 2 + 1 + 1 = 4. The
    // bevel width counts once for each bevel that is not bvNone.
    int pixels = m_borderWidth;
    if (m_bevelOuter != TPanelBevel::bvNone) pixels += m_bevelWidth;
    if (m_bevelInner != TPanelBevel::bvNone) pixels += m_bevelWidth;
    return pixels;
}

// The platform panel's client area grown by one pixel, then shrunk by one on each bordered side,
// and by one more all round when corners are rounded. A side without bevel or border would reach a
// pixel past the edge; Qt keeps a client area inside its widget, so it stops at the edge.
void TGxCustomPanel::UpdateClientArea()
{
    // One outer bevel of width 1 and no border give a base of 0: bordered sides get a margin of 1
    // and the others 0. Rounded corners raise these to 2 and 1. With no bevel or border the base
    // is -1, which the clamp below turns into 0 instead of a negative margin.
    const int base = BevelPixels() - 1 + (m_roundStyle ? 1 : 0);
    auto inset = [&](TSide side) { return std::max(0, base + (m_borderSides.testFlag(side) ? 1 : 0)); };
    setContentsMargins(inset(TSide::sdLeft), inset(TSide::sdTop), inset(TSide::sdRight), inset(TSide::sdBottom));
    update();
}

// Without a full repaint only the strips along the moved borders need painting; the rest of the
// panel keeps what it showed.
void TGxCustomPanel::UpdateResizeRepaint()
{
    // With static contents Qt repaints only newly exposed parts on a resize. A caption rules that
    // out, since aligned text may move when the size changes.
    setAttribute(Qt::WA_StaticContents, !m_fullRepaint && m_caption.isEmpty());
}

void TGxCustomPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // This is the exact opposite of the condition in UpdateResizeRepaint; the two have to change
    // together.
    if (m_fullRepaint || !m_caption.isEmpty()) {
        update();
        return;
    }
    const int strip = BevelPixels() + 1;
    if (strip <= 1) return;
    if (event->size().width() != event->oldSize().width()) update(QRect(width() - strip, 0, strip, height()));
    if (event->size().height() != event->oldSize().height()) update(QRect(0, height() - strip, width(), strip));
}

void TGxCustomPanel::RepaintWithTransparentChildren()
{
    update();
    for (QObject* child : children()) {
        QWidget* widget = qobject_cast<QWidget*>(child);
        // Only direct children are asked, and by property name; a child without a "Transparent"
        // property yields an invalid value, which reads as false.
        if (widget && widget->property("Transparent").toBool()) widget->update();
    }
}

void TGxCustomPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The gradient style takes the flat path even when the flat flag is off, so such a panel never
    // shows shaded bevels.
    if (m_flated || m_visualStyle == TVisualStyle::vsGradient)
        PaintFlat(painter);
    else
        PaintClassic(painter);
}

void TGxCustomPanel::PaintClassic(QPainter& painter)
{
    // The area shrinks from the outside in as the layers are painted. A panel of 185 by 41 with
    // bevels of width 1 and a border of 2 goes to 183 by 39 after the outer bevel, 179 by 35 after
    // the border and 177 by 33 after the inner bevel.
    QRect area = rect();
    auto bevel = [&](TPanelBevel kind) {
        if (kind != TPanelBevel::bvNone) area = DrawBevel(painter, area, palette(), kind == TPanelBevel::bvLowered, m_bevelWidth);
    };
    bevel(m_bevelOuter);
    // Filled before the border is taken off, so the band between the bevels gets the panel's
    // colour; the inner bevel has to follow, or this would cover it.
    painter.fillRect(area, PaintColor(m_color, *this));
    area.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    bevel(m_bevelInner);
    // Keeps a caption that is too long from running over the bevels.
    painter.setClipRect(area);
    DrawCaption(painter, area, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
}

void TGxCustomPanel::PaintFlat(QPainter& painter)
{
    const QColor face = PaintColor(m_color, *this);
    // Covers the whole widget, including the border band outside the area. It has to come before
    // the early return, because Qt does not clear the background of an opaque widget.
    painter.fillRect(rect(), face);
    const QRect area = rect().adjusted(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    if (area.isEmpty()) return;

    if (m_visualStyle == TVisualStyle::vsGradient)
        FillGradient(painter, area, PaintColor(m_gradientStart, *this), PaintColor(m_gradientStop, *this),
                     m_gradientDirection);
    else
        painter.fillRect(area, face);

    // Here the bevel settings act only as a switch: if either is present, a one-pixel line is
    // drawn on each chosen side, whatever the bevel width or direction.
    if (m_bevelInner != TPanelBevel::bvNone || m_bevelOuter != TPanelBevel::bvNone) {
        const QColor border = PaintColor(m_borderColor, *this);
        if (m_borderSides.testFlag(TSide::sdLeft)) painter.fillRect(area.left(), area.top(), 1, area.height(), border);
        if (m_borderSides.testFlag(TSide::sdTop)) painter.fillRect(area.left(), area.top(), area.width(), 1, border);
        if (m_borderSides.testFlag(TSide::sdRight)) painter.fillRect(area.right(), area.top(), 1, area.height(), border);
        if (m_borderSides.testFlag(TSide::sdBottom))
            painter.fillRect(area.left(), area.bottom(), area.width(), 1, border);
        // Comes after the lines, because the corners overpaint their ends.
        PaintCorners(painter, area);
    }

    painter.setClipRect(area.adjusted(-1, -1, 1, 1));
    if (isEnabled()) {
        DrawCaption(painter, rect(), palette().color(QPalette::Active, QPalette::WindowText));
    } else {
        // A disabled caption is drawn twice in the border colour, one pixel apart diagonally. The
        // enabled caption and the second copy are aligned in the whole widget, not in the area
        // inside the border.
        const QColor border = PaintColor(m_borderColor, *this);
        DrawCaption(painter, rect().translated(1, 1), border);
        DrawCaption(painter, rect(), border);
    }
}

// Each rounded corner takes the background's colour at the corner pixel and its two neighbours on
// the border lines, and a border pixel diagonally inside.
void TGxCustomPanel::PaintCorners(QPainter& painter, const QRect& area)
{
    if (!m_roundStyle) return;
    // A parent without a "Color" property does not supply its palette colour here; the corners
    // then take this panel's own colour.
    std::optional<uint32_t> parentColor = parentWidget() ? ColorProperty(*parentWidget()) : std::nullopt;
    const QColor corner = PaintColor(parentColor.value_or(m_color), *this);
    const QColor border = PaintColor(m_borderColor, *this);
    // The inward values are the steps towards the panel's middle. At the top-left corner (0, 0)
    // with steps 1 and 1, the pixels (0, 0), (1, 0) and (0, 1) take the corner colour and (1, 1)
    // the border colour.
    auto round = [&](int x, int y, int inwardX, int inwardY) {
        FillPixel(painter, x, y, corner);
        FillPixel(painter, x + inwardX, y, corner);
        FillPixel(painter, x, y + inwardY, corner);
        FillPixel(painter, x + inwardX, y + inwardY, border);
    };
    const bool left = m_borderSides.testFlag(TSide::sdLeft), right = m_borderSides.testFlag(TSide::sdRight);
    const bool top = m_borderSides.testFlag(TSide::sdTop), bottom = m_borderSides.testFlag(TSide::sdBottom);
    if (m_roundStyle.testFlag(TRoundStyle::rtTop)) {
        // A corner is rounded only where both lines that meet there are drawn.
        if (left && top) round(area.left(), area.top(), 1, 1);
        if (right && top) round(area.right(), area.top(), -1, 1);
    }
    if (m_roundStyle.testFlag(TRoundStyle::rtBottom)) {
        if (left && bottom) round(area.left(), area.bottom(), 1, -1);
        if (right && bottom) round(area.right(), area.bottom(), -1, -1);
    }
}

void TGxCustomPanel::DrawCaption(QPainter& painter, const QRect& area, const QColor& color)
{
    if (m_caption.isEmpty()) return;
    // Only the horizontal part of the alignment counts; the text is always centred vertically, and
    // horizontally too when no horizontal flag is set.
    Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    if (!horizontal) horizontal = Qt::AlignHCenter;
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(area, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), m_caption);
}

// ---- TGxPanel ----

TGxPanel::TGxPanel(QWidget* parent) : TGxCustomPanel(parent) {}

// ---- TGxMovePanel ----

TGxMovePanel::TGxMovePanel(QWidget* parent) : TGxCustomPanel(parent)
{
    SetAlignment(Qt::AlignLeft);
    SetBevelInner(TPanelBevel::bvNone);
    SetBevelOuter(TPanelBevel::bvNone);
    SetBorderWidth(0);
    SetTag(99);
    // Works on a copy of the palette, so only this panel's palette is replaced and the parent's
    // text colour stays as it is.
    QPalette white = palette();
    white.setColor(QPalette::WindowText, Qt::white);
    setPalette(white);
    // With a layout the parent is left to place the panel. Without one the panel watches the
    // parent's events and sizes itself, once now and again on each change. The layout is looked
    // for only here, so one added later does not stop the panel from resizing itself.
    if (parent && !parent->layout()) {
        parent->installEventFilter(this);
        FillParent();
    }
}

void TGxMovePanel::FillParent()
{
    if (QWidget* parent = parentWidget()) setGeometry(parent->contentsRect());
}

bool TGxMovePanel::eventFilter(QObject* watched, QEvent* event)
{
    // A change of the parent's margins moves its contents rectangle without a resize, so both
    // events are followed.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ContentsRectChange))
        FillParent();
    // The event is passed on to the base class and not swallowed here, so the parent still handles
    // its own resize.
    return TGxCustomPanel::eventFilter(watched, event);
}

void TGxMovePanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        TGxCustomPanel::mousePressEvent(event);
        return;
    }
    StartWindowDrag(*this);
    // Accepted whether or not the drag started, so the press does not travel on to the parent.
    event->accept();
}

} // namespace tradeshell::kit
