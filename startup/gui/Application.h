// TApplication: the program's QApplication. Every exception that would reach the event loop from
// an event handler stops in notify and goes to the installed handler with the object that received
// the event, so that the program goes on.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace tradeshell {

class TApplication final : public QApplication {
public:
    // sender: the object whose event handler raised; nullptr when there is none.
    using TExceptionHandler = std::function<void(QObject* sender, std::exception_ptr error)>;

    TApplication(int& argc, char** argv);

    // GUI thread. Without a handler the exception is written to the debug sink.
    void SetExceptionHandler(TExceptionHandler handler) { m_onException = std::move(handler); }
    // Hands an exception to the handler as notify does.
    void HandleException(QObject* sender, std::exception_ptr error);

    bool notify(QObject* receiver, QEvent* event) override;

    static TApplication* Instance();

private:
    TExceptionHandler m_onException;
};

} // namespace tradeshell
