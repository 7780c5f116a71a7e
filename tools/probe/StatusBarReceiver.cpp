/*
 * Prints each status text message as one JSON line, with an empty text for a null pointer; every
 * message is answered with 0.
 */
#include "StatusBarReceiver.h"

namespace tradeshell {

intptr_t TStatusBarReceiver::HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam)
{
    if (message != kMsgStatusText || wParam == 0) return 0;
    const char* text = *reinterpret_cast<const char* const*>(wParam);
    TJson line;
    line["event"] = "status bar";
    line["text"] = text ? text : "";
    line["error"] = lParam == 1;
    m_output.Line(line);
    return 0;
}

} // namespace tradeshell
