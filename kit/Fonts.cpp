/*
 * Builds a QFont from a TFontDescription and puts font and colour on a widget.
 * ApplyFontDescription() passes the widget's own font to ToQFont() as the base, so a missing name
 * or size keeps what the widget has.
 */
#include "kit/Fonts.h"

#include "kit/Gradient.h"

#include <QPalette>
#include <QString>
#include <QWidget>

#include <cmath>
#include <mutex>

namespace tradeshell::kit {

void InstallFontSubstitutions()
{
    static std::once_flag once;
    // Threads that call at the same time wait here until the substitutions are in place.
    std::call_once(once, [] {
        const QString family = QString::fromUtf8(kSubstituteFamily);
        for (const char* face : {"宋体", "微软雅黑", "隶书", "Wingdings"})
            QFont::insertSubstitution(QString::fromUtf8(face), family);
    });
}

// Rounds to the nearest pixel: 10 points give 13.33, so 13, and 11 give 14.67, so 15.
int PointsToPixels(int points) { return int(std::lround(points * 96.0 / 72.0)); }

QFont ToQFont(const TFontDescription& description, const QFont& base)
{
    InstallFontSubstitutions();
    QFont font = base;
    if (!description.name.empty()) font.setFamily(QString::fromStdString(description.name));
    if (description.size > 0) font.setPixelSize(PointsToPixels(description.size));
    // The four styles are set even when false, so a bold base becomes regular unless the
    // description asks for bold.
    font.setBold(description.bold);
    font.setItalic(description.italic);
    font.setUnderline(description.underline);
    font.setStrikeOut(description.strikeOut);
    if (description.pitch == 1) font.setFixedPitch(false);
    if (description.pitch == 2) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    return font;
}

void ApplyFontDescription(QWidget& widget, const TFontDescription& description)
{
    widget.setFont(ToQFont(description, widget.font()));
    const QColor color = ResolveColor(description.color);
    if (color.isValid()) SetFontColor(widget, color);
}

void SetFontColor(QWidget& widget, const QColor& color)
{
    QPalette palette = widget.palette();
    // The Disabled group keeps its colours, so a disabled widget still looks disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, color);
    widget.setPalette(palette);
}

} // namespace tradeshell::kit
