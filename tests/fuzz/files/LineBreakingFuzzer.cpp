// The line breaking of the markup renderers and both renderers themselves. The first four bytes
// choose the room left on the line, the width of "A" the estimate works from, whether a character
// must be taken, the font size and the width of the drawing rectangle; the rest is the text.
#include "FuzzSupport.h"
#include "QtFuzzApplication.h"

#include "kit/LineBreaking.h"
#include "kit/MarkupPainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

using namespace tradeshell;
using namespace tradeshell::fuzz;
using namespace tradeshell::kit;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartQtApplication(argc, argv);
    return 0;
}

namespace {

struct TLayoutChoice {
    int room;
    int widthOfA;
    bool takeOneCharacter;
    int fontPixels;
    int rectWidth;
};

TLayoutChoice ChooseLayout(const uint8_t* bytes)
{
    return {int(int8_t(bytes[0])) * 3, bytes[1] % 24, (bytes[2] & 1) != 0, 6 + (bytes[2] >> 1) % 24,
            int(bytes[3]) * 2 - 16};
}

// The pieces a line may be cut into: the starts LeadingCharSize steps through.
bool IsCharacterStart(std::string_view run, size_t at, size_t& gbkBytes)
{
    size_t position = 0;
    gbkBytes = 0;
    while (position < at) {
        const TCharSize next = LeadingCharSize(run.substr(position));
        position += next.utf8;
        gbkBytes += next.gbk;
    }
    return position == at;
}

void CheckPiece(std::string_view run, const TLayoutChoice& layout, const QFontMetrics& metrics)
{
    const TTextMeasure measure = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    const TRunPiece piece = NextRunPiece(run, layout.room, layout.widthOfA, layout.takeOneCharacter, measure);
    const int whole = measure(QString::fromUtf8(run.data(), qsizetype(run.size())));
    FUZZ_CHECK(piece.length <= run.size());
    if (!piece.wraps) {
        FUZZ_CHECK(piece.length == run.size());
        FUZZ_CHECK(piece.width == whole && whole <= layout.room);
        return;
    }
    // A run is cut only when it does not fit whole.
    FUZZ_CHECK(layout.room < 0 || whole > layout.room);
    size_t gbkBytes = 0;
    FUZZ_CHECK(IsCharacterStart(run, piece.length, gbkBytes));
    const size_t budget = size_t(std::max(0, layout.room / std::max(1, layout.widthOfA)));
    const bool forcedCharacter = layout.takeOneCharacter && piece.length == LeadingCharSize(run).utf8;
    FUZZ_CHECK(gbkBytes <= budget || forcedCharacter);
    if (layout.takeOneCharacter) FUZZ_CHECK(piece.length > 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const TLayoutChoice layout = ChooseLayout(data);
    const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);

    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(layout.fontPixels);
    if (!text.empty()) CheckPiece(text, layout, QFontMetrics(font));

    QImage surface(160, 48, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::white);
    const QRect rect(0, 0, layout.rectWidth, 48);
    {
        QPainter painter(&surface);
        painter.setFont(font);
        DrawMarkup(painter, text, rect, layout.room / 3);
    }
    {
        QPainter painter(&surface);
        painter.setFont(font);
        int lineCount = 1;
        DrawDialogMarkup(painter, text, rect, lineCount);
        // Every line but the first starts at a break or takes a character.
        FUZZ_CHECK(lineCount >= 1 && size_t(lineCount) <= 1 + 2 * text.size());
    }
    return 0;
}
