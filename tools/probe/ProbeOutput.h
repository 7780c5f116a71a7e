// The probe's output: one JSON object per line on standard output, written whole from any thread.
#pragma once

#include <tradeshell/packet.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace tradeshell {

using TJson = nlohmann::ordered_json;

class TProbeOutput {
public:
    explicit TProbeOutput(std::FILE* stream = stdout) : m_stream(stream) {}

    // Writes the object as one line and flushes it, so that a reader sees each line as it happens.
    void Line(const TJson& object);
    // Writes the last line; every later one is dropped (threads of the link may still report
    // while it is being stopped).
    void Close(const TJson& last);

    // "0x1001".
    static std::string ProtocolIdText(uint16_t id);
    // Two upper-case hexadecimal digits per byte.
    static std::string Hex(std::string_view bytes);
    // A header text field: the bytes up to the first zero byte, trailing blanks cut, printable
    // ASCII as it is and every other byte written \xHH.
    static std::string HeaderText(const uint8_t* bytes, size_t size);
    // The header fields, the whole header and the body of a packet in the 32-byte form.
    static TJson PacketFields(ISocketPacket& packet);

private:
    void Write(const TJson& object, bool last);

    std::FILE* m_stream;
    std::mutex m_mutex;
    bool m_closed = false;
};

} // namespace tradeshell
