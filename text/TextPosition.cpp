/*
 * Finds a line and column by walking the text from its start up to the offset.
 */
#include "TextPosition.h"

#include <algorithm>
#include <cstdio>

namespace tradeshell {

void LineAndColumn(const std::string& text, ptrdiff_t offset, int& line, int& column)
{
    line = 1;
    column = 1;
    // Negative offsets become 0 before the cast, which would otherwise turn them into huge values
    // and so the text's end.
    size_t end = std::min(size_t(std::max<ptrdiff_t>(offset, 0)), text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
}

std::string LineAndColumnText(const std::string& text, ptrdiff_t offset)
{
    int line, column;
    LineAndColumn(text, offset, line, column);
    char where[64];
    std::snprintf(where, sizeof where, "第%d行第%d列,", line, column);
    return where;
}

} // namespace tradeshell
