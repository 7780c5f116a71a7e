// The pictures the gallery gives the kit's picture controls, drawn here so that they are crisp at
// every scale: each is a strip of equal frames side by side, at the given device pixel ratio.
#pragma once

#include <QImage>
#include <QList>
#include <QSize>

namespace tradeshell::gallery {

// Three frames of a rounded button face: up, hot (lighter, warm edge) and down (darker, pressed).
QImage ButtonStrip(QSize frame, qreal ratio);

// Four frames of a soft-keyboard key cap: normal, hot, down and disabled.
QImage KeyStrip(QSize frame, qreal ratio);

// Eight frames of a turning spinner for the animator.
QImage SpinnerStrip(int frameSize, qreal ratio);

// The frames of a strip, each keeping the strip's device pixel ratio.
QList<QImage> CutStrip(const QImage& strip, int frames);

} // namespace tradeshell::gallery
