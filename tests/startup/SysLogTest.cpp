/*
 * Runs the log against a temporary folder and compares the bytes of its day files. Calls queue
 * entries, and a writer thread takes them in batches, reading the clock once for the batch's date
 * and once for each entry's stamp. Tests pass in a fixed or scripted clock to make stamps and
 * batch limits predictable. Most read a file only after Flush or after the log's destructor, since
 * until then entries may still be queued. A captured debug sink shows what is echoed at the call
 * itself, and a blocked folder or a file size limit makes writing fail.
 */
#include "startup/DebugSink.h"
#include "startup/SysLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tradeshell {
namespace {

using TTimePoint = std::chrono::system_clock::time_point;

const std::string kInfoWord = "\xD0\xC5\xCF\xA2 ";  // "信息 " in GBK
const std::string kErrorWord = "\xB4\xED\xCE\xF3 "; // "错误 " in GBK
// The width is the 13 bytes of "09:15:02.047 " plus the 5 bytes of a GBK level word with its
// blank, so continuation lines start below the message text.
const std::string kIndent(18, ' ');

// The parts are local time, as in the log's stamps and file names. March 2024 becomes tm_year 124
// and tm_mon 2, and tm_isdst -1 lets mktime find out whether summer time applies. The milliseconds
// are added afterwards because tm has no field for them.
TTimePoint LocalTime(int year, int month, int day, int hour, int minute, int second, int milli)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(milli);
}

// The time is captured by value, so the clock stays valid when the writer thread calls it later.
TSysLog::TWallClock FixedClock(TTimePoint at)
{
    return [at] { return at; };
}

// Lines of a log file without their CR LF; a last line without CR LF is kept as it is.
std::vector<std::string> LinesOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        // Only the pair CR LF ends a line. A lone CR or LF stays inside the text and makes the
        // comparison fail, and a final CR LF adds no empty line: "a\r\nb\r\n" gives "a" and "b".
        size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(pos));
            break;
        }
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// The text after "HH:NN:SS.zzz " and the level word of a line written in GBK.
std::string MessageOf(const std::string& line) { return line.size() >= 18 ? line.substr(18) : std::string(); }

// Captures the debug sink for the test and gives the previous one back afterwards.
class TSinkCapture {
public:
    TSinkCapture()
    {
        // The lock is needed because log calls from several threads may reach the sink while the
        // test reads the lines. The function holds this, so the capture must outlive its time as
        // the sink.
        m_previous = SetDebugSink([this](std::string_view line) {
            std::lock_guard guard(m_mutex);
            m_lines.emplace_back(line);
        });
    }
    ~TSinkCapture() { SetDebugSink(std::move(m_previous)); }
    std::vector<std::string> Lines()
    {
        std::lock_guard guard(m_mutex);
        return m_lines;
    }
    void Clear()
    {
        std::lock_guard guard(m_mutex);
        m_lines.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    TDebugSinkFunction m_previous;
};

// A clock that hands out the given times one after another (the last one from then on) and holds
// the writer in its first call until Release(): the test knows the writer is inside a batch.
class TScriptedClock {
public:
    // The list needs at least one time, because the index of the last one is size() - 1.
    explicit TScriptedClock(std::vector<TTimePoint> times) : m_times(std::move(times)) {}

