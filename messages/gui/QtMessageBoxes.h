// TQtMessageBoxes: the message boxes, the wait window and the pop-up notices as the GUI shows them.
// The GUI installs one with SetMessageBoxes at start; from then on the free functions of
// messages/MessageBoxes.h show the shell's dialog window, or the platform's standard message box
// when Config.ini asks for it ([System] WindowDialog), and the pop-up notices. GUI thread only.
#pragma once

#include "messages/MessageBoxes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tradeshell {

class TDataProvider;
class TSysLog;
class Tfrm_Dialog;

// The wait window as the message boxes reach it (the shell's TfrmWait provides one).
class IWaitWindow {
public:
    virtual void ShowWait(std::string_view text, int32_t timeoutMs) = 0;
    virtual void HideWait(bool force) = 0;

protected:
    ~IWaitWindow() = default;
};

class TQtMessageBoxes final : public IMessageBoxes {
public:
    // Results of the platform's standard message box beside those of the dialog window.
    static constexpr int32_t idAbort = 3;
    static constexpr int32_t idRetry = 4;
    static constexpr int32_t idIgnore = 5;
    static constexpr int32_t idTryAgain = 10;
    static constexpr int32_t idContinue = 11;

    // programDir with a trailing "/": Message.ini and Resource/ of the notices lie in it. The
    // window-dialog setting is read here from its Config.ini, once; later changes to the file wait
    // for the next start.
    explicit TQtMessageBoxes(std::string programDir);
    TQtMessageBoxes(const TQtMessageBoxes&) = delete;
    TQtMessageBoxes& operator=(const TQtMessageBoxes&) = delete;

    // Config.ini of the program folder, [System] WindowDialog, default false.
    static bool ReadWindowDialogSetting(const std::string& programDir);
    bool WindowDialog() const { return m_windowDialog; }

    // Where a failure while drawing a dialog is written, once the module service exists.
    void SetLog(TSysLog* log) { m_log = log; }
    // The store whose "Trade.TraderID" the notices show; without one they show nothing there.
    void SetDataProvider(const TDataProvider* data) { m_data = data; }
    // Without a wait window ShowWait and HideWait do nothing.
    void SetWaitWindow(IWaitWindow* wait) { m_wait = wait; }

    // The dialog window being shown, nullptr when none is. A box raised while it is set and visible
    // is dropped, except a Confirm.
    static Tfrm_Dialog* OpenDialog();

    int32_t ShowInfo(std::string_view text) override;
    int32_t ShowSuccess(std::string_view text) override;
    int32_t ShowError(std::string_view text) override;
    int32_t ShowWarning(std::string_view text) override;
    int32_t Confirm(std::string_view text, int32_t buttonSet) override;
    void ShowWait(std::string_view text, int32_t timeoutMs) override;
    void HideWait(bool all) override;
    void ShowPopup(std::string_view text, std::string_view title, TPopupDetailAction detail, bool stay) override;

private:
    int32_t ShowMessage(int32_t kind, std::string_view text);
    // The platform's box: the prepared text, caption "提示", the buttons of a button-set code.
    int32_t ShowStandardBox(int32_t kind, std::string_view text, int64_t buttonCode);
    // The dialog window; a Confirm gives the button set that arranges its buttons.
    int32_t ShowDialog(int32_t kind, std::string_view text, std::optional<int32_t> buttonSet);
    static int32_t Traced(int32_t kind, std::string_view text, int32_t result);

    const std::string m_programDir;
    const bool m_windowDialog;
    TSysLog* m_log = nullptr;
    const TDataProvider* m_data = nullptr;
    IWaitWindow* m_wait = nullptr;
};

} // namespace tradeshell
