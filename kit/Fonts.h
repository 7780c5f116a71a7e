// Fonts of the kit: the font description of the configuration files as a QFont, and the one CJK
// face that stands in for the faces the skins and forms name, so that texts render and measure
// the same on every machine.
#pragma once

#include "text/FontSpec.h"

#include <QColor>
#include <QFont>

class QWidget;

namespace tradeshell::kit {

inline constexpr char kSubstituteFamily[] = "WenQuanYi Micro Hei";

// Maps 宋体, 微软雅黑, 隶书 and Wingdings to kSubstituteFamily. Only the first call does anything.
void InstallFontSubstitutions();

// Font sizes are points at the 96 dots per inch the designs were made at, so a font's pixel size
// does not depend on the screen's DPI setting: 9 points are 12 device-independent pixels.
int PointsToPixels(int points);

// base with the description's name (when not empty), size (when positive) and styles; the pitch
// when one is given. The character set needs nothing: text is Unicode.
QFont ToQFont(const TFontDescription& description, const QFont& base = QFont());

// The description's font and colour on the widget.
void ApplyFontDescription(QWidget& widget, const TFontDescription& description);

// The text colour of the widget (its WindowText, Text and ButtonText roles) while it is enabled.
void SetFontColor(QWidget& widget, const QColor& color);

} // namespace tradeshell::kit
