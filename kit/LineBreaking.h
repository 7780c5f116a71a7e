// Where the markup renderers cut a run of text at the right edge of their rectangle. A run that
// fits is drawn whole; one that does not is cut where a count of GBK bytes estimated from the
// width of "A" ends, never inside a character.
//
// Whether a run fits is decided by measuring as much of its start as needed: once a start is
// wider than the room, the whole run is too (advances do not shrink as text is added), so a
// line costs time in proportion to what fits on it, not to the rest of the text.
#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <string_view>

namespace tradeshell::kit {

// The advance of a text in the font being drawn with.
using TTextMeasure = std::function<int(const QString& text)>;

struct TRunPiece {
    size_t length = 0;  // bytes of the run that go on the current line
    int width = 0;      // their advance, when the whole run fits
    bool wraps = false; // a line break follows the piece
};

// The piece of run (UTF-8, not empty) that goes on a line with room pixels left (negative once a
// line has overrun the edge). takeOneCharacter: a line must take at least one character even
// when none fits.
TRunPiece NextRunPiece(std::string_view run, int room, int widthOfA, bool takeOneCharacter,
                       const TTextMeasure& measure);

// The length of the character at the start of a UTF-8 text (not empty): in the text, and as GBK
// (GB18030) bytes. A byte that starts no valid character counts as one of each.
struct TCharSize {
    size_t utf8;
    size_t gbk;
};
TCharSize LeadingCharSize(std::string_view text);

} // namespace tradeshell::kit
