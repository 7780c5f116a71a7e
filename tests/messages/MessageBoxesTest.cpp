/*
 * Checks the free functions that show messages, first against a recorder and then against the
 * headless implementation. The fixture installs the recorder through SetMessageBoxes, so a call
 * such as ShowInfo lands in its call list and returns its fixed answer. The headless tests install
 * their own object or none, and compare the lines that arrive in a log file or at the debug sink.
 * The installed object is process-wide state, so every test ends with nullptr installed.
 */
#include "messages/MessageBoxes.h"
#include "startup/DebugSink.h"
#include "startup/SysLog.h"
#include "support/TempDir.h"
#include "text/Encoding.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace tradeshell {
namespace {

// Writes each call down and answers with a fixed result.
class TRecordingBoxes final : public IMessageBoxes {
public:
    int32_t ShowInfo(std::string_view text) override { return Note("info", text); }
    int32_t ShowSuccess(std::string_view text) override { return Note("success", text); }
    int32_t ShowError(std::string_view text) override { return Note("error", text); }
    int32_t ShowWarning(std::string_view text) override { return Note("warning", text); }
    int32_t Confirm(std::string_view text, int32_t buttonSet) override
    {
        return Note("confirm" + std::to_string(buttonSet), text);
    }
    void ShowWait(std::string_view text, int32_t timeoutMs) override { Note("wait" + std::to_string(timeoutMs), text); }
    void HideWait(bool all) override { Note(all ? "hide all" : "hide", ""); }
    void ShowPopup(std::string_view text, std::string_view title, TPopupDetailAction detail, bool stay) override
    {
        // An empty title and text give "popup :", with the blank after the word still there.
        Note("popup " + std::string(title) + (stay ? " stay" : ""), text);
        // A filled callback runs at once, which proves to the test that it came through; an empty
        // one, passed as {}, is skipped.
        if (detail) detail();
    }

    std::vector<std::string> calls;

private:
    int32_t Note(const std::string& what, std::string_view text)
    {
        calls.push_back(what + ":" + std::string(text));
        // Any value but 0 would do: a forwarded answer must differ from the 0 that a blank text
        // gives.
        return 6;
    }
};

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override { SetMessageBoxes(&boxes); }
    // The recorder dies with the fixture, so the global pointer has to go first.
    void TearDown() override { SetMessageBoxes(nullptr); }

    TRecordingBoxes boxes;
};

TEST_F(MessageBoxes, BlankTextsShowNothing)
{
    // The last text mixes control characters with a blank, so "blank" covers more than the usual
    // whitespace.
    for (const char* text : {"", " ", "\r\n", " \t\r\n ", "\x01\x1F\x20"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(ShowInfo(text), 0);
        EXPECT_EQ(ShowSuccess(text), 0);
        EXPECT_EQ(ShowError(text), 0);
        EXPECT_EQ(ShowWarning(text), 0);
        EXPECT_EQ(Confirm(text, 0), 0);
    }
    // The zeros above could also come from a box that was shown, so the recorder must have seen no
    // call at all.
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(MessageBoxes, CallsReachTheInstalledBoxesUnchanged)
{
    // Blanks around a text stay; only the test for emptiness trims.
    EXPECT_EQ(ShowInfo(" 提示 "), 6);
    EXPECT_EQ(ShowSuccess("<GREEN>成功</C>"), 6);
    EXPECT_EQ(ShowError("\r\n错误"), 6);
    EXPECT_EQ(ShowWarning("注意"), 6);
    EXPECT_EQ(Confirm("确认吗?", 3), 6);
    // The wait window and the notices have no such rule.
    ShowWait("", kWaitForever);
    ShowWait("请稍候", 3000);
    HideWait(false);
    HideWait(true);
    bool detailRan = false;
    ShowPopup("新消息", "系统提示", [&] { detailRan = true; }, true);
    ShowPopup("", "", {}, false);
    EXPECT_TRUE(detailRan);
    // The entry "wait-1:" also pins kWaitForever to -1.
    EXPECT_EQ(boxes.calls, (std::vector<std::string>{
                               "info: 提示 ", "success:<GREEN>成功</C>", "error:\r\n错误", "warning:注意",
                               "confirm3:确认吗?", "wait-1:", "wait3000:请稍候", "hide:", "hide all:",
                               "popup 系统提示 stay:新消息", "popup :"}));
}

// Splits at CR LF. A break at the very end adds no empty line: "a\r\nb" and "a\r\nb\r\n" both give
// a and b, because pos then stands at or beyond the size.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

TEST(HeadlessMessageBoxes, WriteOneLogLineEachAndAnswerZero)
{
    test::TTempDir dir;
    // One fixed time serves both the log's clock and the file name below, so a run across midnight
    // still looks for the right day.
    const auto at = std::chrono::system_clock::from_time_t(std::time(nullptr));
    {
        TSysLog log(dir.Dir(), TSysLog::kDefaultPendingLimit, [at] { return at; });
        THeadlessMessageBoxes headless(&log);
        SetMessageBoxes(&headless);
        bool detailRan = false;
        EXPECT_EQ(ShowInfo("信息<BR>第二行"), 0);
        EXPECT_EQ(ShowSuccess("成功"), 0);
        EXPECT_EQ(ShowError("<RED>失败</C>"), 0);
        EXPECT_EQ(ShowWarning("注意"), 0);
        EXPECT_EQ(Confirm("确认退出吗?", 0), 0);
        EXPECT_EQ(ShowInfo("   "), 0); // no line
        ShowWait("正在加载", 3000);
        HideWait(true); // no line
        ShowPopup("新消息", "系统提示", [&] { detailRan = true; }, true);
        ShowPopup("无标题", " ", {}, false);
        EXPECT_FALSE(detailRan);
        // The headless object and the log end with this block, so the pointer is cleared before
        // either is destroyed.
        SetMessageBoxes(nullptr);
        log.Flush();
    }

    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm day{};
    localtime_r(&t, &day);
    char name[32];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d.log", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    std::vector<std::string> lines = LinesOf(Gb18030ToUtf8(dir.ReadBytes(name)));
    // The time takes 12 bytes and the blank one more. A line too short to hold a text stays whole,
    // so a mismatch shows it as it was written.
    for (std::string& line : lines) line = line.size() > 13 ? line.substr(13) : line; // "HH:NN:SS.zzz "
    EXPECT_EQ(lines, (std::vector<std::string>{"信息 信息<BR>第二行", "信息 成功", "错误 <RED>失败</C>",
                                               "信息 警告:注意", "信息 询问:确认退出吗?", "信息 等待:正在加载",
                                               "信息 系统提示:新消息", "信息 无标题"}));
}

TEST(HeadlessMessageBoxes, TheDefaultWritesToTheDebugSink)
{
    std::vector<std::string> lines;
    // The sink holds a reference to the local vector, so the previous sink must be back before the
    // test returns.
    TDebugSinkFunction previous = SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
    SetMessageBoxes(nullptr);
    EXPECT_EQ(ShowError("连接失败"), 0);
    EXPECT_EQ(Confirm("继续吗?", 0), 0);
    EXPECT_EQ(ShowInfo("\r\n"), 0);
    SetDebugSink(std::move(previous));
    EXPECT_EQ(lines, (std::vector<std::string>{"错误 连接失败", "信息 询问:继续吗?"}));
}

} // namespace
} // namespace tradeshell
