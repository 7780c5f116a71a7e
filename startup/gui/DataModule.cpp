/*
 * Turns exceptions from event handlers and mailbox tasks into log lines, and database errors into
 * an error box as well. The constructor hooks HandleException into both sources, registers for a
 * mailbox handle, then sets the icon and starts the updater, which is given that handle.
 */
#include "DataModule.h"

#include "Application.h"

#include "messages/MessageBoxes.h"
#include "messages/MessageTexts.h"
#include "modules/calls/ClassName.h"
#include "startup/DebugSink.h"
#include "startup/Errors.h"
#include "startup/Restart.h"
#include "startup/SysLog.h"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include <cxxabi.h>
#include <filesystem>
#include <typeinfo>
#include <unistd.h>

namespace tradeshell {

namespace {

struct TExceptionText {
    std::string className;
    std::string message;
    bool databaseError = false;
};

TExceptionText Describe(std::exception_ptr error)
{
    TExceptionText text;
    try {
        // Rethrowing is how the type behind the pointer is reached. The pointer must not be null,
        // which HandleException checks first.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text.className = DemangledName(typeid(e).name());
        text.message = e.what();
        // An exact type match: a class derived from EDatabaseError does not count and is only
        // logged.
        text.databaseError = typeid(e) == typeid(EDatabaseError);
    } catch (...) {
        // The thrown object is no std::exception, so only its type can be named; the message stays
        // empty.
        const std::type_info* type = abi::__cxa_current_exception_type();
        text.className = type ? DemangledName(type->name()) : "?";
    }
    return text;
}

// Keeps the trailing slash: "/opt/app/shell" gives "/opt/app/". A name without a slash gives an
// empty folder, hence a path relative to the current directory.
std::string FolderOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

} // namespace

TDM::TDM(TApplication& application, TQueuedMailbox& mailbox, std::string programFile)
    : m_application(application), m_programFile(std::move(programFile))
{
    m_application.SetExceptionHandler(
        [this](QObject* sender, std::exception_ptr error) { HandleException(sender, error); });
    mailbox.SetExceptionHandler([this](std::exception_ptr error, uint32_t) { HandleException(nullptr, error); });
    m_handle = mailbox.Register(this);
    LoadIcon();
    StartUpdater();
}

void TDM::HandleException(QObject* sender, std::exception_ptr error)
{
    if (!error) return;
    const TExceptionText text = Describe(error);
    if (m_log) {
        if (sender)
            m_log->ErrorFmt("%s系统错误[%s]:%s", ModuleClassName(sender).c_str(), text.className.c_str(),
                            text.message.c_str());
        else
            m_log->ErrorFmt("系统错误[%s]:%s", text.className.c_str(), text.message.c_str());
    }
    // Does not depend on m_log, so the box also appears before SetLog has been called.
    if (text.databaseError)
        ShowError(FormatMessageText(MessageText(TMessageTextKey::S_LoadData_Error), text.message));
}

intptr_t TDM::HandleMessage(uint32_t, intptr_t, intptr_t)
{
    return 0;
}

void TDM::LoadIcon()
{
    const QString path = QString::fromStdString(m_programFile + ".ico");
    std::error_code ec;
    // With the error_code form, a file that cannot be examined counts as missing and does not
    // throw out of the constructor.
    if (!std::filesystem::is_regular_file(m_programFile + ".ico", ec)) return;
    QImageReader reader(path);
    // The name always ends in ".ico", so the content has to decide the format.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (!image.isNull()) m_application.setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

void TDM::StartUpdater()
{
    const std::string updater = FolderOf(m_programFile) + "Update";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(updater, ec)) return;
    std::string error;
    const bool started = SpawnDetached(
        updater, {std::to_string(getpid()), "E0000", std::to_string(m_handle), m_programFile}, &error);
    if (!started && DebugSinkEnabled()) DebugOutput("the updater did not start: " + error);
}

} // namespace tradeshell
