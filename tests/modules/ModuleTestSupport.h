// What the module-service tests share: a program folder in a temporary folder with fixture
// libraries copied in, a plain mailbox, message boxes that record what the user would see, a main
// window that records its messages, and a debug sink that records the log lines.
#pragma once

#include "modules/ModuleService.h"

#include "messages/MessageBoxes.h"
#include "messages/PlainMailbox.h"
#include "startup/DebugSink.h"
#include "support/TempDir.h"

#include <tradeshell/strings.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tradeshell::test {

// One shown box, pop-up or wait window: kind ("info", "success", "warning", "error", "confirm",
// "wait", "hide", "popup") and text ("title|text|stay" for pop-ups).
struct TShown {
    std::string kind, text;
    bool operator==(const TShown&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TShown& shown)
{
    return out << shown.kind << ": " << shown.text;
}

class TRecordingBoxes final : public IMessageBoxes {
public:
    std::vector<TShown> shown;
    int32_t confirmAnswer = 6;
    TPopupDetailAction lastDetail;

    int32_t ShowInfo(std::string_view text) override { return Add("info", text); }
    int32_t ShowSuccess(std::string_view text) override { return Add("success", text); }
    int32_t ShowError(std::string_view text) override { return Add("error", text); }
    int32_t ShowWarning(std::string_view text) override { return Add("warning", text); }
    int32_t Confirm(std::string_view text, int32_t buttonSet) override
    {
        Add("confirm", std::string(text) + "|" + std::to_string(buttonSet));
        return confirmAnswer;
    }
    void ShowWait(std::string_view text, int32_t timeoutMs) override
    {
        Add("wait", std::string(text) + "|" + std::to_string(timeoutMs));
    }
    void HideWait(bool all) override { Add("hide", all ? "all" : "one"); }
    void ShowPopup(std::string_view text, std::string_view title, TPopupDetailAction detail, bool stay) override
    {
        Add("popup", std::string(title) + "|" + std::string(text) + "|" + (stay ? "stay" : "go"));
        if (detail) lastDetail = std::move(detail);
    }

    std::vector<std::string> Errors() const
    {
        std::vector<std::string> texts;
        for (const TShown& s : shown)
            if (s.kind == "error") texts.push_back(s.text);
        return texts;
    }

private:
    int32_t Add(const char* kind, std::string_view text)
    {
        shown.push_back({kind, std::string(text)});
        return 0;
    }
};

// The main window as the module service sees it: records each message, reading texts at once.
class TRecordingMainWindow final : public IMailReceiver {
public:
    struct TMessage {
        uint32_t message;
        intptr_t wParam, lParam;
        std::string text; // for 0x600, 0x900 and 0xB00/2012: the text wParam leads to
    };
    std::vector<TMessage> messages;

    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        std::string text;
        bool carriesText = message == kMainStatusText || message == kMainExecuteAction ||
                           (message == kMainFrame && lParam == 2012);
        if (carriesText && wParam != 0) text = *reinterpret_cast<const char* const*>(wParam);
        messages.push_back({message, wParam, lParam, text});
        return intptr_t(message) + 1;
    }
};

// Records every line the service logs (no log is wired, so its lines go to the debug sink).
class TRecordingDebugSink {
public:
    TRecordingDebugSink()
    {
        m_previous = SetDebugSink([this](std::string_view line) {
            std::lock_guard guard(m_mutex);
            m_lines.emplace_back(line);
        });
    }
    ~TRecordingDebugSink() { SetDebugSink(m_previous); }

    std::vector<std::string> Lines() const
    {
        std::lock_guard guard(m_mutex);
        return m_lines;
    }
    bool Contains(const std::string& line) const
    {
        for (const std::string& l : Lines())
            if (l == line) return true;
        return false;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    TDebugSinkFunction m_previous;
};

// A program folder with a running module service.
class ModuleServiceTest : public ::testing::Test {
protected:
    ModuleServiceTest()
    {
        SetMailbox(&mailbox);
        SetMessageBoxes(&boxes);
    }
    ~ModuleServiceTest() override
    {
        service.reset(); // before the mailbox it registered with
        SetMessageBoxes(nullptr);
        SetMailbox(nullptr);
    }

    // Copies a fixture library into the program folder under relative.
    void Install(const char* fixture, const std::string& relative) const
    {
        std::filesystem::path target = dir.PathOf(relative);
        std::filesystem::create_directories(target.parent_path());
        // A new file, never one rewritten in place: an old copy may still be mapped.
        std::filesystem::remove(target);
        std::filesystem::copy_file(fixture, target);
    }
    // A listed module: the fixture as Modules/<name>/<name>.so.
    void InstallListed(const std::string& name, const char* fixture = FIXTURE_LISTED) const
    {
        Install(fixture, "Modules/" + name + "/" + name + ".so");
    }
    void WriteModuleList(const std::string& body) const
    {
        dir.WriteBytes("Modules/Modules.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body);
    }

    TModuleService& Start(const std::vector<std::string>& parameters = {})
    {
        service = std::make_unique<TModuleService>(dir.Dir(), parameters);
        service->SetProcessEnd([this](int code) { exitCodes.push_back(code); });
        mainWindowHandle = mailbox.Register(&mainWindow);
        service->SetMainWindow(mainWindowHandle);
        return *service;
    }

    std::string Store(const std::string& key) const { return service->DataStore().GetString(key); }

    TTempDir dir;
    TPlainMailbox mailbox;
    TRecordingBoxes boxes;
    TRecordingMainWindow mainWindow;
    TMailHandle mainWindowHandle = 0;
    TRecordingDebugSink log;
    std::vector<int> exitCodes;
    std::unique_ptr<TModuleService> service;
};

} // namespace tradeshell::test
