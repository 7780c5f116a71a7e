/*
 * Paints a two-square lamp from a link flag and a traffic value. The setters only store a value
 * and request a repaint; paintEvent works out both squares from the current size and both colours
 * from the stored fields, so a resize needs no extra bookkeeping.
 */
#include "kit/LinkState.h"

#include "kit/Colors.h"

#include <QPainter>

#include <algorithm>

namespace tradeshell::kit {

TRbLinkState::TRbLinkState(QWidget* parent) : QWidget(parent) { resize(sizeHint()); }

void TRbLinkState::SetLinked(bool linked)
{
    if (linked == m_linked) return;
    m_linked = linked;
    update();
}

void TRbLinkState::SetLsLight(TLsLight light)
{
    if (light == m_light) return;
    m_light = light;
    update();
}

void TRbLinkState::SetLitColor(uint32_t color)
{
    m_litColor = color;
    update();
}

void TRbLinkState::SetLinkedColor(uint32_t color)
{
    m_linkedColor = color;
    update();
}

void TRbLinkState::SetUnlinkedColor(uint32_t color)
{
    m_unlinkedColor = color;
    update();
}

// Two squares side by side with a gap of a sixth of the width, each as tall as the lamp allows.
QRect TRbLinkState::LocalLightRect() const
{
    // At the size hint of 24 by 12 the gap is 4 and the side min(10, 12) = 10, so the square
    // starts at x = 12 - 2 - 10 = 0 and y = 1. Both values are held to at least 1.
    const int gap = std::max(1, width() / 6);
    const int side = std::max(1, std::min((width() - gap) / 2, height()));
    return QRect(width() / 2 - gap / 2 - side, (height() - side) / 2, side, side);
}

QRect TRbLinkState::RemoteLightRect() const
{
    const QRect local = LocalLightRect();
    // Mirrors the left square about the middle: with left 0 and side 10 in a width of 24 it moves
    // by 14, to x = 14.
    return local.translated(width() - 2 * local.left() - local.width(), 0);
}

void TRbLinkState::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor idle = ToQColor(m_linked ? m_linkedColor : m_unlinkedColor);
    const bool sending = m_light == TLsLight::llLocal || m_light == TLsLight::llLocalRemote;
    const bool receiving = m_light == TLsLight::llRemote || m_light == TLsLight::llLocalRemote;
    auto light = [&](const QRect& area, bool lit) {
        painter.fillRect(area, palette().color(QPalette::Dark));
        // The fill is one pixel smaller on every side, so the dark square below it stays visible
        // as a frame.
        painter.fillRect(area.adjusted(1, 1, -1, -1), lit ? ToQColor(m_litColor) : idle);
    };
    light(LocalLightRect(), sending);
    light(RemoteLightRect(), receiving);
}

} // namespace tradeshell::kit
