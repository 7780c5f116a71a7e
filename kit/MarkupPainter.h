// The two renderers of the colour markup ("确认<RED>退出系统</C>吗?"): the kit's, which takes its
// named colours from the theme set and also reads numeric colour tags, and the dialog's, which
// draws with fixed colours and counts the lines it produced so that the dialog can size itself.
//
// Both draw from the rectangle's left-top corner and wrap at its right edge; the bottom edge is not
// used. After a line break the pen returns to x = 0, not to the rectangle's left. The tags change
// the painter's font and pen colour, and the painter is left as the text left it: the dialog
// measures its line height in the font the drawing ended with. Texts are UTF-8; where a line must
// be cut, the number of characters that fit is estimated in GBK bytes, as the messages were
// written for, from the width of "A". The work is linear in the text's length, and pieces that
// lie wholly outside the painter's clip are measured but not drawn.
#pragma once

#include <QRect>

#include <string_view>

class QPainter;

namespace tradeshell::kit {

// The kit renderer. lineGap: pixels added below each line, after a "<BR>" and after a wrap. When
// less than one character fits in what is left of a line, the rest of that run is not drawn.
void DrawMarkup(QPainter& canvas, std::string_view text, const QRect& rect, int lineGap);

// The dialog renderer. lineCount is set to 1 by the caller and raised by one for every "<BR>" and
// every wrap. The gap is 4 pixels after a "<BR>" and none after a wrap. Numeric colour tags are
// ignored and a tag left open at the end is dropped. A line always takes at least one character,
// so a rectangle narrower than a character still ends the drawing, and a run that finds no room
// left on a line goes on at the start of the next.
void DrawDialogMarkup(QPainter& canvas, std::string_view text, const QRect& rect, int& lineCount);

} // namespace tradeshell::kit
