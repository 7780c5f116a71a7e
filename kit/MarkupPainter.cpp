/*
 * Draws tagged text by handing a visitor to ScanMarkup, which calls it back for text runs, tags
 * and a tag left unfinished. The visitor keeps the pen position, the line state and one saved
 * colour, while the current font and colour live only in the painter. Text goes through DrawRun,
 * which cuts it into line pieces, and tags change the painter or break the line. Both public
 * functions run this same visitor and differ in the renderer kind they give it.
 */
#include "MarkupPainter.h"

#include "Colors.h"
#include "LineBreaking.h"
#include "Theme.h"
#include "messages/Markup.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <optional>

#include <cstdint>

namespace tradeshell::kit {

namespace {

// The colour a "</C>" restores before any colour tag has saved one.
constexpr uint32_t kInitialSavedColor = Rgb(0, 85, 156);
// The dialog's gap below a line ended by "<BR>".
constexpr int kDialogBreakGap = 4;
// Bound for the vertical pen position in both directions, held in 64 bits so that the sum it is
// compared with cannot overflow before it is clamped.
constexpr qint64 kFarthestLine = QWIDGETSIZE_MAX;

QString ToQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

enum class TRendererKind { Kit, Dialog };

class TMarkupRenderer final : public TMarkupVisitor {
public:
    TMarkupRenderer(QPainter& canvas, const QRect& rect, TRendererKind kind, int lineGap, int* lineCount)
        : m_canvas(canvas),
          m_x(rect.left()),
          m_y(rect.top()),
          m_right(rect.left() + rect.width()),
          m_kind(kind),
          m_lineGap(lineGap),
          m_lineCount(lineCount),
          m_savedColor(ToQColor(kInitialSavedColor))
    {
        // The clip is read once, here; a clip set on the painter later would not be noticed.
        // Without clipping the optional stays empty and no piece is skipped.
        if (canvas.hasClipping()) m_clip = canvas.clipBoundingRect();
    }

    void OnText(std::string_view run) override { DrawRun(run); }
    void OnTag(std::string_view tag) override;
    void OnOpenTag(std::string_view partialTag) override
    {
        // The kit shows an unfinished tag as ordinary text, in the font and colour reached so far.
        if (m_kind == TRendererKind::Kit) DrawRun(partialTag);
    }

private:
    void DrawRun(std::string_view run);
    void DrawPiece(const QString& piece, const QFontMetrics& metrics);
    void BreakLine(int gap);
    void SetStyle(bool bold, bool italic, bool underline);
    // The painter's pen is the only record of the current colour, so a colour the caller set
    // beforehand is the one the first colour tag saves.
    QColor CurrentColor() const { return m_canvas.pen().color(); }
    void SetColor(const QColor& color);
    QColor NamedColor(TMarkupTag tag) const;

