#include "QtMailbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <stdexcept>

namespace tradeshell {

namespace {

QEvent::Type WakeEventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

// Lives on the GUI thread; each wake event runs the mailbox's pending batch.
class TQtMailbox::TDispatcher final : public QObject {
public:
    explicit TDispatcher(TMailQueue& queue) : m_queue(queue) {}

    bool event(QEvent* event) override
    {
        if (event->type() != WakeEventType()) return QObject::event(event);
        try {
            m_queue.DispatchPending();
        } catch (...) {
            // The queue reports what handlers throw; nothing may unwind into Qt's event loop.
        }
        return true;
    }

private:
    TMailQueue& m_queue;
};

TQtMailbox::TQtMailbox()
    : TQueuedMailbox([this] {
          // postEvent is thread-safe and takes ownership of the event.
          QCoreApplication::postEvent(m_dispatcher.get(), new QEvent(WakeEventType()));
      })
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application) throw std::logic_error("TQtMailbox: no QCoreApplication exists");
    if (QThread::currentThread() != application->thread())
        throw std::logic_error("TQtMailbox: must be created on the application's thread");
    m_dispatcher = std::make_unique<TDispatcher>(Queue());
}

TQtMailbox::~TQtMailbox()
{
    // Closed first, so that no thread posts a wake event to the dispatcher any more; deleting the
    // dispatcher then removes the wake events still pending for it.
    Queue().Close();
    m_dispatcher.reset();
}

void TQtMailbox::ProcessPending()
{
    if (!IsGuiThread()) return;
    // Run directly as well as through the wake event: inside a handler, the rest of the running
    // batch has no event of its own.
    Queue().DispatchPending();
    QCoreApplication::processEvents();
}

} // namespace tradeshell