    // The returned function refers to this object, so declare the clock before the log that uses
    // it; the log and its writer are then gone first.
    TSysLog::TWallClock Clock()
    {
        return [this] {
            std::unique_lock guard(m_mutex);
            // The call is numbered before the wait, so the held call still gets the first time.
            // The wait gives up the mutex, which lets WaitUntilHeld and Release in.
            const size_t call = m_calls++;
            if (call == 0) {
                m_entered = true;
                m_changed.notify_all();
                m_changed.wait(guard, [this] { return m_released; });
            }
            return m_times[std::min(call, m_times.size() - 1)];
        };
    }
    // Returns once the writer is inside its first clock call. Entries logged from here until
    // Release cannot join the batch it has already taken.
    void WaitUntilHeld()
    {
        std::unique_lock guard(m_mutex);
        m_changed.wait(guard, [this] { return m_entered; });
    }
    // The flag stays set, so a Release that comes before the first clock call is not lost.
    void Release()
    {
        std::lock_guard guard(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<TTimePoint> m_times;
    size_t m_calls = 0;
    bool m_entered = false;
    bool m_released = false;
};

// The sink capture is a member, so it is in place before a test creates its log and is removed
// only after that log has been destroyed.
class SysLogTest : public ::testing::Test {
protected:
    std::string Prefix() const { return m_tmp.PathOf("Logs/"); }
    std::string FileBytes(const std::string& name) const { return m_tmp.ReadBytes("Logs/" + name); }

    test::TTempDir m_tmp;
    TSinkCapture m_sink;
    const TTimePoint m_morning = LocalTime(2024, 3, 5, 9, 15, 2, 47);
};

TEST_F(SysLogTest, WritesStampLevelWordAndIndentedContinuationLines)
{
    {
        // The inner block ends the log before the file is read; its destructor writes what is
        // pending.
        TSysLog log(Prefix(), TSysLog::kDefaultPendingLimit, FixedClock(m_morning));
        log.Info("first\r\nsecond\nthird");
        log.Error("failed");
    }
    EXPECT_EQ(FileBytes("2024-03-05.log"), "09:15:02.047 " + kInfoWord + "first\r\n" + kIndent + "second\r\n" + kIndent +
                                               "third\r\n" + "09:15:02.047 " + kErrorWord + "failed\r\n");
}

TEST_F(SysLogTest, SplitsAtEveryKindOfLineBreak)
{
    struct TCase {
        const char* text;
        std::vector<std::string> lines;
    };
    // CR LF counts as one break but LF CR as two, so "a\n\rb" has an empty line between its parts,
    // written as the bare indent. An empty text still yields a stamped line.
    const std::vector<TCase> cases = {
        {"a\rb", {"a", kIndent + "b"}},
        {"a\nb", {"a", kIndent + "b"}},
        {"a\r\nb", {"a", kIndent + "b"}},
        {"a\n\rb", {"a", kIndent, kIndent + "b"}},
        {"a\n\nb", {"a", kIndent, kIndent + "b"}},
        {"a\r\n", {"a"}}, // a final line break ends the line
        {"", {""}},
    };
    {
        TSysLog log(Prefix(), TSysLog::kDefaultPendingLimit, FixedClock(m_morning));
        for (const TCase& c : cases) log.Info(c.text);
    }
    std::vector<std::string> expected;
    for (const TCase& c : cases) {
        // Only the first line of an entry carries stamp and level word; the table already holds
        // the indent of the others.
        expected.push_back("09:15:02.047 " + kInfoWord + c.lines[0]);
        expected.insert(expected.end(), c.lines.begin() + 1, c.lines.end());
    }
    const std::string bytes = FileBytes("2024-03-05.log");
    EXPECT_EQ(LinesOf(bytes), expected);
    // LinesOf also accepts a last line without a break, so the final CR LF is checked separately.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

TEST_F(SysLogTest, WritesTextsAsGbkBytes)
{
    {
        TSysLog log(Prefix(), TSysLog::kDefaultPendingLimit, FixedClock(m_morning));
        log.Error("回调普通模块处理时出错\n第二行");
    }
    // The second line is given as raw bytes, so the expectation does not rest on the converter
    // alone.
    EXPECT_EQ(FileBytes("2024-03-05.log"), "09:15:02.047 " + kErrorWord + Utf8ToGb18030("回调普通模块处理时出错") +
                                               "\r\n" + kIndent + "\xB5\xDA\xB6\xFE\xD0\xD0\r\n");
}

TEST_F(SysLogTest, KeepsAFileThatStartsWithAUtf8ByteOrderMarkInUtf8)
{
    // The mark at the start of an existing file decides the encoding of what is appended: both the
    // level word and the text are expected in UTF-8.
    m_tmp.WriteBytes("Logs/2024-03-05.log", std::string(kUtf8Bom) + "earlier\r\n");
    {
        TSysLog log(Prefix(), TSysLog::kDefaultPendingLimit, FixedClock(m_morning));
        log.Info("中文");
    }
    EXPECT_EQ(FileBytes("2024-03-05.log"), std::string(kUtf8Bom) + "earlier\r\n09:15:02.047 信息 中文\r\n");
}

TEST_F(SysLogTest, DiscardsDebugAndLevelNoneEntirely)
{
    {
        TSysLog log(Prefix(), TSysLog::kDefaultPendingLimit, FixedClock(m_morning));
        // Removes the line about the writer thread that the constructor sent to the sink.
        m_sink.Clear();
        // A discarded entry still returns true: leaving it out is not reported as a failure.
        EXPECT_TRUE(log.Debug("debug text"));
        EXPECT_TRUE(log.Log(TLogLevel::lgDebug, "debug text"));
        EXPECT_TRUE(log.LogFmt(TLogLevel::lgDebug, "debug %d", 1));
        EXPECT_TRUE(log.Log(TLogLevel::lgNone, "no level"));
        log.Info("kept");
        EXPECT_EQ(m_sink.Lines(), std::vector<std::string>{"[lgInfo] kept"});
    }
    EXPECT_EQ(LinesOf(FileBytes("2024-03-05.log")), std::vector<std::string>{"09:15:02.047 " + kInfoWord + "kept"});
}

TEST_F(SysLogTest, EchoesEveryAcceptedEntryToTheSinkAtTheCall)
{
    // The sink is read without a Flush, so the echo must happen within the call. It receives the
    // formatted text in UTF-8 with its line breaks unchanged, not the GBK lines of the file.
    TSysLog log(Prefix());
    m_sink.Clear();
    EXPECT_TRUE(log.Error("错误文本"));
    EXPECT_TRUE(log.Info("line one\nline two"));
    EXPECT_TRUE(log.ErrorFmt("回调普通模块处理[%x]时出错:%s", 0x1a2b, "boom"));
    EXPECT_TRUE(log.InfoFmt("[%s].Execute.Except:%s", "Link", "closed"));
    EXPECT_TRUE(log.LogFmt(TLogLevel::lgError, "%d", 42));
    EXPECT_EQ(m_sink.Lines(), (std::vector<std::string>{"[lgError] 错误文本", "[lgInfo] line one\nline two",
                                                        "[lgError] 回调普通模块处理[1a2b]时出错:boom",
                                                        "[lgInfo] [Link].Execute.Except:closed", "[lgError] 42"}));
}

TEST_F(SysLogTest, FormatsLongTextsInFull)
{
    // Long enough to show up a formatting buffer of modest fixed size, which would cut the text.
    const std::string longText(3000, 'x');
    {
        TSysLog log(Prefix(), TSysLog::kDefaultPendingLimit, FixedClock(m_morning));
        log.InfoFmt("<%s>", longText.c_str());
    }
    EXPECT_EQ(LinesOf(FileBytes("2024-03-05.log")),
              std::vector<std::string>{"09:15:02.047 " + kInfoWord + "<" + longText + ">"});
}

TEST_F(SysLogTest, TellsTheSinkTheWriterThreadIdAtCreation)
{
    // Cleared before the log exists, so the one line left comes from the constructor and must be
    // there when it returns.
    m_sink.Clear();
    TSysLog log(Prefix());
    const std::vector<std::string> lines = m_sink.Lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string head = "SYS TSysLog ThreadID";
    ASSERT_EQ(lines[0].substr(0, head.size()), head);
    const std::string id = lines[0].substr(head.size());
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
    EXPECT_NE(id, std::to_string(::gettid()));
    // The folder has an entry for each live thread, so this needs the log to be still running.
    EXPECT_TRUE(std::filesystem::exists("/proc/self/task/" + id)) << "no thread " << id << " in this process";
}

TEST_F(SysLogTest, KeepsTheOrderOfEachThreadsCalls)
{
    // Threads may interleave freely; only the order within one thread is promised.
    constexpr int kThreads = 4, kPerThread = 5000;
    {
        TSysLog log(Prefix(), TSysLog::kDefaultPendingLimit, FixedClock(m_morning));
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&log, t] {
                for (int i = 0; i < kPerThread; ++i) log.InfoFmt("%d %d", t, i);
            });
        for (std::thread& th : threads) th.join();
    }
    // Holds the number expected next from each thread, so a missing, repeated or swapped entry
    // fails at its line.
    std::vector<int> next(kThreads, 0);
    const std::vector<std::string> lines = LinesOf(FileBytes("2024-03-05.log"));
    ASSERT_EQ(lines.size(), size_t(kThreads * kPerThread));
    for (const std::string& line : lines) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(MessageOf(line).c_str(), "%d %d", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        ASSERT_EQ(i, next[size_t(t)]) << "thread " << t << " out of order";
        ++next[size_t(t)];
    }
}

TEST_F(SysLogTest, ABatchGoesIntoTheDayOnWhichItStarted)
{
    // Calls: batch 1 date (held), stamp of "gate"; batch 2 date before midnight, then two stamps after
    // it; batch 3 date on the new day, its stamp.
    TScriptedClock clock({LocalTime(2023, 12, 31, 23, 59, 59, 980), LocalTime(2023, 12, 31, 23, 59, 59, 985),
                          LocalTime(2023, 12, 31, 23, 59, 59, 990), LocalTime(2024, 1, 1, 0, 0, 0, 1),
                          LocalTime(2024, 1, 1, 0, 0, 0, 2), LocalTime(2024, 1, 1, 0, 0, 0, 500)});
    TSysLog log(Prefix(), TSysLog::kDefaultPendingLimit, clock.Clock());
    log.Info("gate");
    clock.WaitUntilHeld();
    // Both entries are queued while the writer is held in the first batch, so they wait together
    // for the second.
    log.Info("first");
    log.Info("second");
    clock.Release();
    log.Flush();
    // "first" is stamped 00:00:00.001 but stays in the old day's file, because the second batch
    // read its date at 23:59:59.990.
    EXPECT_EQ(LinesOf(FileBytes("2023-12-31.log")),
              (std::vector<std::string>{"23:59:59.985 " + kInfoWord + "gate", "00:00:00.001 " + kInfoWord + "first",
                                        "00:00:00.002 " + kInfoWord + "second"}));
    EXPECT_FALSE(m_tmp.Exists("Logs/2024-01-01.log"));
    log.Info("new day");
    log.Flush();
    EXPECT_EQ(LinesOf(FileBytes("2024-01-01.log")), std::vector<std::string>{"00:00:00.500 " + kInfoWord + "new day"});
}

TEST_F(SysLogTest, CallsMadeWhileABatchIsWrittenComeInTheNextBatch)
{
    // With a single time in the list, every clock call returns it.
    TScriptedClock clock({m_morning});
    TSysLog log(Prefix(), TSysLog::kDefaultPendingLimit, clock.Clock());
    log.Info("in the batch");
    clock.WaitUntilHeld();
    std::thread late([&log] {
        for (int i = 0; i < 100; ++i) log.InfoFmt("late %d", i);
    });
    // The join comes before Release, so all 100 calls must return while the writer is held:
    // logging does not wait for the file.
    late.join();
    clock.Release();
    log.Flush();
    const std::vector<std::string> lines = LinesOf(FileBytes("2024-03-05.log"));
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(MessageOf(lines[0]), "in the batch");
    for (int i = 0; i < 100; ++i) EXPECT_EQ(MessageOf(lines[size_t(i) + 1]), "late " + std::to_string(i));
}

TEST_F(SysLogTest, CreatesMissingFoldersAppendsAndCreatesThemAgainAfterDeletion)
{
    const std::string prefix = m_tmp.PathOf("a/b/Logs/");
    TSysLog log(prefix, TSysLog::kDefaultPendingLimit, FixedClock(m_morning));
    log.Info("one");
    log.Flush();
    log.Info("two");
    log.Flush();
    EXPECT_EQ(LinesOf(m_tmp.ReadBytes("a/b/Logs/2024-03-05.log")),
              (std::vector<std::string>{"09:15:02.047 " + kInfoWord + "one", "09:15:02.047 " + kInfoWord + "two"}));

    // The folder disappears while the log is in use. The next batch must create it again instead
    // of writing on to a deleted file, so only "three" is found.
    std::filesystem::remove_all(m_tmp.PathOf("a"));
    log.Info("three");
    log.Flush();
    EXPECT_EQ(LinesOf(m_tmp.ReadBytes("a/b/Logs/2024-03-05.log")),
              std::vector<std::string>{"09:15:02.047 " + kInfoWord + "three"});
}

TEST_F(SysLogTest, EveryEntryWakesTheWriterWithoutAFlush)
{
    TSysLog log(Prefix(), TSysLog::kDefaultPendingLimit, FixedClock(m_morning));
    // One entry at a time, each waited for, so no later call can make up for a missed wake-up.
    for (size_t round = 1; round <= 20; ++round) {
        log.InfoFmt("%zu", round);
        // Not a speed check: the limit only keeps a lost wake-up from hanging the test.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (LinesOf(m_tmp.Exists("Logs/2024-03-05.log") ? FileBytes("2024-03-05.log") : "").size() < round &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(LinesOf(FileBytes("2024-03-05.log")).size(), round) << "entry " << round << " never written";
    }
}

TEST_F(SysLogTest, FlushReturnsWithEverythingInTheFile)
{
    TSysLog log(Prefix(), TSysLog::kDefaultPendingLimit, FixedClock(m_morning));
    log.Flush(); // nothing to write: returns, creates no file
    EXPECT_FALSE(m_tmp.Exists("Logs/2024-03-05.log"));
    for (int round = 1; round <= 3; ++round) {
        for (int i = 0; i < 1000; ++i) log.InfoFmt("%d", i);
        log.Flush();
        // Flush is the only wait here, and the file grows across rounds: 1000, 2000, then 3000
        // lines.
        EXPECT_EQ(LinesOf(FileBytes("2024-03-05.log")).size(), size_t(round * 1000));
    }
    EXPECT_EQ(log.DroppedCount(), 0u);
}

TEST_F(SysLogTest, DestructorWritesWhatIsStillPending)
{
    {
        TSysLog log(Prefix(), TSysLog::kDefaultPendingLimit, FixedClock(m_morning));
        // So many calls in a row probably leave entries queued when the block ends, and the
        // destructor has to write them.
        for (int i = 0; i < 20000; ++i) log.InfoFmt("%d", i);
    }
    const std::vector<std::string> lines = LinesOf(FileBytes("2024-03-05.log"));
    ASSERT_EQ(lines.size(), 20000u);
    EXPECT_EQ(MessageOf(lines.back()), "19999");
}

// A folder below a regular file cannot be created: the log cannot write until the file is gone.
class SysLogBlockedTest : public SysLogTest {
protected:
    void SetUp() override { m_tmp.WriteBytes("blocker", "a file, not a folder"); }
    std::string BlockedPrefix() const { return m_tmp.PathOf("blocker/Logs/"); }
    std::string BlockedFile() const { return m_tmp.ReadBytes("blocker/Logs/2024-03-05.log"); }
    // Removing the file is enough, since the log creates the missing folders itself.
    void Unblock() const { std::filesystem::remove(m_tmp.PathOf("blocker")); }
};

TEST_F(SysLogBlockedTest, DropsPastTheLimitAndWritesTheCountWhenWritingResumes)
{
    constexpr int kEntries = 10;
    TSysLog log(BlockedPrefix(), 3, FixedClock(m_morning));
    for (int i = 0; i < kEntries; ++i) log.InfoFmt("e%d", i);
    const uint64_t dropped = log.DroppedCount();
    // At most 3 entries are pending and 3 more with the writer, so of 10 at least 4 are dropped.
    EXPECT_GE(dropped, 4u); // at most the limit pending and the limit in the writer's hands
    Unblock();
    log.Flush();
    log.Info("after");
    log.Flush();
    // The count covers lost entries only, so writing the rest and the notes must not change it.
    EXPECT_EQ(log.DroppedCount(), dropped);

    // Each note stands where its entries were dropped: the file retells the sequence e0..e9.
    const std::vector<std::string> lines = LinesOf(BlockedFile());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "09:15:02.047 " + kInfoWord + "after");
    const std::string notePrefix = "09:15:02.047 " + kErrorWord + Utf8ToGb18030("日志队列已满,已丢弃");
    const std::string noteSuffix = Utf8ToGb18030("条日志");
    uint64_t next = 0, noted = 0;
    // Replays the file without its last line, "after". An entry must carry the number in next and
    // moves it on by one; a note moves it on by its count. Six entries and notes for 4 thus end at
    // 10.
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (line.compare(0, notePrefix.size(), notePrefix) == 0) {
            ASSERT_EQ(line.substr(line.size() - noteSuffix.size()), noteSuffix) << line;
            // stoull stops at the first character that is not a digit, so the rest of the note
            // needs no cutting.
            const uint64_t count = std::stoull(line.substr(notePrefix.size()));
            ASSERT_GT(count, 0u);
            next += count;
            noted += count;
        } else {
            ASSERT_EQ(line, "09:15:02.047 " + kInfoWord + "e" + std::to_string(next));
            ++next;
        }
    }
    EXPECT_EQ(next, uint64_t(kEntries));
    EXPECT_EQ(noted, dropped); // every drop reported, none twice
}

