// THostEmbedding: on X11, a top-level window made a child of another program's window (the host
// of embedded mode), filling it and following the size the host gives it. It listens to the host
// window's structure events (StructureNotify, selected on the host window for this process's
// connection): ConfigureNotify resizes the child, DestroyNotify calls hostGone. On any other
// platform nothing is embedded and Embedded() is false. GUI thread.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;
class QWindow;

namespace tradeshell {

class THostEmbedding final : public QAbstractNativeEventFilter {
public:
    // Embeds window in host; error says why not when Embedded() is false.
    THostEmbedding(QWidget& window, uint32_t host, std::function<void()> hostGone);
    ~THostEmbedding() override;
    THostEmbedding(const THostEmbedding&) = delete;
    THostEmbedding& operator=(const THostEmbedding&) = delete;

    bool Embedded() const { return m_embedded; }
    const std::string& Error() const { return m_error; }
    // The window leaves the host's window and stops following it.
    void Detach();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> m_window;
    uint32_t m_host;
    std::function<void()> m_hostGone;
    QWindow* m_hostWindow = nullptr;
    bool m_embedded = false;
    std::string m_error;
};

} // namespace tradeshell
