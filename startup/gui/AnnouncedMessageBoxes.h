// The message boxes as the program installs them: the Qt ones, with each box's text written to the
// debug sink ("message box shown: <kind>: <text>") before the box opens. The Qt boxes trace a box
// once it has closed; this line also names a box that nobody closes, such as the box of a failed
// start on a machine without a user, so that support and the program's tests can read it.
#pragma once

#include "messages/MessageBoxes.h"

#include <utility>

namespace tradeshell {

class TAnnouncedMessageBoxes final : public IMessageBoxes {
public:
    // inner must outlive this object.
    explicit TAnnouncedMessageBoxes(IMessageBoxes& inner) : m_inner(inner) {}

    int32_t ShowInfo(std::string_view text) override;
    int32_t ShowSuccess(std::string_view text) override;
    int32_t ShowError(std::string_view text) override;
    int32_t ShowWarning(std::string_view text) override;
    int32_t Confirm(std::string_view text, int32_t buttonSet) override;
    void ShowWait(std::string_view text, int32_t timeoutMs) override { m_inner.ShowWait(text, timeoutMs); }
    void HideWait(bool all) override { m_inner.HideWait(all); }
    void ShowPopup(std::string_view text, std::string_view title, TPopupDetailAction detail, bool stay) override
    {
        m_inner.ShowPopup(text, title, std::move(detail), stay);
    }

private:
    IMessageBoxes& m_inner;
};

} // namespace tradeshell
