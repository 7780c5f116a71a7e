// The dialog window's message renderer: the surface the message is drawn on (as wide as the
// message area, 700 pixels high, filled with the panel's colour), the font and pen it starts in
// (微软雅黑 at 11 points, black), and the measures the window sizes itself by. The gallery draws
// dialog texts through it too.
#pragma once

#include <QColor>
#include <QImage>

#include <functional>
#include <string_view>

class QPainter;
class QRect;

namespace tradeshell {

struct TDialogMessage {
    static constexpr int kSurfaceHeight = 700;
    static constexpr int kLineGap = 4;

    QImage surface;
    int lineCount = 1;
    int lineHeight = 0; // in the font the drawing ended with

    // lines × (line height + 4): the height the window grows to fit.
    int ContentHeight() const { return lineCount * (lineHeight + kLineGap); }
};

// Gives a painter the font and pen the message starts in.
void StartDialogMessage(QPainter& painter);

// Draws the message from the surface's left-top corner and counts its lines.
using TMessageDrawer = std::function<void(QPainter& surface, const QRect& area, int& lineCount)>;

// The surface at the pixel ratio given, drawn by draw. What draw throws goes to the caller.
TDialogMessage DrawDialogMessage(int width, qreal ratio, const QColor& ground, const TMessageDrawer& draw);
// The same with the dialog renderer of the markup text.
TDialogMessage DrawDialogMessage(int width, qreal ratio, const QColor& ground, std::string_view markup);

} // namespace tradeshell
