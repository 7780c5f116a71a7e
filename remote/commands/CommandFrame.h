// The messages of the local command channel, as bytes: what a host program, a companion program or
// another copy of the shell writes to a main window's endpoint, and the answer it reads back. The
// layout is written down in docs/IPC.md ("Framing") for peers written in other languages.
//
//   uint32 tag (kCopyDataTag), uint32 length (the text bytes including the terminating NUL),
//   the text bytes (GBK), int64 sender handle; the answer is one int64. All little-endian.
//
// The tag and the length are not examined beyond framing: the text is read up to its first NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tradeshell {

inline constexpr uint32_t kCopyDataTag = 0x4F000012;
// The largest length field a receiver reads on (the text with its NUL); a longer one closes the
// connection before any of its text is read.
inline constexpr uint32_t kMaxCommandLength = 64 * 1024;
inline constexpr size_t kCommandHeaderSize = 8;
inline constexpr size_t kCommandSenderSize = 8;
inline constexpr size_t kCommandAnswerSize = 8;

// One message: the tag, the length, the text with a NUL added, the sender handle.
std::string EncodeCommandMessage(std::string_view text, intptr_t senderHandle);
std::string EncodeCommandAnswer(int64_t answer);
int64_t DecodeCommandAnswer(const char (&bytes)[kCommandAnswerSize]);

// Takes one message off a connection in place: the caller reads into Space() (never more than the
// part being read still needs, so nothing of the next message is taken early) and reports the bytes
// with Advance. Holds at most kMaxCommandLength bytes of text.
class TFrameReader {
public:
    enum class TStep { NeedMore, Complete, TooLong };

    std::span<char> Space();
    TStep Advance(size_t count);

    // Valid after Advance returned Complete, until Reset.
    std::string_view Text() const;           // up to the first NUL, without it
    intptr_t SenderHandle() const;
    uint32_t Length() const;                 // the length field as it came

    bool Started() const { return m_part != TPart::Header || m_filled > 0; }
    void Reset();

private:
    enum class TPart { Header, Text, Sender, Done };

    TPart m_part = TPart::Header;
    size_t m_filled = 0;
    char m_header[kCommandHeaderSize] = {};
    char m_sender[kCommandSenderSize] = {};
    std::string m_text;
};

} // namespace tradeshell
