/*
 * Reparents a window into a host window of another X11 client and keeps it at the host's size. The
 * constructor asks for the host's geometry and events, then embeds; from then on nativeEventFilter
 * reacts to the host's changes until Detach. Each early return leaves m_embedded false, which
 * makes Detach and the filter do nothing.
 */
#include "shell/HostEmbedding.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tradeshell {

namespace {

xcb_connection_t* QtConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

THostEmbedding::THostEmbedding(QWidget& window, uint32_t host, std::function<void()> hostGone)
    : m_window(&window), m_host(host), m_hostGone(std::move(hostGone))
{
    xcb_connection_t* connection = QtConnection();
    if (!connection) {
        m_error = "not on X11";
        return;
    }
    // Waits for the server's answer; a null reply means the host does not exist. The reply is
    // malloc'ed by xcb, hence the free below.
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, host), nullptr);
    if (!geometry) {
        m_error = "the host window is gone";
        return;
    }
    const int width = geometry->width, height = geometry->height;
    std::free(geometry);

    // The host's size and its end reach this process only once it asks for them.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, host, XCB_CW_EVENT_MASK, &mask);
    qGuiApp->installNativeEventFilter(this);

    // Forces the native window into being, as windowHandle() may be null before that.
    window.winId();
    m_hostWindow = QWindow::fromWinId(host);
    window.windowHandle()->setParent(m_hostWindow);
    window.setGeometry(0, 0, width, height);
    xcb_flush(connection);
    m_embedded = true;
}

THostEmbedding::~THostEmbedding()
{
    Detach();
    // Only after Detach: a QWindow deletes its child windows, so the embedded window must have
    // left it first.
    delete m_hostWindow;
}

void THostEmbedding::Detach()
{
    if (!m_embedded) return;
    m_embedded = false;
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    if (m_window && m_window->windowHandle()) m_window->windowHandle()->setParent(nullptr);
}

bool THostEmbedding::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_embedded || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    switch (event->response_type & 0x7F) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
        if (configure->window == m_host && m_window && m_window->size() != QSize(configure->width, configure->height))
            m_window->setGeometry(0, 0, configure->width, configure->height);
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (destroyed->window == m_host && m_hostGone) m_hostGone();
        break;
    }
    default: break;
    }
    return false;
}

} // namespace tradeshell
