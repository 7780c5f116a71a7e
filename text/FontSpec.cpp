/*
 * Reads a comma-separated font text into a TFontDescription. SplitFields cuts it into trimmed
 * fields, and ApplyFontSpec lets the position of each decide which member it sets, passing styles,
 * colour and character set to their own parsers. Fields missing at the end leave their members as
 * they were.
 */
#include "FontSpec.h"

#include "Ascii.h"
#include "ColorNames.h"
#include "Integers.h"

#include <vector>

namespace tradeshell {

namespace {

struct TCharsetName {
    std::string_view name;
    int32_t charset;
};

constexpr TCharsetName kCharsetNames[] = {
    {"ANSI_CHARSET", 0},        {"DEFAULT_CHARSET", 1},     {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},        {"SHIFTJIS_CHARSET", 128},  {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},     {"GB2312_CHARSET", 134},    {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},     {"TURKISH_CHARSET", 162},   {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},    {"ARABIC_CHARSET", 178},    {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204},   {"THAI_CHARSET", 222},      {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

constexpr size_t kFieldCount = 6;

// Up to six fields, trimmed; whatever follows the sixth comma is ignored.
std::vector<std::string_view> SplitFields(std::string_view spec)
{
    // The views point into the caller's text, which must outlive them. An empty text still yields
    // one empty field.
    std::vector<std::string_view> fields;
    for (;;) {
        size_t comma = spec.find(',');
        // Without a comma the count is npos, and substr then takes the rest.
        fields.push_back(TrimBlanks(spec.substr(0, comma)));
        if (comma == std::string_view::npos || fields.size() == kFieldCount) break;
        spec.remove_prefix(comma + 1);
    }
    return fields;
}

void ApplyStyles(std::string_view field, TFontDescription& font)
{
    // The field replaces the old styles rather than adding to them. Each letter counts by itself,
    // so "BU" sets bold and underline, and "Underline" would set italic too.
    font.bold = font.italic = font.underline = font.strikeOut = false;
    for (char c : field) {
        switch (LowerAscii(c)) {
        case 'b': font.bold = true; break;
        case 'i': font.italic = true; break;
        case 'u': font.underline = true; break;
        case 's': font.strikeOut = true; break;
        default: break;
        }
    }
}

} // namespace

bool CharsetFromText(std::string_view text, int32_t& charset)
{
    std::string_view s = TrimBlanks(text);
    for (const TCharsetName& entry : kCharsetNames) {
        if (EqualsNoCaseAscii(entry.name, s)) {
            charset = entry.charset;
            return true;
        }
    }
    std::optional<int32_t> number = ParseInt32(s, TIntegerTrim::None);
    if (!number || *number < 0 || *number > 255) return false;
    charset = *number;
    return true;
}

bool ApplyFontSpec(std::string_view spec, TFontDescription& font, const TFontDescription* base)
{
    if (base) font = *base;
    std::vector<std::string_view> fields = SplitFields(spec);
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string_view field = fields[i];
        // "X,22" has no third field and keeps the styles, while "X,22," has an empty one, which
        // must reach ApplyStyles to clear them.
        if (field.empty() && i != 2) continue;
        std::optional<int32_t> number;
        switch (i) {
        case 0: font.name = std::string(field); break;
        case 1:
            number = ParseInt32(field, TIntegerTrim::None);
            if (number) font.size = *number;
            break;
        case 2: ApplyStyles(field, font); break;
        case 3:
            number = ParseInt32(field, TIntegerTrim::None);
            if (number && *number >= 0 && *number <= 2) font.pitch = *number;
            break;
        case 4:
            // Returning here also leaves the character set unread.
            if (!ColorFromText(field, font.color)) return false;
            break;
        // The result can be ignored, because a failed parse leaves charset untouched.
        case 5: CharsetFromText(field, font.charset); break;
        }
    }
    return true;
}

} // namespace tradeshell
