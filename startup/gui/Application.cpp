/*
 * Wraps Qt's event delivery in a catch-all and passes what it catches to the installed handler, or
 * to the debug sink if there is none or it throws.
 */
#include "Application.h"

#include "startup/DebugSink.h"

namespace tradeshell {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TApplication* TApplication::Instance()
{
    // Gives nullptr when no application exists or when it is of another class.
    return dynamic_cast<TApplication*>(QCoreApplication::instance());
}

void TApplication::HandleException(QObject* sender, std::exception_ptr error)
{
    try {
        if (m_onException) {
            m_onException(sender, error);
            return;
        }
    } catch (...) {
        // The handler itself failed: nothing else is left to tell.
    }
    if (DebugSinkEnabled()) DebugOutput("unhandled exception in an event handler");
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(receiver, std::current_exception());
        // Tells Qt that the event was not handled.
        return false;
    }
}

} // namespace tradeshell
