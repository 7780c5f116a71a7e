// Where a byte offset lies in a UTF-8 text, for messages that name the place a file breaks.
#pragma once

#include <cstddef>
#include <string>

namespace tradeshell {

// Line and column, both from 1; columns count characters, not bytes. An offset outside the text is
// taken as its nearer end.
void LineAndColumn(const std::string& text, ptrdiff_t offset, int& line, int& column);

// "第<line>行第<column>列," for that offset, as the shell's file messages write it.
std::string LineAndColumnText(const std::string& text, ptrdiff_t offset);

} // namespace tradeshell
