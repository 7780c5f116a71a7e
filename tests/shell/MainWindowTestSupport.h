// The main window under test: the services of ShellWindowTest, a capturing debug sink, and parts
// that record every call the window makes on them. Qt 6.4's offscreen platform has one screen whose
// work area is 800 x 800: the frame modes are measured against it.
#pragma once

#include "ShellTestSupport.h"

#include "startup/DebugSink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>

#include <memory>
#include <string>
#include <vector>

namespace tradeshell::test {

// Records the status-bar calls as "name args".
class TRecordingStatusBar final : public IMainStatusBar {
public:
    // Holds a reference to the list, which the recording pages share, so one list shows the order
    // of calls across both parts.
    explicit TRecordingStatusBar(std::vector<std::string>& events) : m_events(events) {}
    void ShowLinkActivity(Tfrm_Main&, intptr_t serverId, intptr_t event) override
    {
        Add("link " + std::to_string(serverId) + " " + std::to_string(event));
    }
    void ShowStatusText(Tfrm_Main&, std::string_view text, bool error) override
    {
        Add(std::string(error ? "error " : "status ") + std::string(text));
    }
    void ShowProgress(Tfrm_Main&, intptr_t maximum, intptr_t position) override
    {
        Add("progress " + std::to_string(maximum) + " " + std::to_string(position));
    }
    void StartNewMessage(Tfrm_Main&) override { Add("new message"); }
    void ToggleTray(Tfrm_Main&, intptr_t id) override { Add("tray " + std::to_string(id)); }
    void RunTradeDateTimer(Tfrm_Main&) override { Add("trade date timer"); }
    void DetachMessageHook(Tfrm_Main&) override { Add("detach hook"); }
    void Release(Tfrm_Main&) override { Add("release status bar"); }

private:
    void Add(std::string event) { m_events.push_back(std::move(event)); }
    std::vector<std::string>& m_events;
};

class TRecordingPages final : public IMainPages {
public:
    explicit TRecordingPages(std::vector<std::string>& events) : m_events(events) {}
    void BuildPages(Tfrm_Main&) override { m_events.push_back("build pages"); }
    void BuildSystemMenu(Tfrm_Main&) override { m_events.push_back("build system menu"); }
    // Writes down the size the window has at the moment of the call, which shows whether a new
    // geometry was in place before the page was told to resize.
    void ResizeActivePage(Tfrm_Main& window) override
    {
        m_events.push_back("resize page " + std::to_string(window.width()) + "x" + std::to_string(window.height()));
    }
    QAbstractButton* FindTitleButton(Tfrm_Main&, std::string_view caption) override
    {
        m_events.push_back("find button " + std::string(caption));
        return button;
    }
    void Release(Tfrm_Main&) override { m_events.push_back("release pages"); }

    // Returned by each title button look-up and not owned. Null, the initial value, makes the
    // look-up find nothing.
    QAbstractButton* button = nullptr;

private:
    std::vector<std::string>& m_events;
};

class MainWindowTest : public ShellWindowTest {
protected:
    // The sink is replaced before a window exists, so the lines traced while one is being created
    // are captured too. Each line is copied, as the view need not outlive the call.
    MainWindowTest()
    {
        m_previousSink = SetDebugSink([this](std::string_view line) { m_trace.emplace_back(line); });
    }
    ~MainWindowTest() override
    {
        // The window belongs to the base class, so without this reset it would outlive m_statusBar
        // and m_pages, which are destroyed first.
        m_window.reset(); // it holds the recording parts
        // The capturing sink writes to m_trace through this object, so it must be taken out before
        // the members go. It stays in place until the window is gone.
        SetDebugSink(m_previousSink);
    }

    // Creates the window on the first call and returns the same one afterwards. Data the window
    // reads while it is being created must be stored before that first call. Services() comes
    // first because the parameters dereference m_modules and m_skins.
    Tfrm_Main& Window()
    {
        if (m_window) return *m_window;
        Services();
        m_window = std::make_unique<Tfrm_Main>(TMainWindowParams{
            *m_modules, *m_skins, nullptr, &m_pages, &m_statusBar, nullptr,
            [this](std::string_view path) { m_events.push_back("way out " + std::string(path)); }});
        return *m_window;
    }

    Tfrm_Main& Shown()
    {
        Tfrm_Main& window = Window();
        window.show();
        // Handles the events that show() queued, so a caller does not meet them later in the
        // middle of its own checks.
        QCoreApplication::processEvents();
        return window;
    }

    template <typename T = QWidget>
    T* Child(const char* name)
    {
        T* child = Window().findChild<T*>(name);
        // A fatal assertion cannot be used in a function that returns a value, so a missing child
        // fails the test but the caller still receives null.
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Finds the text anywhere within a single captured line. Clearing m_events does not clear the
    // trace, so lines from the creation of the window count as well.
    bool Traced(const std::string& part) const
    {
        for (const std::string& line : m_trace)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> m_trace;
    TRecordingStatusBar m_statusBar{m_events};
    TRecordingPages m_pages{m_events};
    TDebugSinkFunction m_previousSink;
};

} // namespace tradeshell::test
