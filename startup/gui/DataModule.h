// TDM: the program's data module, made by the entry point before the framework starts. It installs
// the application's exception handler (for events and for mailbox tasks), the application icon,
// and starts the updater when the installation has one. Lives until the process ends.
#pragma once

#include "messages/Mailbox.h"

#include <exception>
#include <string>

class QObject;

namespace tradeshell {

class TApplication;
class TQueuedMailbox;
class TSysLog;

class TDM final : private IMailReceiver {
public:
    // programFile: the program file as resolved at start; its folder is the program folder. In this
    // order: the exception handler on application and mailbox; the icon from programFile + ".ico"
    // (any image format Qt reads); the updater "Update" of the program folder, started detached with
    // the process id, "E0000", the application's mailbox handle and programFile as four arguments.
    // A missing icon or updater is no failure. GUI thread, once the mailbox is installed.
    TDM(TApplication& application, TQueuedMailbox& mailbox, std::string programFile);
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // The log the handler writes to, once the framework has made it; until then nothing is logged.
    void SetLog(TSysLog* log) { m_log = log; }

    // The application exception handler: logs "%s系统错误[%s]:%s" (sender class, exception class,
    // message), or "系统错误[%s]:%s" without a sender, and shows an EDatabaseError in the error box
    // with the message table's S_LoadData_Error. Every other exception is only logged. GUI thread.
    void HandleException(QObject* sender, std::exception_ptr error);

    // The application's own mailbox handle, the updater's third argument.
    TMailHandle ApplicationHandle() const { return m_handle; }

private:
    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    void LoadIcon();
    void StartUpdater();

    TApplication& m_application;
    const std::string m_programFile;
    TMailHandle m_handle = 0;
    TSysLog* m_log = nullptr;
};

} // namespace tradeshell
