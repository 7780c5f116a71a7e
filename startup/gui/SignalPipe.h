// The signals that ask the program to end (SIGTERM, SIGINT, SIGHUP), brought to the GUI thread:
// the handler only writes the signal's number into a pipe, and a socket notifier on the pipe's
// other end runs the reaction on the GUI thread, where anything may be done.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tradeshell {

class TSignalPipe final : public QObject {
public:
    using TReaction = std::function<void(int signalNumber)>;

    // Installs the handlers. GUI thread, once the QApplication exists; one object per process.
    explicit TSignalPipe(TReaction reaction, QObject* parent = nullptr);
    ~TSignalPipe() override;

    // The name of a signal for messages: "SIGTERM".
    static const char* SignalName(int signalNumber);

private:
    void Drain();

    TReaction m_reaction;
    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tradeshell
