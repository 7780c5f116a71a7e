// TfrmWait: the wait window. While the shell or a module does something slow on the GUI thread, a
// small always-on-top window shows a markup tip and an animation and keeps the user interface alive
// by letting pending messages run. Requests nest: the window goes when every ShowWait has had its
// HideWait, on a forced HideWait, or when its time-out runs out. GUI thread only.
#pragma once

#include "messages/Mailbox.h"
#include "messages/gui/QtMessageBoxes.h"

#include <QWidget>

#include <cstdint>
#include <string_view>

class QTimer;

namespace tradeshell {

namespace kit {
class TGxHTMLLabel;
}

class TWaitAnimation;
class TWaitPanel;

class TfrmWait final : public QWidget, private IMailReceiver {
    Q_OBJECT
    Q_PROPERTY(bool MayClose READ MayClose)
    Q_PROPERTY(int AnimationFrame READ AnimationFrame)

public:
    static constexpr uint32_t kStepAnimation = 0x500; // sent to the window's own handle
    static constexpr int kWidth = 352;
    static constexpr int kHeight = 71;

    // Creates the window when there is none, counts one more request and shows the tip (markup).
    // timeoutMs: the window goes by itself after that long; -1 (or any other value up to 0) sets no
    // time-out and cancels a running one. A later time-out restarts with the new interval.
    static void ShowWait(std::string_view text, int32_t timeoutMs);
    // Counts one request less (all of them when forced); at 0 the window is hidden and freed.
    // Nothing happens when there is no window.
    static void HideWait(bool force);

    // The one wait window, nullptr when there is none.
    static TfrmWait* Current();
    static int32_t NestingCount();

    // The handle under which the window takes kStepAnimation; 0 without a mailbox.
    TMailHandle Handle() const { return m_handle; }
    bool MayClose() const { return m_mayClose; }
    int AnimationFrame() const;

    // The time-out ran out: the window goes whatever the nesting.
    void TimerTimer();
    // Every 10 ms while waiting: repaint, then let pending messages run once.
    void Timer1Timer();

    // The form's components, owned by it.
    TWaitPanel* const RzPanel1;
    kit::TGxHTMLLabel* const lb_Tips;
    TWaitAnimation* const ani_Wait;
    QTimer* const Timer;  // the time-out
    QTimer* const Timer1; // the pump

protected:
    // While waiting a close is refused, whoever asks.
    void closeEvent(QCloseEvent* event) override;

private:
    TfrmWait();
    ~TfrmWait() override;

    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override;
    void Free();

    TMailHandle m_handle = 0;
    bool m_mayClose = false;
};

// The wait window as the message boxes forward to it.
class TWaitWindowProvider final : public IWaitWindow {
public:
    void ShowWait(std::string_view text, int32_t timeoutMs) override { TfrmWait::ShowWait(text, timeoutMs); }
    void HideWait(bool force) override { TfrmWait::HideWait(force); }
};

} // namespace tradeshell
