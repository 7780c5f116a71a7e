// The message boxes, the wait window and the pop-up notices, as every part of the shell and the
// module service calls them. The free functions forward to the installed implementation: the GUI
// installs its windows; core tests and command-line tools use the headless one, which writes the
// texts to the log. Texts are markup (UTF-8). GUI thread only: other threads go through the module
// service, which queues their calls to the GUI thread.
#pragma once

#include "startup/SysLog.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace tradeshell {

// The detail action of a pop-up notice; empty when the notice has none.
using TPopupDetailAction = std::function<void()>;

// ShowWait's time-out for a wait without one.
inline constexpr int32_t kWaitForever = -1;

// Implemented by the GUI's windows and by THeadlessMessageBoxes. Called on the GUI thread.
class IMessageBoxes {
public:
    // The button result (1 OK, 2 Cancel, 6 Yes, 7 No), 0 when nothing was shown.
    virtual int32_t ShowInfo(std::string_view text) = 0;
    virtual int32_t ShowSuccess(std::string_view text) = 0;
    virtual int32_t ShowError(std::string_view text) = 0;
    virtual int32_t ShowWarning(std::string_view text) = 0;
    virtual int32_t Confirm(std::string_view text, int32_t buttonSet) = 0;
    // Nesting: the window goes when every show has had its hide, on a hide with all set, or when
    // the time-out (milliseconds, kWaitForever for none) runs out.
    virtual void ShowWait(std::string_view text, int32_t timeoutMs) = 0;
    virtual void HideWait(bool all) = 0;
    // Returns at once; the notice stays until the user closes it when stay is set.
    virtual void ShowPopup(std::string_view text, std::string_view title, TPopupDetailAction detail, bool stay) = 0;

protected:
    ~IMessageBoxes() = default;
};

// Passes every call on to another implementation: a wrapper derives from it and overrides what it
// changes. inner must outlive the wrapper.
class TForwardingMessageBoxes : public IMessageBoxes {
public:
    explicit TForwardingMessageBoxes(IMessageBoxes& inner) : m_inner(inner) {}

    int32_t ShowInfo(std::string_view text) override { return m_inner.ShowInfo(text); }
    int32_t ShowSuccess(std::string_view text) override { return m_inner.ShowSuccess(text); }
    int32_t ShowError(std::string_view text) override { return m_inner.ShowError(text); }
    int32_t ShowWarning(std::string_view text) override { return m_inner.ShowWarning(text); }
    int32_t Confirm(std::string_view text, int32_t buttonSet) override { return m_inner.Confirm(text, buttonSet); }
    void ShowWait(std::string_view text, int32_t timeoutMs) override { m_inner.ShowWait(text, timeoutMs); }
    void HideWait(bool all) override { m_inner.HideWait(all); }
    void ShowPopup(std::string_view text, std::string_view title, TPopupDetailAction detail, bool stay) override
    {
        m_inner.ShowPopup(text, title, std::move(detail), stay);
    }

protected:
    ~TForwardingMessageBoxes() = default;

    IMessageBoxes& m_inner;
};

// Installs the implementation the free functions use; nullptr returns to the headless default,
// which has no log and writes to the debug sink. The installed object must outlive its use.
void SetMessageBoxes(IMessageBoxes* boxes);

// A text that is empty once blanks and control characters (every byte up to 0x20) are trimmed
// shows nothing and gives 0; the installed implementation is not called.
int32_t ShowInfo(std::string_view text);
int32_t ShowSuccess(std::string_view text);
int32_t ShowError(std::string_view text);
int32_t ShowWarning(std::string_view text);
// All of the shell's callers pass button set 0 and take only 1 as consent.
int32_t Confirm(std::string_view text, int32_t buttonSet);

void ShowWait(std::string_view text, int32_t timeoutMs);
void HideWait(bool all);
void ShowPopup(std::string_view text, std::string_view title, TPopupDetailAction detail, bool stay);

// Nothing is shown, nothing waits, every result is 0 (so a Confirm is never consent). Each text
// becomes one log line, as it stands, markup included:
//   ShowInfo, ShowSuccess     information: the text
//   ShowError                 error: the text
//   ShowWarning               information: "警告:" + text
//   Confirm                   information: "询问:" + text
//   ShowWait                  information: "等待:" + text
//   ShowPopup                 information: the text, or title + ":" + text when the title is not blank
//   HideWait                  nothing
// Without a log the lines go to the debug sink, with the level word ("错误 " or "信息 ") in front.
class THeadlessMessageBoxes final : public IMessageBoxes {
public:
    explicit THeadlessMessageBoxes(TSysLog* log) : m_log(log) {}

    int32_t ShowInfo(std::string_view text) override;
    int32_t ShowSuccess(std::string_view text) override;
    int32_t ShowError(std::string_view text) override;
    int32_t ShowWarning(std::string_view text) override;
    int32_t Confirm(std::string_view text, int32_t buttonSet) override;
    void ShowWait(std::string_view text, int32_t timeoutMs) override;
    void HideWait(bool all) override;
    void ShowPopup(std::string_view text, std::string_view title, TPopupDetailAction detail, bool stay) override;

private:
    void Write(TLogLevel level, std::string_view prefix, std::string_view text);

    TSysLog* m_log;
};

} // namespace tradeshell
