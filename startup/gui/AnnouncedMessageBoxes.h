// The message boxes as the program installs them: the Qt ones, with each box's text written to the
// debug sink ("message box shown: <kind>: <text>") before the box opens. The Qt boxes trace a box
// once it has closed; this line also names a box that nobody closes, such as the box of a failed
// start on a machine without a user, so that support and the program's tests can read it.
#pragma once

#include "messages/MessageBoxes.h"

#include <utility>

namespace tradeshell {

class TAnnouncedMessageBoxes final : public TForwardingMessageBoxes {
public:
    // inner must outlive this object.
    explicit TAnnouncedMessageBoxes(IMessageBoxes& inner) : TForwardingMessageBoxes(inner) {}

    int32_t ShowInfo(std::string_view text) override;
    int32_t ShowSuccess(std::string_view text) override;
    int32_t ShowError(std::string_view text) override;
    int32_t ShowWarning(std::string_view text) override;
    int32_t Confirm(std::string_view text, int32_t buttonSet) override;
};

} // namespace tradeshell
