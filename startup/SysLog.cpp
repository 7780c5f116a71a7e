#include "SysLog.h"

#include "DebugSink.h"
#include "Lock.h"
#include "text/Encoding.h"
#include "text/Format.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tradeshell {

namespace {

// The time stamp (13 bytes) and a level word in GBK (5 bytes): continuation lines start under the
// first character of the message.
constexpr size_t kContinuationIndent = 18;
// The writer hands the file at most this much per write, so that a huge batch needs no huge buffer.
constexpr size_t kChunkBytes = size_t(1) << 20;
// After a failed write the writer waits this long (or for a Flush) before it tries again.
constexpr auto kRetryPause = std::chrono::seconds(1);

constexpr const char* kQueueFullNote = "日志队列已满,已丢弃%llu条日志";
constexpr const char* kUnwritableNote = "日志文件无法写入,已丢弃%llu条日志";

enum class TEntryKind : uint8_t {
    Text,
    QueueFullNote,  // entries dropped because the queue was full
    UnwritableNote, // entries given up because the file could not be written
};

struct TEntry {
    size_t offset; // of the text in the queue's text buffer
    size_t size;   // of the text; for a note, the number of entries it reports
    TLogLevel level;
    TEntryKind kind;
};

// A list of log entries whose texts lie back to back in one buffer: once the buffers have grown,
// accepting an entry allocates nothing, and the writer reads the texts in order from one block.
class TEntryQueue {
public:
    void Reserve(size_t entries, size_t textBytes)
    {
        m_entries.reserve(entries);
        m_text.reserve(textBytes);
    }

    void Add(TLogLevel level, std::string_view text)
    {
        m_text.append(text);
        m_entries.push_back({m_text.size() - text.size(), text.size(), level, TEntryKind::Text});
        ++m_textCount;
    }

    // Adds to the note at the end when it is of the same kind, so that a run of drops is one note.
    void AddDropped(TEntryKind kind, uint64_t count)
    {
        if (!m_entries.empty() && m_entries.back().kind == kind)
            m_entries.back().size += count;
        else
            m_entries.push_back({0, count, TLogLevel::lgError, kind});
    }

    void AppendFrom(const TEntryQueue& other)
    {
        // Reserved first, so that the appends below cannot fail halfway and leave a partial merge.
        m_entries.reserve(m_entries.size() + other.m_entries.size());
        m_text.reserve(m_text.size() + other.m_text.size());
        for (const TEntry& e : other.m_entries) {
            if (e.kind == TEntryKind::Text)
                Add(e.level, other.TextOf(e));
            else
                AddDropped(e.kind, e.size);
        }
    }

    void Clear()
    {
        m_entries.clear();
        m_text.clear();
        m_textCount = 0;
    }

    void Swap(TEntryQueue& other) noexcept
    {
        m_entries.swap(other.m_entries);
        m_text.swap(other.m_text);
        std::swap(m_textCount, other.m_textCount);
    }

