// The markup renderers on long texts: the kit renderer and the dialog renderer drawing texts of
// 40 000 and 150 000 characters into the dialog's message area, a markup label with 4 000 line
// breaks and one that wraps 4 000 times, and the dialog window showing and scrolling 16 000
// lines. The cost per character must not grow with the text's length.
#include "Bench.h"

#include "kit/HTMLLabel.h"
#include "kit/MarkupPainter.h"
#include "messages/gui/DialogWindow.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace tradeshell::bench {

namespace {

constexpr int kRuns = 3; // the best run counts

// Chinese and ASCII mixed, with blanks and no tags, about `characters` characters long.
std::string LongText(size_t characters)
{
    const std::string pattern = "委托价格超出涨跌停范围 order 10086 rejected, ";
    std::string text;
    size_t count = 0;
    while (count < characters) {
        text += pattern;
        count += 40;
    }
    return text;
}

// Interruptions can only make a run slower, so the shortest one is closest to the true cost. The
// work is done kRuns times and must therefore be repeatable.
double BestMilliseconds(const std::function<void()>& work)
{
    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        // The first run is taken unconditionally; otherwise the starting 0 would remain the best.
        if (run == 0 || elapsed.count() < best) best = elapsed.count();
    }
    return best;
}

// Both renderers get the same fresh surface, font and rectangle, so their figures compare.
// Creating and filling the image is part of each timed run, a fixed cost that does not depend on
// the text.
void DrawInto(bool dialog, const std::string& text)
{
    QImage surface(329, 700, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::white);
    QPainter painter(&surface);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    // A size in pixels keeps the line breaks independent of the screen's resolution setting.
    font.setPixelSize(15);
    painter.setFont(font);
    int lines = 1;
    if (dialog)
        kit::DrawDialogMarkup(painter, text, QRect(0, 0, 329, 700), lines);
    else
        kit::DrawMarkup(painter, text, QRect(0, 0, 329, 700), 4);
}

void RendererFigures(bool dialog)
{
    std::printf("\n%s renderer, 329 pixels wide, best of %d runs\n", dialog ? "dialog" : "kit", kRuns);
    double perCharacter[2] = {0, 0};
    const size_t lengths[2] = {40'000, 150'000};
    for (int i = 0; i < 2; ++i) {
        // Built outside the timed work, so only the drawing is measured.
        const std::string text = LongText(lengths[i]);
        const double ms = BestMilliseconds([&] { DrawInto(dialog, text); });
        // Milliseconds to microseconds, then per character: 80 ms for 40 000 characters is 2.00
        // us.
        perCharacter[i] = ms * 1000.0 / double(lengths[i]);
        std::printf("  %7zu characters: %9.1f ms (%.2f us per character)\n", lengths[i], ms, perCharacter[i]);
    }
    // A renderer of linear cost gives about 1. One whose total cost grew with the square of the
    // length would give 150 000 / 40 000 = 3.75.
    std::printf("  cost per character 150000 / 40000: %.2f (goal: about 1)\n", perCharacter[1] / perCharacter[0]);
}

void LabelFigures()
{
    std::string caption;
    for (int i = 0; i < 4000; ++i) caption += "第" + std::to_string(i) + "行<BR>";
    kit::TGxHTMLLabel label;
    const double set = BestMilliseconds([&] {
        // Emptied first, so that every run sets a caption that differs from the current one.
        label.SetCaption(QString());
        label.SetCaption(QString::fromStdString(caption));
    });
    // Replaces the size that came from the caption, so the paint covers 400 x 600 pixels. grab()
    // renders the label without it having to be shown.
    label.resize(400, 600);
    const double paint = BestMilliseconds([&] { label.grab(); });
    std::printf("\nmarkup label with 4 000 line breaks: caption and auto-size %.1f ms, one paint %.1f ms\n", set,
                paint);

    // The same label at a fixed 329 x 600 with one long caption that wraps 4 000 times.
    kit::TGxHTMLLabel wrapping;
    wrapping.SetAutoSize(false);
    wrapping.resize(329, 600);
    // Reckons with about 17 characters to a line: 4000 * 17 = 68 000 characters.
    wrapping.SetCaption(QString::fromStdString(LongText(4000 * 17)));
    const double wrapped = BestMilliseconds([&] { wrapping.grab(); });
    std::printf("markup label 329 wide with a caption that wraps about 4 000 times: one paint %.1f ms\n", wrapped);
}

void DialogFigures()
{
    std::string text;
    for (int i = 0; i < 16'000; ++i) text += "第" + std::to_string(i) + "行<BR>";
    QSize size;
    // Every run builds a new dialog, so construction, layout and the events of the first showing
    // are all in the time. The size is copied out before the dialog is destroyed.
    const double ms = BestMilliseconds([&] {
        Tfrm_Dialog dialog;
        dialog.SetText(text);
        dialog.SetKind(0);
        dialog.show();
        QApplication::processEvents();
        size = dialog.size();
        dialog.hide();
    });
    std::printf("\ndialog window with 16 000 lines: shown in %.1f ms, %d x %d pixels\n", ms, size.width(),
                size.height());

    Tfrm_Dialog dialog;
    dialog.SetText(text);
    dialog.SetKind(0);
    dialog.show();
    QApplication::processEvents();
    auto* scroller = dialog.findChild<QScrollArea*>(QStringLiteral("scr_Msg"));
    // findChild gives null when no scroll area has this name; the scrolling figure is then left
    // out.
    if (!scroller) return;
    QScrollBar* bar = scroller->verticalScrollBar();
    const double scrolled = BestMilliseconds([&] {
        // Jumps to the opposite end, so each run really scrolls: starting from the top, the three
        // runs go to the bottom, the top and the bottom. The grab then paints at once instead of
        // waiting for the event loop.
        bar->setValue(bar->value() == bar->maximum() ? 0 : bar->maximum());
        scroller->viewport()->grab();
    });
    std::printf("  scrolled from end to end and the message area painted: %.1f ms\n", scrolled);
}

} // namespace

void RunMarkupBenchmarks()
{
    // Has to happen before the QApplication is constructed, since that is when the platform is
    // chosen. A value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv, so these variables must outlive it, and they
    // are declared ahead of it in the same scope.
    int argc = 1;
    char name[] = "tradeshell-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    RendererFigures(false);
    RendererFigures(true);
    LabelFigures();
    DialogFigures();
}

} // namespace tradeshell::bench
