/*
 * Hooks itself onto the application object, so eventFilter sees a key event before the widget it
 * is meant for. The static LockKeyFilter decides from the keysym and the modifiers alone, and its
 * true answer ends the event there.
 */
#include "LockKeyFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace tradeshell {

TLockKeyFilter::TLockKeyFilter(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("LockKeyFilter"));
    QCoreApplication::instance()->installEventFilter(this);
}

TLockKeyFilter::~TLockKeyFilter()
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool TLockKeyFilter::LockKeyFilter(const QKeyEvent& event)
{
    const bool ctrl = event.modifiers().testFlag(Qt::ControlModifier);
    const bool alt = event.modifiers().testFlag(Qt::AltModifier);
    switch (event.nativeVirtualKey()) {
    case kSuperL:
    case kPrint:
    case kSysReq: // Print Screen while Alt is down
    case kAltL:
    case kMetaL:  // the left Alt key while Shift is down
        return true;
    case kEscape: return ctrl || alt;
    case kTab:
    case kLeftTab: // Tab while Shift is down
    // Alt+Tab comes as kTab with Alt down and is swallowed; plain Tab gets false here and can
    // still move the focus.
    case kF4: return alt;
    case kSpace: return ctrl;
    default: return false;
    }
}

bool TLockKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        if (LockKeyFilter(*static_cast<QKeyEvent*>(event))) {
            // Releases and ShortcutOverride events are swallowed as well, but only presses add to
            // the count.
            if (event->type() == QEvent::KeyPress) ++m_swallowed;
            return true;
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tradeshell
