// Message boxes that write down what they were asked to show and answer Confirm as told: every
// box gives 1, a Confirm gives confirmAnswer. Lines are "kind:text"; a Confirm's kind carries its
// button set ("confirm0"), a notice's its title and whether it stays ("popup(stay):title|text"), a
// wait window's text its time-out ("wait:text 3000").
#pragma once

#include "messages/MessageBoxes.h"

#include <string>
#include <vector>

namespace tradeshell::test {

class TRecordingBoxes final : public IMessageBoxes {
public:
    TRecordingBoxes() : shown(m_own) {}
    // The lines go to events, which the caller keeps.
    explicit TRecordingBoxes(std::vector<std::string>& events) : shown(events) {}

    int32_t ShowInfo(std::string_view text) override { return Record("info", text); }
    int32_t ShowSuccess(std::string_view text) override { return Record("success", text); }
    int32_t ShowError(std::string_view text) override { return Record("error", text); }
    int32_t ShowWarning(std::string_view text) override { return Record("warning", text); }
    int32_t Confirm(std::string_view text, int32_t buttonSet) override
    {
        Record("confirm" + std::to_string(buttonSet), text);
        return confirmAnswer;
    }
    void ShowWait(std::string_view text, int32_t timeoutMs) override
    {
        Record("wait", std::string(text) + " " + std::to_string(timeoutMs));
    }
    void HideWait(bool) override {}
    void ShowPopup(std::string_view text, std::string_view title, TPopupDetailAction, bool stay) override
    {
        Record(std::string("popup") + (stay ? "(stay)" : ""), std::string(title) + "|" + std::string(text));
    }

    std::vector<std::string>& shown;
    int32_t confirmAnswer = 0;

private:
    int32_t Record(const std::string& kind, std::string_view text)
    {
        shown.push_back(kind + ":" + std::string(text));
        return 1;
    }

    std::vector<std::string> m_own;
};

} // namespace tradeshell::test
