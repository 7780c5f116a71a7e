// What the window tests share: the services a main window is made from, acting on a modal window
// from the event loop once it is up, keys sent to a window, and waiting for windows that free
// themselves.
#pragma once

#include "support/RecordingBoxes.h"
#include "support/TempDir.h"

#include "messages/MessageBoxes.h"
#include "messages/MessageService.h"
#include "messages/qt/QtMailbox.h"
#include "modules/ModuleService.h"
#include "modules/gui/MainWindowService.h"
#include "shell/MainWindow.h"
#include "skins/SkinService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tradeshell::test {

// How long a window may take to appear before the test gives up; only a hung test waits this long.
inline constexpr int kPatienceMs = 60000;

namespace detail {

inline void Poll(std::function<bool()> ready, std::function<void()> act, QElapsedTimer started)
{
    // Every poll is a timer of its own, so a modal loop that act opens does not stop later polls.
    QTimer::singleShot(5, [ready = std::move(ready), act = std::move(act), started]() mutable {
        if (ready()) {
            act();
            return;
        }
        if (started.elapsed() > kPatienceMs) {
            ADD_FAILURE() << "the window never came; closing every window";
            QApplication::closeAllWindows();
            return;
        }
        Poll(std::move(ready), std::move(act), started);
    });
}

} // namespace detail

// Runs act from the event loop as soon as ready() holds, e.g. inside the modal loop of a box.
inline void WhenReady(std::function<bool()> ready, std::function<void()> act)
{
    QElapsedTimer started;
    started.start();
    detail::Poll(std::move(ready), std::move(act), started);
}

// The first visible top-level window of type T for which match holds.
template <typename T, typename Match>
T* FindVisible(Match match)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<T*>(widget); window && window->isVisible() && match(*window)) return window;
    return nullptr;
}

inline void PressKey(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(&target, &release);
}

// Runs the event loop until done() holds; false if it never did.
inline bool RunUntil(const std::function<bool()>& done)
{
    QElapsedTimer started;
    started.start();
    while (!done()) {
        if (started.elapsed() > kPatienceMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// A main window's services over a temporary program folder: a real module service, skin service,
// main-window service and data store, the Qt mailbox, and message boxes that write down what they
// are asked and answer Confirm with confirmAnswer (2, Cancel, unless a test says otherwise). The
// test makes m_window; a test whose window holds parts of its own frees it before them.
class ShellWindowTest : public ::testing::Test {
protected:
    ShellWindowTest()
    {
        SetMailbox(&m_mailbox);
        m_boxes.confirmAnswer = 2;
        SetMessageBoxes(&m_boxes);
    }
    ~ShellWindowTest() override
    {
        m_window.reset();
        m_mainWindowService.reset();
        m_modules.reset();
        SetMessageBoxes(nullptr);
        SetMailbox(nullptr);
    }

    // Config.ini and Custom.ini [System] lines (UTF-8, written as GBK).
    void Config(const std::string& lines) { m_dir.WriteGbk("Config.ini", "[System]\r\n" + lines); }
    void Custom(const std::string& lines) { m_dir.WriteGbk("Custom.ini", "[System]\r\n" + lines); }

    // The services over the folder as it is now, with the command-line parameters.
    TModuleService& Services()
    {
        if (m_modules) return *m_modules;
        m_modules = std::make_unique<TModuleService>(m_dir.Dir(), parameters);
        m_skins = std::make_unique<TSkinService>(m_dir.PathOf("Skins/"), m_dir.PathOf("Users/"));
        m_mainWindowService = std::make_unique<TMainWindowService>(m_messageService);
        m_modules->SetSkinService(m_skins.get());
        m_modules->SetMessageService(&m_messageService);
        m_modules->SetMainWindowService(m_mainWindowService.get());
        return *m_modules;
    }

    // Back to a folder without services or window.
    void Reset()
    {
        m_window.reset();
        m_mainWindowService.reset();
        m_modules.reset();
        m_events.clear();
    }

    std::vector<std::string> parameters;
    TTempDir m_dir;
    TQtMailbox m_mailbox;
    std::vector<std::string> m_events;
    TRecordingBoxes m_boxes{m_events};
    TMessageService m_messageService{&m_mailbox};
    std::unique_ptr<TModuleService> m_modules;
    std::unique_ptr<TSkinService> m_skins;
    std::unique_ptr<TMainWindowService> m_mainWindowService;
    std::unique_ptr<Tfrm_Main> m_window;
};

} // namespace tradeshell::test
