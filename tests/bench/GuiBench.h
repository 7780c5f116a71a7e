// What the benchmarks on the GUI thread share: the offscreen application, message boxes that only
// count, running the event loop for a while, and a 10 ms timer that records how late each tick comes.
#pragma once

#include "messages/MessageBoxes.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

namespace tradeshell::bench {

// The QApplication of a benchmark, on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
class TBenchApplication {
private:
    static bool ChoosePlatform()
    {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return true;
    }

    bool m_platformChosen = ChoosePlatform(); // before the application below is made
    int m_argc = 1;
    char m_name[17] = "tradeshell-bench";
    char* m_argv[2] = {m_name, nullptr};
    QApplication m_application{m_argc, m_argv};
};

// Message boxes that only count: nothing should ask anything during a run.
class TSilentBoxes final : public IMessageBoxes {
public:
    int32_t ShowInfo(std::string_view) override { return Count(); }
    int32_t ShowSuccess(std::string_view) override { return Count(); }
    int32_t ShowError(std::string_view) override { return Count(); }
    int32_t ShowWarning(std::string_view) override { return Count(); }
    int32_t Confirm(std::string_view, int32_t) override { return Count(); }
    void ShowWait(std::string_view, int32_t) override {}
    void HideWait(bool) override {}
    void ShowPopup(std::string_view, std::string_view, TPopupDetailAction, bool) override {}
    int shown = 0;

private:
    int32_t Count()
    {
        ++shown;
        return 1;
    }
};

inline double Percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

template <class Duration>
void RunEventsFor(Duration duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// A 10 ms precise timer on the GUI thread. While measuring, each tick records how much later than
// 10 ms after the one before it came, and runs onTick.
class TTimerLateness {
public:
    static constexpr std::chrono::milliseconds kPeriod{10};

    explicit TTimerLateness(std::function<void()> onTick = {}) : m_onTick(std::move(onTick))
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kPeriod);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            if (m_measuring) {
                m_lateMs.push_back(std::chrono::duration<double, std::milli>(now - m_last - kPeriod).count());
                if (m_onTick) m_onTick();
            }
            m_last = now;
        });
        m_timer.start();
    }
    void Measure(bool on)
    {
        m_measuring = on;
        m_last = std::chrono::steady_clock::now();
    }
    void Stop() { m_timer.stop(); }
    const std::vector<double>& LateMs() const { return m_lateMs; }
    double Worst() const { return m_lateMs.empty() ? 0 : *std::max_element(m_lateMs.begin(), m_lateMs.end()); }

private:
    std::function<void()> m_onTick;
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_last;
    bool m_measuring = false;
    std::vector<double> m_lateMs;
};

} // namespace tradeshell::bench
