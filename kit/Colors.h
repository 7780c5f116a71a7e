// Colours of the shell are 0x00BBGGRR values (the lowest byte is red), as skins and configuration
// files store them; Qt wants QColor.
#pragma once

#include <QColor>

#include <cstdint>

namespace tradeshell::kit {

inline QColor ToQColor(uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline uint32_t FromQColor(const QColor& color)
{
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}

// RGB(r, g, b) as the shell writes it.
constexpr uint32_t Rgb(uint8_t red, uint8_t green, uint8_t blue)
{
    return uint32_t(red) | (uint32_t(green) << 8) | (uint32_t(blue) << 16);
}

} // namespace tradeshell::kit
