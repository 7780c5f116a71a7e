// The colour markup of the shell's messages: texts with inline tags such as "<RED>", "</C>" and
// "<BR>". One scanner serves every reader of the markup (the stripper, the standard-box text, the
// renderers of the GUI layer), so that they all split a text the same way.
//
// The scan is byte-wise. That is sound in UTF-8: "<" and ">" never occur inside a multi-byte
// character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tradeshell {

// Receives the pieces of a markup text in order. Runs and tags are views into the scanned text.
class TMarkupVisitor {
public:
    // A run of text between tags; never empty. A ">" outside a tag is part of a run.
    virtual void OnText(std::string_view run) = 0;
    // A complete tag, from its "<" to its ">".
    virtual void OnTag(std::string_view tag) = 0;
    // A tag still open when the text ends: "<" and what followed it, without a ">".
    virtual void OnOpenTag(std::string_view partialTag) = 0;

protected:
    ~TMarkupVisitor() = default;
};

// Walks the text. A "<" ends the pending run and opens a tag; a "<" inside a tag throws the
// partial tag away and opens a new one; a ">" closes the open tag. There is no escape.
void ScanMarkup(std::string_view text, TMarkupVisitor& visitor);

enum class TMarkupTag {
    Unknown,         // any other tag: consumed, does nothing
    Bold,            // "<B>"
    Italic,          // "<I>"
    Underline,       // "<U>"
    Plain,           // "</F>"
    Red,             // "<RED>"
    Green,           // "<GREEN>"
    Blue,            // "<BLUE>"
    Black,           // "<BLACK>"
    Yellow,          // "<YELLOW>"
    Purple,          // "<PURPLE>"
    CloseColor,      // "</C>"
    Break,           // "<BR>"
    NumericColor,    // "<$hex>": the colour number, lowest byte red
    UnreadableColor, // "<$...>" whose digits cannot be read: the colour is saved but not changed
};

// Classifies a complete tag ("<" ... ">"), compared whole without regard to ASCII letter case; no
// blanks or attributes are allowed. For NumericColor the colour number (0x00BBGGRR) is stored in
// *numericColor when that is given. The digits of "<$...>" are one or more hexadecimal digits
// whose value fits in 32 bits; "<$>", other characters or a larger value give UnreadableColor.
TMarkupTag ClassifyTag(std::string_view tag, uint32_t* numericColor = nullptr);

// Plain text: "<BR>" becomes CR LF, every other complete tag is dropped, an open tag at the end is
// kept as it stands.
std::string StripMarkup(std::string_view text);

// The text for the platform's standard message box: "<BR>" becomes two blanks, every other
// complete tag is dropped, every byte up to 0x20 outside tags is dropped (so words separated by
// blanks run together), an open tag at the end is appended as it stands.
std::string PrepareStandardBoxText(std::string_view text);

} // namespace tradeshell