    size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    // Entries with a text, the ones the bound counts (notes do not).
    size_t TextCount() const { return m_textCount; }
    size_t TextCountFrom(size_t first) const
    {
        return size_t(std::count_if(m_entries.begin() + std::ptrdiff_t(first), m_entries.end(),
                                    [](const TEntry& e) { return e.kind == TEntryKind::Text; }));
    }
    const TEntry& operator[](size_t i) const { return m_entries[i]; }
    std::string_view TextOf(const TEntry& e) const { return std::string_view(m_text).substr(e.offset, e.size); }

private:
    std::vector<TEntry> m_entries;
    std::string m_text;
    size_t m_textCount = 0;
};

// The queue lock is held for a few dozen nanoseconds: a caller that finds it taken spins briefly
// instead of going to sleep in the kernel, which would cost it many microseconds.
void LockSpinning(TLock& lock)
{
    for (int i = 0; i < 200; ++i) {
        if (lock.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    lock.lock();
}

bool IsAscii(std::string_view s)
{
    unsigned char any = 0;
    for (unsigned char c : s) any |= c;
    return any < 0x80;
}

// Appends the lines of text (split at CR, LF or CR LF), every line after the first indented, each
// ending with CR LF. A final line break ends the last line and starts no empty one. CR and LF never
// occur inside a GB18030 or UTF-8 sequence, so the split works on the encoded bytes.
void AppendLines(std::string& out, std::string_view text)
{
    size_t pos = 0;
    const size_t n = text.size();
    for (;;) {
        size_t br = pos;
        while (br < n && text[br] != '\r' && text[br] != '\n') ++br;
        out.append(text.data() + pos, br - pos);
        if (br == n) break;
        size_t next = br + 1;
        if (text[br] == '\r' && next < n && text[next] == '\n') ++next;
        if (next == n) break;
        out.append("\r\n");
        out.append(kContinuationIndent, ' ');
        pos = next;
    }
    out.append("\r\n");
}

std::tm LocalTime(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// The day's log file, opened for appending for one batch.
class TLogFile {
public:
    TLogFile() = default;
    ~TLogFile()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // Opens or creates the file, creating its folder (with every missing parent) when needed.
    bool Open(const std::string& path, const std::string& folder)
    {
        const int flags = O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC;
        m_fd = ::open(path.c_str(), flags, 0666);
        if (m_fd < 0 && errno == ENOENT && !folder.empty()) {
            std::string dir = folder;
            while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            m_fd = ::open(path.c_str(), flags, 0666);
        }
        if (m_fd < 0) return false;
        struct stat st;
        if (::fstat(m_fd, &st) != 0) return false;
        m_size = st.st_size;
        char head[3];
        m_utf8 = m_size >= 3 && ::pread(m_fd, head, 3, 0) == 3 && std::string_view(head, 3) == kUtf8Bom;
        return true;
    }

    // A file someone turned into UTF-8 (it starts with the byte-order mark) stays UTF-8.
    bool IsUtf8() const { return m_utf8; }

    // Returns the number of bytes that reached the file: all of them unless writing failed.
    size_t Append(std::string_view bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        m_size += off_t(done);
        return done;
    }

    // Cuts off the tail of a write that failed halfway, so that the file ends with a whole entry.
    void CutBack(size_t bytes)
    {
        if (bytes == 0) return;
        m_size -= off_t(bytes);
        if (::ftruncate(m_fd, m_size) != 0) {
            // Nothing more can be done: the half entry stays, the entry is written again in full.
        }
    }

private:
    int m_fd = -1;
    off_t m_size = 0;
    bool m_utf8 = false;
};

// Formats into a per-thread scratch string, so that a formatted entry allocates nothing once the
// string has grown; a format that cannot be formatted is logged as it stands.
template <typename Use>
void WithFormatted(const char* format, va_list args, Use use)
{
    thread_local std::string scratch;
    scratch.clear();
    if (!AppendFormatV(scratch, format, args)) scratch = format;
    use(std::string_view(scratch));
}

const char* LevelName(TLogLevel level) { return level == TLogLevel::lgError ? "lgError" : "lgInfo"; }

} // namespace

struct TSysLog::TImpl {
    TImpl(std::string prefix, size_t pendingLimit, TWallClock clock);

    pid_t Start();
    void Accept(TLogLevel level, std::string_view text);
    void Flush();
    void Stop();
    uint64_t Dropped();

private:
    void Run();
    // Writes the write queue from m_writeDone on. True when all of it is in the file; otherwise
    // m_writeDone tells how far it got.
    bool WriteBatch();
    void AppendEntry(const TEntry& entry, bool utf8);
    void AppendTimeStamp();
    // The batch cannot be written and someone waits for it: its entries are dropped, counted in a
    // note that goes into the file when writing works again.
    void GiveUpBatch();
    std::chrono::system_clock::time_point Now() const
    {
        return m_clock ? m_clock() : std::chrono::system_clock::now();
    }

    const std::string m_prefix;
    const size_t m_pendingLimit;
    const TWallClock m_clock;

    // Guarded by m_lock.
    TLock m_lock;
    std::condition_variable_any m_wake;    // the writer waits on it
    std::condition_variable_any m_flushed; // Flush waits on it
    TEntryQueue m_pending;
    size_t m_heldByWriter = 0; // unwritten entries the writer carries over from a failed write
    uint64_t m_dropped = 0;
    uint64_t m_flushWanted = 0; // Flush calls so far
    uint64_t m_flushDone = 0;   // Flush calls answered
    bool m_stop = false;
    bool m_ended = false;
    pid_t m_writerTid = 0;

    std::thread m_thread;

    // The writer's own.
    TEntryQueue m_writing;
    size_t m_writeDone = 0;
    std::string m_out;
    std::vector<size_t> m_entryEnds; // end of each entry of the chunk in m_out
    std::string m_levelWords[2][2];  // [utf8][info]
    int64_t m_stampSecond = INT64_MIN;
    char m_stampHms[9] = {}; // "HH:NN:SS." of m_stampSecond
};

TSysLog::TImpl::TImpl(std::string prefix, size_t pendingLimit, TWallClock clock)
    : m_prefix(std::move(prefix)), m_pendingLimit(pendingLimit), m_clock(std::move(clock))
{
    m_pending.Reserve(4096, 256 * 1024);
    m_writing.Reserve(4096, 256 * 1024);
    m_out.reserve(kChunkBytes + 64 * 1024);
    m_entryEnds.reserve(16 * 1024);
    m_levelWords[1][0] = "错误 ";
    m_levelWords[1][1] = "信息 ";
    m_levelWords[0][0] = Utf8ToGb18030(m_levelWords[1][0]);
    m_levelWords[0][1] = Utf8ToGb18030(m_levelWords[1][1]);
}

pid_t TSysLog::TImpl::Start()
{
    m_thread = std::thread([this] {
        {
            std::lock_guard guard(m_lock);
            m_writerTid = ::gettid();
        }
        m_flushed.notify_all();
        Run();
    });
    std::unique_lock guard(m_lock);
    m_flushed.wait(guard, [this] { return m_writerTid != 0; });
    return m_writerTid;
}

void TSysLog::TImpl::Accept(TLogLevel level, std::string_view text)
{
    bool turnedNonEmpty;
    {
        LockSpinning(m_lock);
        std::lock_guard guard(m_lock, std::adopt_lock);
        if (m_pending.TextCount() + m_heldByWriter >= m_pendingLimit) {
            m_pending.AddDropped(TEntryKind::QueueFullNote, 1);
            ++m_dropped;
        } else {
            m_pending.Add(level, text);
        }
        turnedNonEmpty = m_pending.Size() == 1;
    }
    // A writer with entries in hand comes back for the rest by itself.
    if (turnedNonEmpty) m_wake.notify_one();
}

void TSysLog::TImpl::Flush()
{
    if (std::this_thread::get_id() == m_thread.get_id()) return;
    std::unique_lock guard(m_lock);
    const uint64_t ticket = ++m_flushWanted;
    m_wake.notify_one();
    m_flushed.wait(guard, [&] { return m_flushDone >= ticket || m_ended; });
}

void TSysLog::TImpl::Stop()
{
    Flush();
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

uint64_t TSysLog::TImpl::Dropped()
{
    std::lock_guard guard(m_lock);
    return m_dropped;
}

void TSysLog::TImpl::Run()
{
    std::unique_lock guard(m_lock);
    bool retrying = false;
    auto flushAsked = [this] { return m_flushWanted != m_flushDone; };
    for (;;) {
        if (retrying)
            m_wake.wait_for(guard, kRetryPause, [&] { return m_stop || flushAsked(); });
        else
            m_wake.wait(guard, [&] { return m_stop || !m_pending.Empty() || flushAsked(); });
        const uint64_t flushTicket = m_flushWanted;
        const bool stopping = m_stop;
        bool complete = false;
        try {
            if (m_writing.Empty())
                m_writing.Swap(m_pending);
            else
                m_writing.AppendFrom(m_pending);
            m_pending.Clear();
            // While retrying, what the writer holds counts against the bound with the pending queue.
            if (retrying) m_heldByWriter = m_writing.TextCountFrom(m_writeDone);
            guard.unlock();
            complete = WriteBatch();
            guard.lock();
        } catch (...) {
            if (!guard.owns_lock()) guard.lock();
        }
        if (complete) {
            m_writing.Clear();
            m_writeDone = 0;
            m_heldByWriter = 0;
            retrying = false;
        } else if (flushTicket != m_flushDone || stopping) {
            GiveUpBatch();
            m_heldByWriter = 0;
            retrying = false;
        } else {
            m_heldByWriter = m_writing.TextCountFrom(m_writeDone);
            retrying = true;
        }
        if (flushTicket != m_flushDone) {
            m_flushDone = flushTicket;
            m_flushed.notify_all();
        }
        if (stopping) break;
    }
    m_ended = true;
    m_flushed.notify_all();
}

void TSysLog::TImpl::GiveUpBatch()
{
    std::vector<TEntry> notes;
    uint64_t givenUp = 0;
    for (size_t i = m_writeDone; i < m_writing.Size(); ++i) {
        if (m_writing[i].kind == TEntryKind::Text)
            ++givenUp;
        else
            notes.push_back(m_writing[i]);
    }
    m_writing.Clear();
    m_writeDone = 0;
    m_dropped += givenUp;
    if (givenUp > 0) m_writing.AddDropped(TEntryKind::UnwritableNote, givenUp);
    for (const TEntry& note : notes) m_writing.AddDropped(note.kind, note.size);
}

bool TSysLog::TImpl::WriteBatch()
{
    if (m_writeDone >= m_writing.Size()) return true;
    // The whole batch goes into the file of the day on which it started.
    const std::tm day = LocalTime(std::chrono::system_clock::to_time_t(Now()));
    char name[32];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d.log", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    TLogFile file;
    if (!file.Open(m_prefix + name, m_prefix)) return false;
    const bool utf8 = file.IsUtf8();

    size_t next = m_writeDone;
    while (next < m_writing.Size()) {
        m_out.clear();
        m_entryEnds.clear();
        const size_t first = next;
        while (next < m_writing.Size() && m_out.size() < kChunkBytes) {
            const size_t mark = m_out.size();
            try {
                AppendEntry(m_writing[next], utf8);
            } catch (...) {
                m_out.resize(mark); // an entry that cannot be prepared is skipped alone
            }
            m_entryEnds.push_back(m_out.size());
            ++next;
        }
        const size_t written = file.Append(m_out);
        if (written < m_out.size()) {
            const size_t whole = size_t(std::upper_bound(m_entryEnds.begin(), m_entryEnds.end(), written) -
                                        m_entryEnds.begin());
            file.CutBack(written - (whole > 0 ? m_entryEnds[whole - 1] : 0));
            m_writeDone = first + whole;
            return false;
        }
        m_writeDone = next;
    }
    return true;
}

void TSysLog::TImpl::AppendTimeStamp()
{
    using namespace std::chrono;
    const int64_t ms = duration_cast<milliseconds>(Now().time_since_epoch()).count();
    int64_t second = ms / 1000;
    int64_t milli = ms % 1000;
    if (milli < 0) {
        milli += 1000;
        --second;
    }
    if (second != m_stampSecond) {
        const std::tm t = LocalTime(std::time_t(second));
        char hms[16];
        std::snprintf(hms, sizeof hms, "%02d:%02d:%02d.", t.tm_hour, t.tm_min, t.tm_sec);
        std::memcpy(m_stampHms, hms, sizeof m_stampHms);
        m_stampSecond = second;
    }
    const char tail[4] = {char('0' + milli / 100), char('0' + milli / 10 % 10), char('0' + milli % 10), ' '};
    m_out.append(m_stampHms, sizeof m_stampHms);
    m_out.append(tail, sizeof tail);
}

void TSysLog::TImpl::AppendEntry(const TEntry& entry, bool utf8)
{
    std::string note;
    std::string_view text;
    if (entry.kind == TEntryKind::Text) {
        text = m_writing.TextOf(entry);
    } else {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, entry.kind == TEntryKind::QueueFullNote ? kQueueFullNote : kUnwritableNote,
                      static_cast<unsigned long long>(entry.size));
        note = buffer;
        text = note;
    }
    std::string converted;
    if (!utf8 && !IsAscii(text)) {
        converted = Utf8ToGb18030(text);
        text = converted;
    }
    AppendTimeStamp();
    m_out.append(m_levelWords[utf8][entry.level == TLogLevel::lgInfo]);
    AppendLines(m_out, text);
}

TSysLog::TSysLog(std::string folderPrefix, size_t pendingLimit, TWallClock clock)
    : m_prefix(std::move(folderPrefix)), m_impl(std::make_unique<TImpl>(m_prefix, pendingLimit, std::move(clock)))
{
    const pid_t tid = m_impl->Start();
    if (DebugSinkEnabled()) DebugOutput("SYS TSysLog ThreadID" + std::to_string(tid));
}

TSysLog::~TSysLog() { m_impl->Stop(); }

std::string TSysLog::PrefixForProgramDir(const std::string& programDir)
{
    size_t begin = 0, end = programDir.size();
    while (begin < end && static_cast<unsigned char>(programDir[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(programDir[end - 1]) <= ' ') --end;
    std::string prefix = programDir.substr(begin, end - begin);
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    return prefix + "Logs/";
}

bool TSysLog::Log(TLogLevel level, std::string_view text)
{
    // Only errors and information reach the log; lgNone names no level to write.
    if (level != TLogLevel::lgError && level != TLogLevel::lgInfo) return true;
    if (DebugSinkEnabled()) {
        std::string line;
        line.reserve(text.size() + 10);
        line.append("[").append(LevelName(level)).append("] ").append(text);
        DebugOutput(line);
    }
    m_impl->Accept(level, text);
    return true;
}

bool TSysLog::LogFmt(TLogLevel level, const char* format, ...)
{
    if (level != TLogLevel::lgError && level != TLogLevel::lgInfo) return true;
    va_list args;
    va_start(args, format);
    WithFormatted(format, args, [&](std::string_view text) { Log(level, text); });
    va_end(args);
    return true;
}

bool TSysLog::ErrorFmt(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WithFormatted(format, args, [&](std::string_view text) { Log(TLogLevel::lgError, text); });
    va_end(args);
    return true;
}

bool TSysLog::InfoFmt(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WithFormatted(format, args, [&](std::string_view text) { Log(TLogLevel::lgInfo, text); });
    va_end(args);
    return true;
}

void TSysLog::Flush() { m_impl->Flush(); }

uint64_t TSysLog::DroppedCount() const { return m_impl->Dropped(); }

} // namespace tradeshell
