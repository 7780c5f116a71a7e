// The main window under test: a real module service, skin service, main-window service and data
// store over a temporary program folder, the Qt mailbox, message boxes that record what they are
// asked and answer Confirm as told, a capturing debug sink, and parts that record every call the
// window makes on them. Qt 6.4's offscreen platform has one screen whose work area is 800 x 800:
// the frame modes are measured against it.
#pragma once

#include "ShellTestSupport.h"
#include "support/RecordingBoxes.h"

#include "messages/MessageBoxes.h"
#include "messages/MessageService.h"
#include "messages/qt/QtMailbox.h"
#include "modules/ModuleService.h"
#include "modules/gui/MainWindowService.h"
#include "shell/MainWindow.h"
#include "skins/SkinService.h"
#include "startup/DebugSink.h"
#include "support/TempDir.h"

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

    QAbstractButton* button = nullptr;

private:
    std::vector<std::string>& m_events;
};

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
    {
        SetMailbox(&m_mailbox);
        m_boxes.confirmAnswer = 2; // OK unless a test says otherwise
        SetMessageBoxes(&m_boxes);
        m_previousSink = SetDebugSink([this](std::string_view line) { m_trace.emplace_back(line); });
    }
    ~MainWindowTest() override
    {
        m_window.reset();
        m_mainWindowService.reset();
        m_modules.reset();
        SetDebugSink(m_previousSink);
        SetMessageBoxes(nullptr);
        SetMailbox(nullptr);
    }

    // Config.ini and Custom.ini [System] lines (UTF-8, written as GBK).
    void Config(const std::string& lines) { m_dir.WriteGbk("Config.ini", "[System]\r\n" + lines); }
    void Custom(const std::string& lines) { m_dir.WriteGbk("Custom.ini", "[System]\r\n" + lines); }

    // The services over the folder as it is now; the window is not made yet.
    TModuleService& Services()
    {
        if (m_modules) return *m_modules;
        m_modules = std::make_unique<TModuleService>(m_dir.Dir(), std::vector<std::string>{});
        m_skins = std::make_unique<TSkinService>(m_dir.PathOf("Skins/"), m_dir.PathOf("Users/"));
        m_mainWindowService = std::make_unique<TMainWindowService>(m_messageService);
        m_modules->SetSkinService(m_skins.get());
        m_modules->SetMessageService(&m_messageService);
        m_modules->SetMainWindowService(m_mainWindowService.get());
        return *m_modules;
    }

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
        QCoreApplication::processEvents();
        return window;
    }

    template <typename T = QWidget>
    T* Child(const char* name)
    {
        T* child = Window().findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    bool Traced(const std::string& part) const
    {
        for (const std::string& line : m_trace)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    TTempDir m_dir;
    TQtMailbox m_mailbox;
    std::vector<std::string> m_events;
    std::vector<std::string> m_trace;
    TRecordingBoxes m_boxes{m_events};
    TRecordingStatusBar m_statusBar{m_events};
    TRecordingPages m_pages{m_events};
    TMessageService m_messageService{&m_mailbox};
    TDebugSinkFunction m_previousSink;
    std::unique_ptr<TModuleService> m_modules;
    std::unique_ptr<TSkinService> m_skins;
    std::unique_ptr<TMainWindowService> m_mainWindowService;
    std::unique_ptr<Tfrm_Main> m_window;
};

} // namespace tradeshell::test
