/*
 * Holds back boxes and notices while the screen is locked and passes them to the inner boxes
 * afterwards. Boxes must return an answer, so AfterUnlock blocks its caller in a nested event
 * loop; notices return nothing, so they are queued and shown by ShowWaitingPopups on the Unlocked
 * signal.
 */
#include "LockAwareMessageBoxes.h"

#include "LockState.h"
#include "startup/DebugSink.h"

#include <QEventLoop>

namespace tradeshell {

TLockAwareMessageBoxes::TLockAwareMessageBoxes(IMessageBoxes& inner) : TForwardingMessageBoxes(inner)
{
    setObjectName(QStringLiteral("LockAwareMessageBoxes"));
    connect(&TLockState::Instance(), &TLockState::Unlocked, this, &TLockAwareMessageBoxes::ShowWaitingPopups);
}

void TLockAwareMessageBoxes::WaitForUnlock()
{
    const TLockState& state = TLockState::Instance();
    if (!state.Locking() || state.InOwnBox()) return;
    ++m_waitingBoxes;
    // Each waiting box nests a loop of its own inside the earlier ones. Unlocked ends them all,
    // but the innermost returns first, so the box raised last is shown first. The counter covers
    // the nested waits.
    QEventLoop loop;
    connect(&state, &TLockState::Unlocked, &loop, &QEventLoop::quit);
    if (state.Locking()) loop.exec();
    --m_waitingBoxes;
}

template <class Show>
int32_t TLockAwareMessageBoxes::AfterUnlock(std::string_view text, Show show)
{
    // The caller's text may not outlive the events that run while the box waits.
    const std::string held(text);
    WaitForUnlock();
    return show(std::string_view(held));
}

int32_t TLockAwareMessageBoxes::ShowInfo(std::string_view text)
{
    return AfterUnlock(text, [this](std::string_view held) { return m_inner.ShowInfo(held); });
}

int32_t TLockAwareMessageBoxes::ShowSuccess(std::string_view text)
{
    return AfterUnlock(text, [this](std::string_view held) { return m_inner.ShowSuccess(held); });
}

int32_t TLockAwareMessageBoxes::ShowError(std::string_view text)
{
    return AfterUnlock(text, [this](std::string_view held) { return m_inner.ShowError(held); });
}

int32_t TLockAwareMessageBoxes::ShowWarning(std::string_view text)
{
    return AfterUnlock(text, [this](std::string_view held) { return m_inner.ShowWarning(held); });
}

int32_t TLockAwareMessageBoxes::Confirm(std::string_view text, int32_t buttonSet)
{
    return AfterUnlock(text, [this, buttonSet](std::string_view held) { return m_inner.Confirm(held, buttonSet); });
}

void TLockAwareMessageBoxes::ShowPopup(std::string_view text, std::string_view title, TPopupDetailAction detail,
                                       bool stay)
{
    if (!TLockState::Instance().Locking()) {
        m_inner.ShowPopup(text, title, std::move(detail), stay);
        return;
    }
    // With 100 notices waiting, a new one pushes out the oldest, so the queue stays at 100.
    if (m_popups.size() >= kMaxWaitingPopups) {
        m_popups.pop_front();
        ++m_droppedPopups;
        if (DebugSinkEnabled()) DebugOutput("lock screen: too many notices wait for the unlock, the oldest is dropped");
    }
    m_popups.push_back({std::string(text), std::string(title), std::move(detail), stay});
}

void TLockAwareMessageBoxes::ShowWaitingPopups()
{
    // The queue is emptied before anything is shown, so a notice queued meanwhile is neither lost
    // nor mixed into this round.
    std::deque<TPopup> popups = std::move(m_popups);
    m_popups.clear();
    for (TPopup& popup : popups) m_inner.ShowPopup(popup.text, popup.title, std::move(popup.detail), popup.stay);
}

} // namespace tradeshell
