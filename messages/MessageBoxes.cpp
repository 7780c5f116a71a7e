/*
 * Screens message texts and hands each call to the implementation that is installed at that
 * moment, or to a headless one that turns texts into log lines. Blank texts stop here for the five
 * calls that return a button result, while wait and pop-up calls are passed on unchecked. The
 * headless methods differ only in level and prefix and meet in Write, which picks the log or the
 * debug sink.
 */
#include "MessageBoxes.h"

#include "startup/DebugSink.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tradeshell {

namespace {

THeadlessMessageBoxes g_headless(nullptr);
// Not owned and read without a lock; whoever installs an object must call SetMessageBoxes again
// before destroying it.
IMessageBoxes* g_boxes = nullptr;

IMessageBoxes& Boxes() { return g_boxes ? *g_boxes : g_headless; }

// An empty text counts as blank. The cast matters where char is signed: a UTF-8 lead byte such as
// 0xE8 would be negative there and pass as blank. Markup is not stripped first, so "<BR>" alone is
// not blank.
bool IsBlank(std::string_view text)
{
    // No byte of a multi-byte UTF-8 character is below 0x80, so a byte-wise test is sound.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

} // namespace

void SetMessageBoxes(IMessageBoxes* boxes) { g_boxes = boxes; }

int32_t ShowInfo(std::string_view text) { return IsBlank(text) ? 0 : Boxes().ShowInfo(text); }

int32_t ShowSuccess(std::string_view text) { return IsBlank(text) ? 0 : Boxes().ShowSuccess(text); }

int32_t ShowError(std::string_view text) { return IsBlank(text) ? 0 : Boxes().ShowError(text); }

int32_t ShowWarning(std::string_view text) { return IsBlank(text) ? 0 : Boxes().ShowWarning(text); }

int32_t Confirm(std::string_view text, int32_t buttonSet)
{
    return IsBlank(text) ? 0 : Boxes().Confirm(text, buttonSet);
}

void ShowWait(std::string_view text, int32_t timeoutMs) { Boxes().ShowWait(text, timeoutMs); }

void HideWait(bool all) { Boxes().HideWait(all); }

void ShowPopup(std::string_view text, std::string_view title, TPopupDetailAction detail, bool stay)
{
    Boxes().ShowPopup(text, title, std::move(detail), stay);
}

void THeadlessMessageBoxes::Write(TLogLevel level, std::string_view prefix, std::string_view text)
{
    std::string line;
    line.reserve(prefix.size() + text.size());
    line.append(prefix).append(text);
    if (m_log) {
        m_log->Log(level, line);
        return;
    }
    // Reached only without a log, so switching the sink off never suppresses log lines.
    if (!DebugSinkEnabled()) return;
    DebugOutput((level == TLogLevel::lgError ? "错误 " : "信息 ") + line);
}

int32_t THeadlessMessageBoxes::ShowInfo(std::string_view text)
{
    Write(TLogLevel::lgInfo, {}, text);
    return 0;
}

int32_t THeadlessMessageBoxes::ShowSuccess(std::string_view text)
{
    Write(TLogLevel::lgInfo, {}, text);
    return 0;
}

int32_t THeadlessMessageBoxes::ShowError(std::string_view text)
{
    Write(TLogLevel::lgError, {}, text);
    return 0;
}

int32_t THeadlessMessageBoxes::ShowWarning(std::string_view text)
{
    Write(TLogLevel::lgInfo, "警告:", text);
    return 0;
}

int32_t THeadlessMessageBoxes::Confirm(std::string_view text, int32_t /*buttonSet*/)
{
    Write(TLogLevel::lgInfo, "询问:", text);
    return 0;
}

void THeadlessMessageBoxes::ShowWait(std::string_view text, int32_t /*timeoutMs*/)
{
    Write(TLogLevel::lgInfo, "等待:", text);
}

void THeadlessMessageBoxes::HideWait(bool /*all*/) {}

void THeadlessMessageBoxes::ShowPopup(std::string_view text, std::string_view title, TPopupDetailAction /*detail*/,
                                      bool /*stay*/)
{
    // Without this case a blank title would leave a bare ":" in front of the text.
    if (IsBlank(title)) {
        Write(TLogLevel::lgInfo, {}, text);
        return;
    }
    // The temporary string lives until Write returns, so the prefix view into it stays valid.
    Write(TLogLevel::lgInfo, std::string(title) + ":", text);
}

} // namespace tradeshell
