// What the window tests share: acting on a modal window from the event loop once it is up, keys
// sent to a window, and waiting for windows that free themselves.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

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

} // namespace tradeshell::test
