// Text encodings. Inside the process every text is UTF-8; files are read and written in GB18030
// (a superset of GBK, so every GBK file reads as GBK) unless they carry a UTF-8 byte-order mark.
#pragma once

#include <string>
#include <string_view>

namespace tradeshell {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// GB18030 bytes to UTF-8. A byte sequence that is not GB18030 becomes U+FFFD, one byte at a time.
std::string Gb18030ToUtf8(std::string_view gbBytes);

// UTF-8 to GB18030 bytes. Every Unicode character has a GB18030 form; bytes that are not UTF-8
// become "?".
std::string Utf8ToGb18030(std::string_view utf8);

bool IsValidUtf8(std::string_view bytes);

// The bytes with every ill-formed UTF-8 sequence replaced by U+FFFD. For texts that claim to be
// UTF-8 (a byte-order mark, an XML declaration) but need not be: every text the shell holds must be
// valid UTF-8, because modules, the log and the tools' JSON reports take it as such, and guessing
// another encoding for the rest of a file that names its own would only garble it differently.
std::string ReplaceInvalidUtf8(std::string_view bytes);

// The text of a file as the shell reads it: UTF-8 without its byte-order mark when it starts with
// one (hadBom is then set; ill-formed sequences become U+FFFD), otherwise decoded from GB18030.
std::string DecodeFileText(std::string_view fileBytes, bool* hadBom = nullptr);

// The bytes of a file as the shell writes it: GB18030, or UTF-8 behind a byte-order mark when the
// file had one.
std::string EncodeFileText(std::string_view utf8, bool withBom);

// The text of an XML document as UTF-8: by its byte-order mark (UTF-8 or UTF-16), else by the
// encoding its declaration names, else GB18030; always valid UTF-8 (ill-formed sequences become
// U+FFFD). The declaration is left as it stands; parse the result with ParseXmlText. Throws std::runtime_error naming the encoding when the declared one is unknown.
std::string DecodeXmlText(std::string_view fileBytes);

// Reads a whole file; returns false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string& bytes);

} // namespace tradeshell