    QPainter& m_canvas;
    int m_x;
    int m_y;
    // One past the last pixel, unlike QRect::right(), so m_right - m_x is exactly the room left on
    // the line.
    const int m_right;
    const TRendererKind m_kind;
    const int m_lineGap;
    int* const m_lineCount;
    // Nested colours do not unwind: in "<RED>a<BLUE>b</C>c</C>d" the blue tag saves red, and both
    // closing tags then set red.
    QColor m_savedColor; // one slot, no stack
    bool m_lineEmpty = true;
    std::optional<QRectF> m_clip;
};

void TMarkupRenderer::DrawRun(std::string_view run)
{
    while (!run.empty()) {
        const QFontMetrics metrics = m_canvas.fontMetrics();
        const TRunPiece piece =
            NextRunPiece(run, m_right - m_x, metrics.horizontalAdvance(QLatin1Char('A')),
                         m_kind == TRendererKind::Dialog && m_lineEmpty,
                         [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
        // A length of zero means nothing fits in the room left; the line then stays marked as it
        // was.
        if (piece.length > 0) DrawPiece(ToQString(run.substr(0, piece.length)), metrics);
        run.remove_prefix(piece.length);
        // The rest of the run fitted, so the pen moves behind it and the next run goes on along
        // the same line, perhaps in another font or colour.
        if (!piece.wraps) {
            m_x += piece.width;
            return;
        }
        // The dialog can get an empty piece only on a line that already has text. The break marks
        // the new line empty, which makes the next pass take at least one character, so the loop
        // comes to an end.
        BreakLine(m_kind == TRendererKind::Kit ? m_lineGap : 0);
        // The kit gives up the rest of a run when nothing of it fits; the dialog goes on with it
        // on the new line, where at least one character fits.
        if (piece.length == 0 && m_kind == TRendererKind::Kit) return;
    }
}

void TMarkupRenderer::DrawPiece(const QString& piece, const QFontMetrics& metrics)
{
    // Set before the clip test, so that a piece that is not drawn still counts as text on its line
    // and wrapping is the same whatever the clip.
    m_lineEmpty = false;
    // A piece outside the clip is only measured: a scrolling message paints just what shows.
    if (m_clip && (m_y > m_clip->bottom() || m_y + metrics.height() < m_clip->top())) return;
    // m_y is the top of the line, while drawText expects the baseline, hence the ascent.
    m_canvas.drawText(QPoint(m_x, m_y + metrics.ascent()), piece);
}

void TMarkupRenderer::BreakLine(int gap)
{
    // Held to what a widget can be tall, so that no gap overflows the pen position.
    m_y = int(std::clamp(qint64(m_y) + m_canvas.fontMetrics().height() + gap, -kFarthestLine, kFarthestLine));
    m_x = 0;
    m_lineEmpty = true;
    // Counts breaks rather than lines, for tags and wraps alike; the pointer is null for the kit.
    if (m_lineCount) ++*m_lineCount;
}

void TMarkupRenderer::SetStyle(bool bold, bool italic, bool underline)
{
    // Family and size are kept, but the style flags are replaced as a set: a bold tag followed by
    // an italic one gives italic text that is not bold.
    QFont font = m_canvas.font();
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(false);
    m_canvas.setFont(font);
}

void TMarkupRenderer::SetColor(const QColor& color)
{
    // Changing a copy of the pen keeps its width and style.
    QPen pen = m_canvas.pen();
    pen.setColor(color);
    m_canvas.setPen(pen);
}

QColor TMarkupRenderer::NamedColor(TMarkupTag tag) const
{
    const bool kit = m_kind == TRendererKind::Kit;
    const TKitTheme& theme = TKitTheme::Instance();
    switch (tag) {
    case TMarkupTag::Red: return ToQColor(kit ? theme.Color("UI_COLOR_RED") : Rgb(255, 0, 0));
    case TMarkupTag::Green: return ToQColor(kit ? theme.Color("UI_COLOR_GREEN") : Rgb(0, 128, 0));
    case TMarkupTag::Blue: return ToQColor(kit ? theme.Color("UI_COLOR_BLUE") : Rgb(0, 0, 255));
    case TMarkupTag::Black: return ToQColor(kit ? theme.Color("UI_COLOR_BLACK") : Rgb(0, 0, 0));
    case TMarkupTag::Yellow: return ToQColor(Rgb(255, 255, 0));
    case TMarkupTag::Purple: return ToQColor(Rgb(128, 0, 128));
    default: return CurrentColor();
    }
}

void TMarkupRenderer::OnTag(std::string_view tag)
{
    uint32_t number = 0;
    const TMarkupTag kind = ClassifyTag(tag, &number);
    switch (kind) {
    case TMarkupTag::Bold: SetStyle(true, false, false); break;
    case TMarkupTag::Italic: SetStyle(false, true, false); break;
    case TMarkupTag::Underline: SetStyle(false, false, true); break;
    case TMarkupTag::Plain: SetStyle(false, false, false); break;
    case TMarkupTag::Red:
    case TMarkupTag::Green:
    case TMarkupTag::Blue:
    case TMarkupTag::Black:
    case TMarkupTag::Yellow:
    case TMarkupTag::Purple:
        // Saving has to come before the change, or the closing tag would restore the new colour.
        m_savedColor = CurrentColor();
        SetColor(NamedColor(kind));
        break;
    case TMarkupTag::CloseColor: SetColor(m_savedColor); break;
    case TMarkupTag::Break: BreakLine(m_kind == TRendererKind::Kit ? m_lineGap : kDialogBreakGap); break;
    case TMarkupTag::NumericColor:
        if (m_kind == TRendererKind::Kit) {
            m_savedColor = CurrentColor();
            SetColor(ToQColor(number));
        }
        break;
    case TMarkupTag::UnreadableColor:
        // The pen stays as it is, yet the slot is refilled, so the matching closing tag leaves the
        // colour unchanged instead of bringing back one saved earlier.
        if (m_kind == TRendererKind::Kit) m_savedColor = CurrentColor();
        break;
    case TMarkupTag::Unknown: break;
    }
}

} // namespace

void DrawMarkup(QPainter& canvas, std::string_view text, const QRect& rect, int lineGap)
{
    TMarkupRenderer renderer(canvas, rect, TRendererKind::Kit, lineGap, nullptr);
    ScanMarkup(text, renderer);
}

void DrawDialogMarkup(QPainter& canvas, std::string_view text, const QRect& rect, int& lineCount)
{
    TMarkupRenderer renderer(canvas, rect, TRendererKind::Dialog, 0, &lineCount);
    ScanMarkup(text, renderer);
}

} // namespace tradeshell::kit
