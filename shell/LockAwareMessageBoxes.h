// TLockAwareMessageBoxes: the message boxes as installed while a lock may come. It forwards to the
// GUI's boxes (TQtMessageBoxes), except while the screen is locked: a box or question that a
// module raises then waits, with the events still running, until the unlock and shows after it;
// a pop-up notice waits in a bounded queue and shows, in its order and with its own timer, after
// the unlock. The lock's own error box and exit question (TLockState::TOwnBox) show at once.
// GUI thread.
#pragma once

#include "messages/MessageBoxes.h"

#include <QObject>

#include <cstddef>
#include <deque>
#include <string>

namespace tradeshell {

class TLockAwareMessageBoxes final : public QObject, public TForwardingMessageBoxes {
    Q_OBJECT
    Q_PROPERTY(int WaitingPopups READ WaitingPopups)
    Q_PROPERTY(int WaitingBoxes READ WaitingBoxes)

public:
    // Beyond this many waiting notices the oldest is dropped (and counted).
    static constexpr size_t kMaxWaitingPopups = 100;

    explicit TLockAwareMessageBoxes(IMessageBoxes& inner);

    int32_t ShowInfo(std::string_view text) override;
    int32_t ShowSuccess(std::string_view text) override;
    int32_t ShowError(std::string_view text) override;
    int32_t ShowWarning(std::string_view text) override;
    int32_t Confirm(std::string_view text, int32_t buttonSet) override;
    void ShowPopup(std::string_view text, std::string_view title, TPopupDetailAction detail, bool stay) override;

    int WaitingPopups() const { return int(m_popups.size()); }
    int WaitingBoxes() const { return m_waitingBoxes; }
    size_t DroppedPopups() const { return m_droppedPopups; }

private:
    struct TPopup {
        std::string text, title;
        TPopupDetailAction detail;
        bool stay;
    };

    // Returns once no lock holds the box back.
    void WaitForUnlock();
    template <class Show>
    int32_t AfterUnlock(std::string_view text, Show show);
    void ShowWaitingPopups();

    std::deque<TPopup> m_popups;
    size_t m_droppedPopups = 0;
    int m_waitingBoxes = 0;
};

} // namespace tradeshell
