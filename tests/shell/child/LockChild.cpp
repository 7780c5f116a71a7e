// The lock screen as the X11 test runs it: a shell with one lock service, locked at once on the
// platform the environment names. It reports on standard output, one line each:
//   grabbed                      the lock window holds the keyboard grab
//   holder <class>               the grab moved to a window of that class
//   seen <keysym> <modifiers>    a key press reached the process (before the lock's filter)
//   passed <keysym>              a key press got past the lock's filter
//   unlocked                     Lock returned true (the program then ends with exit code 3)
// Argument: the program folder (Trade.Password is set to the digest of "pass1").
#include "messages/MessageService.h"
#include "messages/PlainMailbox.h"
#include "messages/gui/QtMessageBoxes.h"
#include "modules/ModuleService.h"
#include "modules/gui/MainWindowService.h"
#include "shell/KeyboardGrab.h"
#include "shell/LockAwareMessageBoxes.h"
#include "shell/LockScreen.h"
#include "text/Md5.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>

using namespace tradeshell;

namespace {

void Say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Reports the key presses as they reach the application's windows.
class TKeySpy final : public QObject {
public:
    explicit TKeySpy(const char* word) : m_word(word) { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
            auto* key = static_cast<QKeyEvent*>(event);
            Say(QStringLiteral("%1 %2 %3")
                    .arg(QLatin1String(m_word))
                    .arg(key->nativeVirtualKey(), 0, 16)
                    .arg(int(key->modifiers()), 0, 16));
        }
        return false;
    }

private:
    const char* m_word;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const std::string programDir = argv[1];

    TPlainMailbox mailbox;
    SetMailbox(&mailbox);
    TQtMessageBoxes qtBoxes(programDir);
    TLockAwareMessageBoxes boxes(qtBoxes);
    SetMessageBoxes(&boxes);
    TMessageService messages(&mailbox);
    TMainWindowService mainWindow(messages);
    TModuleService modules(programDir, {});
    modules.DataStore().SetString("Trade.Password", Md5UpperHex("pass1"));
    TModuleLockScreen lock(mainWindow, modules, nullptr);

    // Installed before the lock's filter, so it runs after it: it sees what got past.
    TKeySpy passed("passed");
    TKeySpy* seen = nullptr;
    QWidget* lastHolder = nullptr;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TfrmLockScreen* window = lock.Window();
        if (!window) return;
        if (!seen) seen = new TKeySpy("seen"); // after the lock's filter: runs before it
        QWidget* holder = window->KeyboardGrab()->HolderWindow();
        if (holder == lastHolder) return;
        if (holder && !lastHolder && holder == window) Say(QStringLiteral("grabbed"));
        lastHolder = holder;
        if (holder) Say(QStringLiteral("holder %1").arg(QLatin1String(holder->metaObject()->className())));
    });
    watch.start(20);
    QTimer::singleShot(0, [&] {
        if (lock.Lock("x11 test")) Say(QStringLiteral("unlocked"));
        std::fflush(stdout);
        std::_Exit(3);
    });
    return app.exec();
}
