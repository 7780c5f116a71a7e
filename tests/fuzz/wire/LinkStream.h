// The stream harnesses of the trade and the market link: a real TTCPService or TMarketService
// connected to a loopback peer that the harness plays, fed in the chunks the input chooses (the
// link's socket is watched until the link has taken each chunk, so every chunk end is a read end).
//
// Input: byte 0 holds the options, the rest is split by SplitIntoChunks.
//   bits 0-4  the header length the packet-size provider gives, minus one (the trade link reads that
//             many header bytes; the market link's wire header is 8 bytes whatever it says)
//   bits 5-6  what the record-size provider answers for a split answer: -1, 0, 1 or 12
//   bit 7     0: the chunks are the server's stream to the link;
//             1: the stream is a list of packets (id choice, market-word choice, length, body) a
//                module sends through the link, framed with the 32-byte header; the peer writes the bytes it got back in the chunks,
//                and what arrives must be what was sent.
// Checked: nothing crashes or hangs, every packet goes back to the pool, no delivered body grows
// beyond the join limit or holds more bytes than came in, and the round trip is exact.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tradeshell::fuzz {

enum class TLinkKind { Trade, Market };

// Once, before the first input: the mailbox (this thread is the GUI thread) and the listener.
void InitializeLinkStream();
void RunLinkStream(TLinkKind kind, const uint8_t* data, size_t size);

} // namespace tradeshell::fuzz
