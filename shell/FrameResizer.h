// Resizing the borderless main window by its frame: cn_Main is the only part of the window that no
// child covers (its two-pixel frame). Only its own mouse events count, not those its children pass
// on, and its cursor is for the frame alone: its children show the arrow unless they choose their
// own. The pointer's zone sets the cursor; a press arms the resize and the next move in a zone
// hands it to the window system, which runs the sizing itself. A window system that refuses leaves
// the window as it is. GUI thread.
#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

#include <functional>
#include <optional>

class QWidget;

namespace tradeshell {

struct TResizeZone {
    Qt::CursorShape cursor;
    Qt::Edges edges;
    bool operator==(const TResizeZone&) const = default;
};

// The zone of a point of a frame of that size (10 pixels wide along every edge); nothing inside.
std::optional<TResizeZone> ResizeZoneAt(QPoint point, QSize frame);

class TFrameResizer final : public QObject {
    Q_OBJECT

public:
    // Watches frame, whose window is resized. blocked() holds while the frame must not resize
    // (embedded); maximised() while the cursor stays the default one.
    TFrameResizer(QWidget& frame, std::function<bool()> blocked, std::function<bool()> maximised);

    bool ResizeArmed() const { return m_armed; }
    // The frame got the focus: the pointer's current position decides the cursor.
    void CheckPointer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PointerAt(QPoint point);
    static void KeepArrow(QWidget& child);

    QWidget& m_frame;
    std::function<bool()> m_blocked;
    std::function<bool()> m_maximised;
    bool m_armed = false;
};

} // namespace tradeshell