TEST_F(SysLogBlockedTest, FlushGivesUpWhatCannotBeWrittenAndSaysSoLater)
{
    // The default limit is far above two entries, so these are lost to the failed write and not to
    // a full queue.
    TSysLog log(BlockedPrefix(), TSysLog::kDefaultPendingLimit, FixedClock(m_morning));
    log.Info("lost one");
    log.Info("lost two");
    log.Flush(); // returns although the file cannot be written
    EXPECT_EQ(log.DroppedCount(), 2u);
    Unblock();
    log.Info("back");
    log.Flush();
    // The note about the loss stands before the first entry that could be written again.
    EXPECT_EQ(LinesOf(BlockedFile()),
              (std::vector<std::string>{"09:15:02.047 " + kErrorWord + Utf8ToGb18030("日志文件无法写入,已丢弃2条日志"),
                                        "09:15:02.047 " + kInfoWord + "back"}));
}

TEST_F(SysLogBlockedTest, DestructorReturnsWhenTheFileCannotBeWritten)
{
    auto log = std::make_unique<TSysLog>(BlockedPrefix(), 3, FixedClock(m_morning));
    for (int i = 0; i < 10; ++i) log->InfoFmt("e%d", i);
    // Destroys the log while the folder is still blocked; the test would hang here if the
    // destructor kept retrying.
    log.reset();
    EXPECT_FALSE(m_tmp.Exists("blocker/Logs"));
}

