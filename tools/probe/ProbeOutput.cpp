/*
 * Turns JSON objects into lines on one stream, and packets into such objects. Line and Close both
 * go through Write, whose mutex keeps lines from different threads from mixing and guards the flag
 * that drops whatever comes after the closing line. The static helpers keep no state and need no
 * lock.
 */
#include "ProbeOutput.h"

namespace tradeshell {

void TProbeOutput::Line(const TJson& object)
{
    Write(object, false);
}

void TProbeOutput::Close(const TJson& last)
{
    Write(last, true);
}

void TProbeOutput::Write(const TJson& object, bool last)
{
    // Texts from a server or a configuration file may hold bytes that are not UTF-8: they are
    // replaced rather than ending the run.
    std::string text = object.dump(-1, ' ', false, TJson::error_handler_t::replace);
    text += '\n';
    // The text is built before the lock is taken, so threads wait only for the output itself.
    std::lock_guard guard(m_mutex);
    if (m_closed) return;
    std::fwrite(text.data(), 1, text.size(), m_stream);
    std::fflush(m_stream);
    // Set under the same lock as the write, so no other line can follow the last one.
    m_closed = last;
}

std::string TProbeOutput::ProtocolIdText(uint16_t id)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", unsigned(id));
    return text;
}

std::string TProbeOutput::Hex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    // Unsigned, so that bytes from 0x80 up do not turn into negative indexes: 0xA7 gives 10 and 7,
    // written "A7".
    for (unsigned char c : bytes) {
        text += kDigits[c >> 4];
        text += kDigits[c & 0x0F];
    }
    return text;
}

std::string TProbeOutput::HeaderText(const uint8_t* bytes, size_t size)
{
    size_t length = 0;
    while (length < size && bytes[length] != 0) ++length;
    while (length > 0 && bytes[length - 1] == ' ') --length;
    // Escaping can make the result longer than the field: one byte 0x1F becomes the four
    // characters \x1F.
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = bytes[i];
        if (c >= 0x20 && c < 0x7F) {
            text += char(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(c));
            text += escaped;
        }
    }
    return text;
}

TJson TProbeOutput::PacketFields(ISocketPacket& packet)
{
    const uint8_t* header = packet.HeaderPtr();
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    const auto word = [header](int offset) { return unsigned(header[offset] | header[offset + 1] << 8); };
    TJson fields;
    fields["DataSize"] = word(kHdrDataSize); // the machine's (little-endian) order in a received packet
    fields["ProtocolID"] = ProtocolIdText(packet.GetProtocolID());
    fields["ReturnCode"] = HeaderText(header + kHdrReturnCode, 5);
    fields["MoreFollows"] = HeaderText(header + kHdrMoreFollows, 1);
    fields["SignState"] = unsigned(header[kHdrSignState]);
    fields["Compress"] = HeaderText(header + kHdrCompress, 1);
    fields["MarketWord"] = word(kHdrMarketWord);
    fields["CustomMode"] = HeaderText(header + kHdrCustomMode, 1);
    fields["TraderID"] = HeaderText(header + kHdrTraderID, 16);
    fields["header"] = Hex(std::string_view(reinterpret_cast<const char*>(header), kPacketHeaderSize));
    fields["body"] = Hex(std::string_view(reinterpret_cast<const char*>(packet.BodyPtr()), size_t(packet.BodySize())));
    return fields;
}

} // namespace tradeshell
