// The one printf-style formatter of the shell: the log, the debug traces and the links' texts all
// format through it. Without Qt.
#pragma once

#include <cstdarg>
#include <string>

namespace tradeshell {

// Appends the formatted text to out. Short texts are formatted on the stack first, so that a
// reused string allocates nothing. A format that vsnprintf refuses appends nothing and gives false.
bool AppendFormatV(std::string& out, const char* format, va_list args);

std::string FormatV(const char* format, va_list args);
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace tradeshell
