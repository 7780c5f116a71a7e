// What the status bar's pieces share: how they reach the active page's first frame (the pages part
// knows the page groups; the start-up wires it in), the one way a timer is "started", and the
// guarded reads of a frame's texts. GUI thread.
#pragma once

#include <tradeshell/base.h>

#include <QTimer>

#include <functional>
#include <string>

namespace tradeshell {

class IModuleFrame;

// The active page: the first frame object of its group (null when no page is active or its group
// has none) and whether the page hides its texts from the status bar (its sheet's tag is 99).
struct TActivePage {
    IInterface* firstFrame = nullptr;
    bool hidesTexts = false;
};
using TActivePageSource = std::function<TActivePage()>;

// Starts the timer when it is not running. A running timer keeps its phase: QTimer::start would
// begin the interval again, and a timer restarted by every other event never fires.
inline void StartIfStopped(QTimer& timer)
{
    if (!timer.isActive()) timer.start();
}

// The active page's status text (GetStatusText) or news text (GetNewsText), trimmed; empty when
// no page shows texts or the frame fails.
enum class TFrameText { Status, News };
std::string ActiveFrameText(const TActivePageSource& source, TFrameText which);

// The clock part of a date-time (days since 1899-12-30, local time) as "HH:MM:SS", and its date
// as "YYYY-MM-DD".
std::string ClockText(double dateTime);
std::string DateText(double dateTime);

} // namespace tradeshell
