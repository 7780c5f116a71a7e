// Draws the program's icon: a dark rounded square with three candles and a rising line. One list of
// shapes on a 256-unit canvas is painted to PNG files at the sizes of the hicolor theme and written
// out as SVG, so the pictures and the scalable icon are the same drawing.
//   tradeshell-render-icon OUTDIR   writes OUTDIR/<N>x<N>/tradeshell.png and OUTDIR/scalable/tradeshell.svg
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <vector>

namespace {

// Shapes are placed in these units whatever the output size: at 32 pixels the scale is 32 / 256 =
// 0.125, so the 12-unit line comes out 1.5 pixels wide.
constexpr double kCanvas = 256;

struct TBox {
    double x, y, width, height;
    QColor color;
};

const QColor kTop(0x1f, 0x3b, 0x5c), kBottom(0x0b, 0x17, 0x26);
const QColor kRise(0xe0, 0x3c, 0x31), kFall(0x2e, 0xb8, 0x72), kLine(0xf5, 0xc2, 0x42);

// Each candle: its wick and its body.
const std::vector<TBox> kCandles = {
    {62, 92, 6, 110, kFall},    {50, 116, 30, 62, kFall},
    {125, 64, 6, 120, kRise},   {113, 84, 30, 76, kRise},
    {188, 44, 6, 100, kRise},   {176, 58, 30, 58, kRise},
};
const std::vector<QPointF> kTrend = {{40, 200}, {96, 170}, {150, 150}, {216, 84}};

// Expects a painter on a square of size by size pixels. Later shapes cover earlier ones, so the
// order is background, candles, line; Svg writes its elements in the same order.
void Paint(QPainter& painter, double size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / kCanvas, size / kCanvas);
    QLinearGradient background(0, 0, 0, kCanvas);
    background.setColorAt(0, kTop);
    background.setColorAt(1, kBottom);
    QPainterPath square;
    // A margin of 8 units on each side leaves a square of 256 - 16 = 240. Svg has the 8 and the
    // corner radius 40 in its text, so a change here must be made there too.
    square.addRoundedRect(8, 8, kCanvas - 16, kCanvas - 16, 40, 40);
    painter.fillPath(square, background);
    for (const TBox& box : kCandles) painter.fillRect(QRectF(box.x, box.y, box.width, box.height), box.color);
    QPen pen(kLine, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPolyline(kTrend.data(), int(kTrend.size()));
}

QString Svg()
{
    // arg replaces each occurrence of the lowest place number left, so the first call puts 256
    // into the width, the height and the viewBox together. The two colours follow as #rrggbb, and
    // 240 fills both places of %4.
    QString svg = QString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
                          "  <defs><linearGradient id=\"bg\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
                          "<stop offset=\"0\" stop-color=\"%2\"/><stop offset=\"1\" stop-color=\"%3\"/>"
                          "</linearGradient></defs>\n"
                          "  <rect x=\"8\" y=\"8\" width=\"%4\" height=\"%4\" rx=\"40\" fill=\"url(#bg)\"/>\n")
                      .arg(kCanvas)
                      .arg(kTop.name(), kBottom.name())
                      .arg(kCanvas - 16);
    for (const TBox& box : kCandles)
        svg += QString("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                   .arg(box.x)
                   .arg(box.y)
                   .arg(box.width)
                   .arg(box.height)
                   .arg(box.color.name());
    QString points;
    // Each pair ends in a space, and trimmed() below drops the last one, giving "40,200 96,170
    // 150,150 216,84".
    for (const QPointF& p : kTrend) points += QString("%1,%2 ").arg(p.x()).arg(p.y());
    svg += QString("  <polyline points=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"12\" "
                   "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n</svg>\n")
               .arg(points.trimmed(), kLine.name());
    return svg;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: tradeshell-render-icon OUTDIR\n", stderr);
        return 2;
    }
    // Qt picks its platform plugin while QGuiApplication is constructed, so this must be set
    // before; with it the program needs no display server, for instance during a package build.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QString("%1x%1").arg(size);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. Clearing them keeps the margin and the corners
        // outside the rounded square transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Paint(painter, size);
        // Painting has to be finished before the image is saved below.
        painter.end();
        // mkpath also succeeds for a folder that exists, so a second run overwrites the pictures.
        // The first failure ends the program with 1; wrong usage gives 2.
        if (!out.mkpath(folder) || !image.save(out.filePath(folder + "/tradeshell.png"))) {
            std::fprintf(stderr, "cannot write %s/tradeshell.png\n", qPrintable(out.filePath(folder)));
            return 1;
        }
    }
    // This only stores the name. The file is opened in the condition below, after mkpath has made
    // its folder, because || goes from left to right.
    QFile svg(out.filePath("scalable/tradeshell.svg"));
    if (!out.mkpath("scalable") || !svg.open(QIODevice::WriteOnly) || svg.write(Svg().toUtf8()) < 0) {
        std::fputs("cannot write scalable/tradeshell.svg\n", stderr);
        return 1;
    }
    return 0;
}
