/*
 * Each override announces the kind and text of its box, then forwards the call to the inner boxes
 * and returns their answer unchanged.
 */
#include "AnnouncedMessageBoxes.h"

#include "startup/DebugSink.h"

#include <string>

namespace tradeshell {

namespace {

void Announce(std::string_view kind, std::string_view text)
{
    // The sink is asked first, so no string is built while it is off. Kind "error" with text "disk
    // full" gives "message box shown: error: disk full".
    if (DebugSinkEnabled()) DebugOutput("message box shown: " + std::string(kind) + ": " + std::string(text));
}

} // namespace

int32_t TAnnouncedMessageBoxes::ShowInfo(std::string_view text)
{
    Announce("info", text);
    return m_inner.ShowInfo(text);
}

int32_t TAnnouncedMessageBoxes::ShowSuccess(std::string_view text)
{
    Announce("success", text);
    return m_inner.ShowSuccess(text);
}

int32_t TAnnouncedMessageBoxes::ShowError(std::string_view text)
{
    Announce("error", text);
    return m_inner.ShowError(text);
}

int32_t TAnnouncedMessageBoxes::ShowWarning(std::string_view text)
{
    Announce("warning", text);
    return m_inner.ShowWarning(text);
}

int32_t TAnnouncedMessageBoxes::Confirm(std::string_view text, int32_t buttonSet)
{
    Announce("question", text);
    return m_inner.Confirm(text, buttonSet);
}

} // namespace tradeshell
