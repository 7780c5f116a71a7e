#include "LineBreaking.h"

#include "text/Encoding.h"

#include <algorithm>

namespace tradeshell::kit {

namespace {

// The first measured start holds this many times the bytes the estimate would let fit, so that
// one measurement settles most lines.
constexpr size_t kFirstProbeFactor = 4;
constexpr size_t kFirstProbeMinimum = 32;

QString ToQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// The UTF-8 length of the longest start of run whose GBK form fits in budget bytes. A character
// is never split, which is what stepping back from a GBK lead byte achieves in GBK itself.
size_t FittingStart(std::string_view run, size_t budget)
{
    size_t at = 0;
    while (at < run.size()) {
        const TCharSize next = LeadingCharSize(run.substr(at));
        if (next.gbk > budget) break;
        budget -= next.gbk;
        at += next.utf8;
    }
    return at;
}

// at, moved forward to the start of a character.
size_t CharacterBoundary(std::string_view text, size_t at)
{
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
}

// Whether the whole run is no wider than room; width is set when it is.
bool FitsWhole(std::string_view run, int room, size_t probe, const TTextMeasure& measure, int& width)
{
    if (room < 0) return false;
    for (;;) {
        probe = CharacterBoundary(run, probe);
        if (probe >= run.size()) {
            width = measure(ToQString(run));
            return width <= room;
        }
        if (measure(ToQString(run.substr(0, probe))) > room) return false;
        probe *= 2;
    }
}

} // namespace

TCharSize LeadingCharSize(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {1, 1};
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const std::string_view character = text.substr(0, length);
    // A byte that is not UTF-8 is shown as one replacement character.
    if (character.size() < length || !IsValidUtf8(character)) return {1, 1};
    // GBK's double-byte range covers most of the BMP; GB18030 writes the rest in four bytes.
    return {length, Utf8ToGb18030(character).size()};
}

TRunPiece NextRunPiece(std::string_view run, int room, int widthOfA, bool takeOneCharacter,
                       const TTextMeasure& measure)
{
    // The estimate counts GBK bytes by the width of "A"; wide characters may overrun the edge.
    const int estimate = room / std::max(1, widthOfA);
    const size_t probe = std::max(kFirstProbeMinimum, kFirstProbeFactor * size_t(std::max(0, estimate)));
    TRunPiece piece;
    if (FitsWhole(run, room, probe, measure, piece.width)) {
        piece.length = run.size();
        return piece;
    }
    piece.wraps = true;
    piece.length = estimate > 0 ? FittingStart(run, size_t(estimate)) : 0;
    if (piece.length == 0 && takeOneCharacter) piece.length = LeadingCharSize(run).utf8;
    return piece;
}

} // namespace tradeshell::kit
