// TSysLog: the program's one log. Callers in any thread hand over a level and a text and return at
// once; a writer thread appends the entries to one file per day, "YYYY-MM-DD.log" in the folder
// given at creation, in GB18030. Every accepted entry is also echoed to the debug sink.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tradeshell {

enum class TLogLevel : uint8_t { lgNone = 0, lgError = 1, lgInfo = 2, lgDebug = 3 };

class TSysLog {
public:
    // Entries pending beyond this are dropped and counted (only against a runaway producer or a
    // disk that cannot be written); the count is written as one line when writing resumes.
    static constexpr size_t kDefaultPendingLimit = 1'000'000;

    // The wall clock that dates the files and stamps the lines; called on the writer thread only.
    using TWallClock = std::function<std::chrono::system_clock::time_point()>;

    // folderPrefix: the log folder with a trailing "/". Starts the writer thread. An empty clock is
    // the system clock (tests inject their own).
    explicit TSysLog(std::string folderPrefix, size_t pendingLimit = kDefaultPendingLimit,
                     TWallClock clock = {});
    // Writes what is still pending, then stops the writer.
    ~TSysLog();

    TSysLog(const TSysLog&) = delete;
    TSysLog& operator=(const TSysLog&) = delete;

    // The folder prefix for a program folder: the folder, "Logs", "/".
    static std::string PrefixForProgramDir(const std::string& programDir);

    // Texts are UTF-8. Every call returns true.
    bool Log(TLogLevel level, std::string_view text);
    bool Error(std::string_view text) { return Log(TLogLevel::lgError, text); }
    bool Info(std::string_view text) { return Log(TLogLevel::lgInfo, text); }
    bool Debug(std::string_view text) { return Log(TLogLevel::lgDebug, text); }
    bool LogFmt(TLogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool ErrorFmt(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool InfoFmt(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Returns when every entry accepted before the call is in the file (or was dropped because the
    // file cannot be written). Any thread but the writer's.
    void Flush();

    TLogLevel MaxLevel() const { return TLogLevel::lgInfo; }
    const std::string& FolderPrefix() const { return m_prefix; }
    uint64_t DroppedCount() const; // entries dropped so far

private:
    struct TImpl;
    std::string m_prefix;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace tradeshell
