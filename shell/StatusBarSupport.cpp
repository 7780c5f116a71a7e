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
    IModuleFrame* frame = QueryAs<IModuleFrame>(page.firstFrame);
    if (!frame) return {};
    TStringSink sink;
    const bool passed = ModuleCall(
        [&] { which == TFrameText::Status ? frame->GetStatusText(&sink) : frame->GetNewsText(&sink); },
        [](TModuleFailure&& failure) {
            if (DebugSinkEnabled()) DebugOutput("SYS Status bar: the page's text failed: " + failure.Text());
        });
    return passed ? std::string(TrimControls(sink.text)) : std::string();
}

std::string ClockText(double dateTime) { return FormatDateTimeText(dateTime).substr(11); }
std::string DateText(double dateTime) { return FormatDateTimeText(dateTime).substr(0, 10); }

} // namespace tradeshell
