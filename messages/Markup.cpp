/*
 * Cuts text with angle-bracket tags into plain runs, complete tags and an unfinished tail, and
 * reports them to a visitor in order. ScanMarkup only finds the brackets; ClassifyTag gives a tag
 * its meaning separately. StripMarkup and PrepareStandardBoxText each run the scan with a visitor
 * of their own that builds the result.
 */
#include "Markup.h"

#include <charconv>

namespace tradeshell {

// The pieces are views into text, so a visitor that keeps one needs text to outlive it. A '>'
// outside a tag is ordinary text, and empty runs are not reported.
void ScanMarkup(std::string_view text, TMarkupVisitor& visitor)
{
    size_t runStart = 0;
    size_t tagStart = std::string_view::npos; // npos: not inside a tag
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') {
            // A second '<' before any '>' restarts the tag; the characters from the first one up
            // to it are not reported.
            if (tagStart == std::string_view::npos && i > runStart) visitor.OnText(text.substr(runStart, i - runStart));
            tagStart = i;
        } else if (c == '>' && tagStart != std::string_view::npos) {
            visitor.OnTag(text.substr(tagStart, i + 1 - tagStart));
            tagStart = std::string_view::npos;
            runStart = i + 1;
        }
    }
    if (tagStart != std::string_view::npos)
        visitor.OnOpenTag(text.substr(tagStart));
    else if (runStart < text.size())
        visitor.OnText(text.substr(runStart));
}

namespace {

// Folds the ASCII letters of tag alone, so upperName must already be in capitals, as the names in
// kNamedTags are.
bool SameTagName(std::string_view tag, std::string_view upperName)
{
    if (tag.size() != upperName.size()) return false;
    for (size_t i = 0; i < tag.size(); ++i) {
        char c = tag[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != upperName[i]) return false;
    }
    return true;
}

struct TNamedTag {
    std::string_view name;
    TMarkupTag tag;
};

constexpr TNamedTag kNamedTags[] = {
    {"<B>", TMarkupTag::Bold},         {"<I>", TMarkupTag::Italic},       {"<U>", TMarkupTag::Underline},
    {"</F>", TMarkupTag::Plain},       {"<RED>", TMarkupTag::Red},        {"<GREEN>", TMarkupTag::Green},
    {"<BLUE>", TMarkupTag::Blue},      {"<BLACK>", TMarkupTag::Black},    {"<YELLOW>", TMarkupTag::Yellow},
    {"<PURPLE>", TMarkupTag::Purple},  {"</C>", TMarkupTag::CloseColor},  {"<BR>", TMarkupTag::Break},
};

bool IsBreakTag(std::string_view tag) { return SameTagName(tag, "<BR>"); }

} // namespace

TMarkupTag ClassifyTag(std::string_view tag, uint32_t* numericColor)
{
    if (tag.size() >= 3 && tag.front() == '<' && tag[1] == '$' && tag.back() == '>') {
        // Drops the two leading characters and the closing bracket, so $FF between brackets leaves
        // FF, value 255. No digits, a stray character or a value beyond 32 bits ends as
        // UnreadableColor, with numericColor left unwritten.
        const std::string_view digits = tag.substr(2, tag.size() - 3);
        uint32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        // from_chars takes no sign or prefix for an unsigned value, so only hex digits get through.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            return TMarkupTag::UnreadableColor;
        if (numericColor) *numericColor = value;
        return TMarkupTag::NumericColor;
    }
    for (const TNamedTag& named : kNamedTags)
        if (SameTagName(tag, named.name)) return named.tag;
    return TMarkupTag::Unknown;
}

namespace {

class TStripper final : public TMarkupVisitor {
public:
    // The input's length is enough: a break tag of four bytes becomes two and other tags add
    // nothing.
    explicit TStripper(size_t capacity) { result.reserve(capacity); }
    void OnText(std::string_view run) override { result += run; }
    void OnTag(std::string_view tag) override
    {
        if (IsBreakTag(tag)) result += "\r\n";
    }
    void OnOpenTag(std::string_view partialTag) override { result += partialTag; }

    std::string result;
};

class TStandardBoxText final : public TMarkupVisitor {
public:
    explicit TStandardBoxText(size_t capacity) { result.reserve(capacity); }
    // The cast matters where char is signed: bytes from 0x80 up would compare as negative and be
    // dropped. Spaces go too, so "a b" becomes "ab".
    void OnText(std::string_view run) override
    {
        // Multi-byte UTF-8 characters consist of bytes from 0x80 up and are kept whole.
        for (const char c : run)
            if (static_cast<unsigned char>(c) > 0x20) result += c;
    }
    void OnTag(std::string_view tag) override
    {
        if (IsBreakTag(tag)) result += "  ";
    }
    void OnOpenTag(std::string_view partialTag) override { result += partialTag; }

    std::string result;
};

} // namespace

std::string StripMarkup(std::string_view text)
{
    TStripper stripper(text.size());
    ScanMarkup(text, stripper);
    // Moved explicitly, since returning a member of a local object would otherwise copy it.
    return std::move(stripper.result);
}

std::string PrepareStandardBoxText(std::string_view text)
{
    TStandardBoxText box(text.size());
    ScanMarkup(text, box);
    return std::move(box.result);
}

} // namespace tradeshell
