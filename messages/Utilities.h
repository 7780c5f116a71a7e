// Small utilities shared by the shell and the links: the program's version text, debugger traces
// with a hex dump, a fixed-width text field, and bit and byte functions for packet fields.
//
// Traces go to the debug sink (startup/DebugSink.h); while it is off they cost one check and
// build nothing. Any thread may trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tradeshell {

// The program's version as "major.minor.patch.tweak", from the build's project version.
std::string GetVersionText();

// "☆ " + text when number is 0, otherwise "★ " + number + ":" + text.
void DebugTrace(std::string_view text, int number = 0);

// printf-style formatting, then DebugTrace with the number.
void DebugTraceFmt(int number, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A hex dump: the title, then one "■ " line per 16 bytes (two upper-case hex digits and a blank per
// byte, then a text column where bytes below 0x20 and from 0x80 up show as "."). The last line is
// padded to full width and traced together with the title, after a CR LF.
void DebugDump(std::string_view title, const void* bytes, size_t length);

// Copies the text into a field of `size` bytes: a longer text is cut, a shorter one is followed by
// blanks (0x20); no terminating zero. The text may lie inside the buffer.
void FillFixed(std::string_view text, char* buffer, size_t size);

// Bits 8 to 15.
uint8_t HighByte(uint16_t value);

// Bit numbers are 0..31; for any other number BitIsSet is false and ChangeBit returns the value
// unchanged.
bool BitIsSet(uint32_t value, int bit);
uint32_t ChangeBit(uint32_t value, int bit, bool on);

} // namespace tradeshell
