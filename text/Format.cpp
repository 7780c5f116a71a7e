/*
 * Formats printf-style text into strings; Format and FormatV both go through AppendFormatV, which
 * runs a second pass only when the stack buffer is too small.
 */
#include "Format.h"

#include <cstdio>

namespace tradeshell {

bool AppendFormatV(std::string& out, const char* format, va_list args)
{
    char buffer[512];
    va_list copy;
    // vsnprintf uses up its va_list, so each pass needs a fresh copy.
    va_copy(copy, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (length < 0) return false;
    if (size_t(length) < sizeof buffer) {
        out.append(buffer, size_t(length));
        return true;
    }
    const size_t start = out.size();
    // One extra byte for the terminating null, cut off again below.
    out.resize(start + size_t(length) + 1);
    va_copy(copy, args);
    std::vsnprintf(out.data() + start, size_t(length) + 1, format, copy);
    va_end(copy);
    out.resize(start + size_t(length));
    return true;
}

std::string FormatV(const char* format, va_list args)
{
    std::string text;
    AppendFormatV(text, format, args);
    return text;
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

} // namespace tradeshell
