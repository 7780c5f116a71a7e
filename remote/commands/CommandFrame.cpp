/*
 * Turns commands and answers into little-endian bytes and back, and reassembles one incoming
 * command from reads of any size. Reading alternates between asking TFrameReader where the next
 * bytes go and telling it how many arrived. m_part and m_filled hold the position between those
 * calls, so a message may arrive in fragments.
 */
#include "CommandFrame.h"

#include <cstring>

namespace tradeshell {

namespace {

void PutLittleEndian(std::string& out, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

uint64_t GetLittleEndian(const char* in, size_t bytes)
{
    uint64_t value = 0;
    // Going through unsigned char keeps a byte of 0x80 or more from sign-extending over the higher
    // bytes.
    for (size_t i = 0; i < bytes; ++i) value |= uint64_t(static_cast<unsigned char>(in[i])) << (8 * i);
    return value;
}

} // namespace

std::string EncodeCommandMessage(std::string_view text, intptr_t senderHandle)
{
    std::string out;
    out.reserve(kCommandHeaderSize + text.size() + 1 + kCommandSenderSize);
    PutLittleEndian(out, kCopyDataTag, 4);
    // The NUL is counted, so "ab" goes out with length 3.
    PutLittleEndian(out, text.size() + 1, 4);
    out.append(text);
    out += '\0';
    PutLittleEndian(out, uint64_t(int64_t(senderHandle)), kCommandSenderSize);
    return out;
}

std::string EncodeCommandAnswer(int64_t answer)
{
    std::string out;
    PutLittleEndian(out, uint64_t(answer), kCommandAnswerSize);
    return out;
}

int64_t DecodeCommandAnswer(const char (&bytes)[kCommandAnswerSize])
{
    return int64_t(GetLittleEndian(bytes, kCommandAnswerSize));
}

std::span<char> TFrameReader::Space()
{
    switch (m_part) {
    case TPart::Header: return {m_header + m_filled, kCommandHeaderSize - m_filled};
    case TPart::Text: return {m_text.data() + m_filled, m_text.size() - m_filled};
    case TPart::Sender: return {m_sender + m_filled, kCommandSenderSize - m_filled};
    case TPart::Done: break;
    }
    return {};
}

TFrameReader::TStep TFrameReader::Advance(size_t count)
{
    // count must not exceed the size of the last Space(): the part changes only on an exact match.
    m_filled += count;
    if (m_part == TPart::Header && m_filled == kCommandHeaderSize) {
        // Checked before the resize, so a peer's length field cannot force a large allocation. The
        // header stays full, and Space() is empty until Reset.
        if (Length() > kMaxCommandLength) return TStep::TooLong;
        m_text.resize(Length());
        // Length 0 skips the text, whose empty span could never take a byte.
        m_part = m_text.empty() ? TPart::Sender : TPart::Text;
        m_filled = 0;
    } else if (m_part == TPart::Text && m_filled == m_text.size()) {
        m_part = TPart::Sender;
        m_filled = 0;
    } else if (m_part == TPart::Sender && m_filled == kCommandSenderSize) {
        m_part = TPart::Done;
    }
    return m_part == TPart::Done ? TStep::Complete : TStep::NeedMore;
}

std::string_view TFrameReader::Text() const
{
    std::string_view text(m_text);
    // Without a NUL, find gives npos and substr returns the whole text.
    return text.substr(0, text.find('\0'));
}

intptr_t TFrameReader::SenderHandle() const
{
    return intptr_t(int64_t(GetLittleEndian(m_sender, kCommandSenderSize)));
}

uint32_t TFrameReader::Length() const { return uint32_t(GetLittleEndian(m_header + 4, 4)); }

void TFrameReader::Reset()
{
    m_part = TPart::Header;
    m_filled = 0;
    m_text.clear();
    // An idle connection keeps no large buffer.
    if (m_text.capacity() > 4096) m_text.shrink_to_fit();
}

} // namespace tradeshell
