// The entry point of tradeshell: the application, the process's locale, the lock file of the
// running copies, the data module, the framework's start, the main window and the loop. The loop
// never ends by itself: every way out of the process goes through LeaveProcess.
#include "AnnouncedMessageBoxes.h"
#include "Application.h"
#include "DataModule.h"
#include "Framework.h"
#include "HostWindow.h"
#include "InstanceLock.h"
#include "MainWindowStart.h"
#include "ProcessLocale.h"
#include "SignalPipe.h"

#include "kit/Fonts.h"
#include "messages/MessageTexts.h"
#include "messages/gui/QtMessageBoxes.h"
#include "messages/qt/QtMailbox.h"
#include "shell/LockAwareMessageBoxes.h"
#include "shell/WaitWindow.h"
#include "startup/Restart.h"
#include "startup/RuntimeFolder.h"
#include "startup/SecretHandOff.h"
#include "startup/SysLog.h"
#include "startup/WayOut.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tradeshell;

// The arguments Qt sees: the program's own, with "-platform xcb" in front unless the user chose a
// platform (QT_QPA_PLATFORM or -platform). The display is X11, under Wayland through XWayland:
// notices are placed by position, the lock window grabs the keyboard and embedding needs a native
// parent window.
class TQtArguments {
public:
    TQtArguments(int argc, char** argv) : m_arguments(argv, argv + argc)
    {
        if (!PlatformChosen()) m_arguments.insert(m_arguments.begin() + (m_arguments.empty() ? 0 : 1), {"-platform", "xcb"});
        for (std::string& argument : m_arguments) m_pointers.push_back(argument.data());
        m_pointers.push_back(nullptr);
        count = int(m_arguments.size());
    }
    char** Values() { return m_pointers.data(); }
    // The command-line parameters once Qt has taken out its own options.
    std::vector<std::string> Parameters() const
    {
        std::vector<std::string> parameters;
        for (int i = 1; i < count; ++i) parameters.emplace_back(m_pointers[size_t(i)]);
        return parameters;
    }

    int count = 0;

private:
    bool PlatformChosen() const
    {
        if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
        for (size_t i = 1; i < m_arguments.size(); ++i) {
            const std::string_view argument = m_arguments[i];
            if (argument == "-platform" || argument == "--platform" || argument.starts_with("-platform=") ||
                argument.starts_with("--platform="))
                return true;
        }
        return false;
    }

    std::vector<std::string> m_arguments;
    std::vector<char*> m_pointers;
};

std::string FolderOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// The lock file in the per-user runtime folder. Nothing depends on it inside this process, so a
// folder or file that cannot be used is reported and the start goes on.
void TakeInstanceLock(TInstanceLock& lock, const std::string& programFile)
{
    const TRuntimeFolder folder = FindRuntimeFolder();
    std::string error = folder.error;
    if (folder.path.empty() || !lock.Acquire(folder.path, programFile, error)) {
        std::fprintf(stderr, "tradeshell: %s\n", error.c_str());
        return;
    }
    AddCleanUpStep("release the lock file", [&lock] { lock.Release(); });
}

} // namespace

int main(int argc, char** argv)
{
    SetProgramFile(argc > 0 ? argv[0] : "");
    const std::string programFile = ProgramFile();
    // Before any thread runs: taking it changes the environment.
    std::optional<std::string> handedOffPassword = TakeHandedOffSecret();

    TQtArguments arguments(argc, argv);
    TApplication application(arguments.count, arguments.Values());
    SetProcessLocale();
    // A dialog that closes while the main window is hidden must not end the program.
    application.setQuitOnLastWindowClosed(false);

    TFramework framework;
    framework.programDir = FolderOf(programFile);
    framework.handedOffPassword = std::move(handedOffPassword);
    framework.parameters = arguments.Parameters();
    framework.application = &application;

    TQtMailbox mailbox;
    SetMailbox(&mailbox);
    TSignalPipe signalPipe([&framework](int signalNumber) {
        const char* name = TSignalPipe::SignalName(signalNumber);
        if (framework.log) framework.log->InfoFmt("收到信号%s,程序退出", name);
        LeaveProcess(std::string("signal: ") + name, 0);
    });

    // What a failed start needs to show its box, and what the modules find installed.
    kit::InstallFontSubstitutions();
    LoadMessageTexts(framework.programDir);
    TQtMessageBoxes qtBoxes(framework.programDir);
    TWaitWindowProvider waitWindow;
    qtBoxes.SetWaitWindow(&waitWindow);
    // While the screen is locked the boxes modules raise wait for the unlock; a box that shows is
    // announced on the debug sink.
    TAnnouncedMessageBoxes announcedBoxes(qtBoxes);
    TLockAwareMessageBoxes boxes(announcedBoxes);
    SetMessageBoxes(&boxes);
    framework.messageBoxes = &qtBoxes;

    TInstanceLock instanceLock;
    TakeInstanceLock(instanceLock, programFile);

    TDM dataModule(application, mailbox, programFile);
    framework.dataModule = &dataModule;

    // Embedded mode: the host program names its window; the six parameters stay as they are.
    const THostWindow host = FindHostWindow(std::getenv(kHostWindowVariable));
    framework.hostWindowProblem = host.problem;
    if (StartFramework(framework, host.window, nullptr)) CreateMainWindow(framework);

    const int exitCode = application.exec();
    LeaveProcess("event loop ended", exitCode);
}
