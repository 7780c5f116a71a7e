// The icons of the dialog window's five kinds, drawn rather than loaded so that they stay crisp at
// every device pixel ratio.
#pragma once

#include <QPixmap>

#include <cstdint>

namespace tradeshell {

// The kinds of the dialog window, in the order of its icons.
enum TDialogKind : int32_t {
    dkInformation = 0, // "i" on blue
    dkSuccess = 1,     // a tick on green
    dkError = 2,       // a cross on red
    dkWarning = 3,     // "!" on an orange triangle
    dkQuestion = 4,    // "?" on blue
};

inline constexpr int32_t kDialogKindCount = 5;
// Width and height in device-independent pixels.
inline constexpr int kDialogIconSize = 40;

// The icon of a kind, kDialogIconSize square at the given device pixel ratio, on a transparent
// ground. A kind outside 0..4 gives a null pixmap.
QPixmap DrawDialogIcon(int32_t kind, qreal devicePixelRatio);

} // namespace tradeshell
