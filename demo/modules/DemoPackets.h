// Packet helpers the sample modules share: a demo body into a packet and out of one. The link
// frames the packet; these only fill and read its body and the header's compression flag.
#pragma once

#include "DemoProtocol.h"

#include <tradeshell/packet.h>

#include <optional>
#include <string>

namespace tradeshell::demo {

// Makes packet a request or notice of id carrying plain (compressed when it is long).
inline void FillPacket(ISocketPacket* packet, uint16_t id, std::string plain)
{
    TWireBody wire = ToWire(std::move(plain));
    packet->SetProtocolID(id);
    packet->SetSize(0);
    if (!wire.Bytes.empty()) packet->Write(wire.Bytes.data(), int32_t(wire.Bytes.size()));
    packet->HeaderPtr()[kHdrCompress] = wire.Compressed ? '1' : '0';
}

// The plain body of a received packet; std::nullopt for a compressed body that does not inflate.
inline std::optional<std::string> PlainBody(ISocketPacket* packet)
{
    const std::string_view bytes(reinterpret_cast<const char*>(packet->BodyPtr()), size_t(packet->BodySize()));
    return FromWire(bytes, packet->HeaderPtr()[kHdrCompress] == '1');
}

} // namespace tradeshell::demo
