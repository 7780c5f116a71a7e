/*
 * Reads the active page's text through a guarded module call and cuts the clock and date parts out
 * of a formatted date-time.
 */
#include "shell/StatusBarSupport.h"

#include "modules/calls/ModuleCall.h"
#include "shell/UserRecord.h"
#include "startup/DebugSink.h"
#include "text/Ascii.h"

#include <tradeshell/helpers.h>
#include <tradeshell/module.h>

namespace tradeshell {

std::string ActiveFrameText(const TActivePageSource& source, TFrameText which)
{
    if (!source) return {};
    const TActivePage page = source();
    if (page.hidesTexts) return {};
    if (!page.firstFrame) return {};
    // Declared outside the call so that the text outlives it; whatever a frame wrote before
    // failing is discarded below.
    TStringSink sink;
    // The interface query is the module's code as well: a failing one is swallowed like the call.
    const bool passed = ModuleCall(
        [&] {
            IModuleFrame* frame = QueryAs<IModuleFrame>(page.firstFrame);
            if (!frame) return;
            which == TFrameText::Status ? frame->GetStatusText(&sink) : frame->GetNewsText(&sink);
        },
        [](TModuleFailure&& failure) {
            if (DebugSinkEnabled()) DebugOutput("SYS Status bar: the page's text failed: " + failure.Text());
        });
    return passed ? std::string(TrimControls(sink.text)) : std::string();
}

// The date fills characters 0 to 9 and the clock starts at 11, after one separator. substr(11)
// would throw on a text shorter than 11 characters.
std::string ClockText(double dateTime) { return FormatDateTimeText(dateTime).substr(11); }
std::string DateText(double dateTime) { return FormatDateTimeText(dateTime).substr(0, 10); }

} // namespace tradeshell