// Holds the size limit of files the process writes, so that a write stops halfway.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends the process; when it is ignored, a write past the limit fails
        // with an error that the log can handle.
        m_savedSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit is lowered, so the destructor may raise it again without special
        // rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedSignal);
    }

private:
    rlimit m_saved{};
    void (*m_savedSignal)(int) = nullptr;
};

TEST_F(SysLogTest, AWriteThatStopsHalfwayLeavesOnlyWholeEntriesInTheFile)
{
    TSysLog log(Prefix(), TSysLog::kDefaultPendingLimit, FixedClock(m_morning));
    // 13 bytes of stamp, 5 of level word, 10 of text and 2 of line break.
    const std::string entry = "09:15:02.047 " + kInfoWord + "0123456789\r\n"; // 30 bytes
    {
        // Three entries fill 90 bytes, so a fourth stops after 10. That fragment must be gone from
        // the file, and the fourth and fifth entries count as dropped.
        TFileSizeLimit limit(100);
        for (int i = 0; i < 5; ++i) log.Info("0123456789");
        log.Flush();
    }
    EXPECT_EQ(FileBytes("2024-03-05.log"), entry + entry + entry);
    EXPECT_EQ(log.DroppedCount(), 2u);
    log.Info("0123456789");
    log.Flush();
    // Three entries from before, the note about the two lost ones and the new entry.
    EXPECT_EQ(LinesOf(FileBytes("2024-03-05.log")).size(), 5u);
}

TEST(SysLogPrefixTest, AddsLogsAndTrailingSlashesToTheTrimmedProgramFolder)
{
    EXPECT_EQ(TSysLog::PrefixForProgramDir("/opt/tradeshell/"), "/opt/tradeshell/Logs/");
    EXPECT_EQ(TSysLog::PrefixForProgramDir("/opt/tradeshell"), "/opt/tradeshell/Logs/");
    // Blanks around the path are trimmed, but the one inside the folder name stays.
    EXPECT_EQ(TSysLog::PrefixForProgramDir("  /opt/trade shell/ \t"), "/opt/trade shell/Logs/");
}

TEST(SysLogPrefixTest, KeepsTheFolderPrefixAndTheMaximumLevel)
{
    test::TTempDir tmp;
    TSysLog log(tmp.PathOf("Logs/"));
    EXPECT_EQ(log.FolderPrefix(), tmp.PathOf("Logs/"));
    EXPECT_EQ(log.MaxLevel(), TLogLevel::lgInfo);
}

} // namespace
} // namespace tradeshell
