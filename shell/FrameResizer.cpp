/*
 * Turns the frame's own mouse events into a cursor and, after a press, into a resize run by the
 * window system. The event filter feeds positions to PointerAt, which asks ResizeZoneAt for the
 * zone, sets its cursor and starts the resize if one is armed. m_armed links the events: a press
 * on the frame sets it, and the release or the move that starts the resize clears it.
 */
#include "shell/FrameResizer.h"

#include "startup/DebugSink.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <string>

namespace tradeshell {

namespace {

constexpr int kZone = 10;
// The window is too small for resizing by the frame up to this size.
constexpr int kMinimumWidth = 200, kMinimumHeight = 100;

std::string EdgesText(Qt::Edges edges)
{
    std::string text;
    if (edges & Qt::TopEdge) text += "top ";
    if (edges & Qt::BottomEdge) text += "bottom ";
    if (edges & Qt::LeftEdge) text += "left ";
    if (edges & Qt::RightEdge) text += "right ";
    if (!text.empty()) text.pop_back();
    return text;
}

} // namespace

// Both bounds belong to the edges: at a width of 300, x up to 10 is left, 290 and above is right,
// 11 to 289 is the middle. In a frame of 300 by 200, (5, 50) gives the left edge and (5, 5) the
// top left corner.
std::optional<TResizeZone> ResizeZoneAt(QPoint point, QSize frame)
{
    const int x = point.x(), y = point.y(), w = frame.width(), h = frame.height();
    const bool left = x <= kZone, right = x >= w - kZone, middleX = x > kZone && x < w - kZone;
    const bool top = y <= kZone, bottom = y >= h - kZone, middleY = y > kZone && y < h - kZone;
    // First match wins, in this order.
    if (left && middleY) return TResizeZone{Qt::SizeHorCursor, Qt::LeftEdge};
    if (right && middleY) return TResizeZone{Qt::SizeHorCursor, Qt::RightEdge};
    if (middleX && top) return TResizeZone{Qt::SizeVerCursor, Qt::TopEdge};
    if (left && top) return TResizeZone{Qt::SizeFDiagCursor, Qt::TopEdge | Qt::LeftEdge};
    if (right && top) return TResizeZone{Qt::SizeBDiagCursor, Qt::TopEdge | Qt::RightEdge};
    if (middleX && bottom) return TResizeZone{Qt::SizeVerCursor, Qt::BottomEdge};
    if (left && bottom) return TResizeZone{Qt::SizeBDiagCursor, Qt::BottomEdge | Qt::LeftEdge};
    if (right && bottom) return TResizeZone{Qt::SizeFDiagCursor, Qt::BottomEdge | Qt::RightEdge};
    return std::nullopt;
}

TFrameResizer::TFrameResizer(QWidget& frame, std::function<bool()> blocked, std::function<bool()> maximised)
    : QObject(&frame), m_frame(frame), m_blocked(std::move(blocked)), m_maximised(std::move(maximised))
{
    // Without tracking, moves arrive only while a button is down, and the cursor would not change
    // on a plain hover.
    frame.setMouseTracking(true);
    frame.installEventFilter(this);
    for (QWidget* child : frame.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) KeepArrow(*child);
}

// A child without a cursor of its own would show the frame's resize cursor.
void TFrameResizer::KeepArrow(QWidget& child)
{
    if (!child.testAttribute(Qt::WA_SetCursor)) child.setCursor(Qt::ArrowCursor);
}

void TFrameResizer::CheckPointer() { PointerAt(m_frame.mapFromGlobal(QCursor::pos())); }

void TFrameResizer::PointerAt(QPoint point)
{
    if (m_blocked()) return;
    if (m_maximised()) {
        m_frame.unsetCursor();
        return;
    }
    QWidget* window = m_frame.window();
    if (window->width() <= kMinimumWidth || window->height() <= kMinimumHeight) return;
    std::optional<TResizeZone> zone = ResizeZoneAt(point, m_frame.size());
    // No zone leaves an armed press armed: a later move into a zone, before the release, still
    // starts the resize.
    if (!zone) return;
    m_frame.setCursor(zone->cursor);
    if (!m_armed) return;
    // Disarmed before the hand-over, because the window system may take the release for itself and
    // the filter would then never see it.
    m_armed = false;
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    QWindow* handle = window->windowHandle();
    const bool started = handle && handle->startSystemResize(zone->edges);
    if (DebugSinkEnabled())
        DebugOutput("SYS Main window resize by the " + EdgesText(zone->edges) + " edge: " +
                    (started ? "started" : "refused by the window system"));
}

bool TFrameResizer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_frame) return false;
    // A mouse event a child passes on is over the child, not over the frame.
    auto onFrame = [this](QEvent* e) { return !m_frame.childAt(static_cast<QMouseEvent*>(e)->position().toPoint()); };
    switch (event->type()) {
    case QEvent::MouseMove:
        if (onFrame(event)) PointerAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::MouseButtonPress:
        if (!m_blocked() && onFrame(event)) m_armed = true;
        break;
    case QEvent::ChildPolished:
        // A child added later gets its arrow here rather than when it is added, so a cursor chosen
        // in its constructor is already set and is kept.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) KeepArrow(*child);
        break;
    case QEvent::MouseButtonRelease: m_armed = false; break;
    case QEvent::FocusIn: CheckPointer(); break;
    default: break;
    }
    // Events are only watched; the frame still handles them itself.
    return false;
}

} // namespace tradeshell
