// The caption picture (DrawCaption) and the window buttons' three-frame strips from the resource
// folder (LoadWindowButtons), with their placement in the title bar.
#include "MainWindowTestSupport.h"

#include "kit/Panels.h"
#include "kit/PictureButton.h"
#include "shell/CaptionPicture.h"

#include <QLabel>
#include <QPainter>

using namespace tradeshell;
using namespace tradeshell::test;

namespace {

// Forces the alpha byte to 0xFF so that a pixel can be compared with qRgb(), which yields opaque
// colours. The result says nothing about transparency, so a check for a clear background has to
// read image.pixel() itself.
QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

// Each part of the picture gets a colour of its own, so one pixel tells which part painted it. The
// numbers hold blue in the high byte and red in the low one: 0x0000FF is red, 0xFF0000 blue.
TCaptionStyle PlainStyle()
{
    TCaptionStyle style;
    style.font.setPixelSize(16);
    style.textColor = 0x0000FF;        // red
    style.gradientStart = 0x00FF00;    // green fill: start and stop are equal
    style.gradientStop = 0x00FF00;
    style.lineColor = 0xFF0000;        // blue
    style.shadowColor = 0x00FFFF;      // yellow
    return style;
}

// The columns that hold text pixels (red).
std::pair<int, int> TextColumns(const QImage& image)
{
    // Start values for an empty search: a picture without red pixels gives {width, -1}, so a
    // caller can test the second number against -1.
    int first = image.width(), last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80 && qBlue(image.pixel(x, y)) < 80) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

} // namespace

TEST(CaptionPictureTest, TheCaptionIsCentredBetweenThreeEmbossedLinesOnEachSide)
{
    const TCaptionStyle style = PlainStyle();
    const QString caption = "交易客户端";
    // Measured with the style's own font, so the expected positions follow whatever font the
    // machine supplies.
    const int textWidth = QFontMetrics(style.font).horizontalAdvance(caption);
    const QSize size(400, 26);
    TCaptionPicture picture = PaintCaption(caption, size, style, 0);
    const QImage& image = picture.image;
    ASSERT_EQ(image.size(), size);
    // The text block is the text plus 16 pixels on each side. For a text 80 pixels wide, x0 = (400
    // - 80 - 32) / 2 = 144 and after = 144 + 80 + 32 = 256. The line group is 9 pixels high, so y0
    // = 17 / 2 = 8 in whole numbers.
    const int x0 = (400 - textWidth - 32) / 2, after = x0 + textWidth + 32, y0 = (26 - 9) / 2;
    // With y0 = 8 the lines lie in rows 9, 12 and 15. They are probed at both ends of each side:
    // columns 0 and x0 - 1 on the left, after and 399 on the right.
    for (int row : {y0 + 1, y0 + 4, y0 + 7}) {
        EXPECT_EQ(At(image, 0, row), qRgb(0, 0, 255)) << row;
        EXPECT_EQ(At(image, x0 - 1, row), qRgb(0, 0, 255)) << row;
        EXPECT_EQ(At(image, after, row), qRgb(0, 0, 255)) << row;
        EXPECT_EQ(At(image, 399, row), qRgb(0, 0, 255)) << row;
    }
    // The shadow is the row directly below each line, here rows 10, 13 and 16; the pair makes the
    // embossed look.
    for (int row : {y0 + 2, y0 + 5, y0 + 8}) {
        EXPECT_EQ(At(image, 0, row), qRgb(255, 255, 0)) << row;
        EXPECT_EQ(At(image, 399, row), qRgb(255, 255, 0)) << row;
    }
    // Rows 8, 11, 14 and 17 lie around and between the pairs and must show the plain fill.
    for (int row : {y0, y0 + 3, y0 + 6, y0 + 9}) EXPECT_EQ(At(image, 0, row), qRgb(0, 255, 0)) << row;
    // The block between the lines is left for the text, which sits in its middle.
    EXPECT_EQ(At(image, x0, y0 + 1), qRgb(0, 255, 0));
    EXPECT_EQ(At(image, after - 1, y0 + 1), qRgb(0, 255, 0));
    auto [first, last] = TextColumns(image);
    // The ink of a glyph need not start or end exactly where its advance width does, hence two
    // pixels of tolerance on each side.
    EXPECT_GE(first, x0 + 16 - 2);
    EXPECT_LE(last, after - 16 + 2);
    EXPECT_NEAR((first + last) / 2.0, 200.0, 3.0);
}

TEST(CaptionPictureTest, AnIconMovesTheTextRightAndDifferentGradientColoursLeaveTheBackgroundClear)
{
    TCaptionStyle style = PlainStyle();
    // A stop colour unlike the start colour is what makes PaintCaption leave the background
    // unpainted.
    style.gradientStop = 0xFFFFFF;
    const QString caption = "行情";
    const int textWidth = QFontMetrics(style.font).horizontalAdvance(caption);
    TCaptionPicture picture = PaintCaption(caption, QSize(300, 26), style, 24);
    // The icon widens the centred block by its 24 pixels and a gap of 8. For a text of 32 pixels,
    // x0 = (300 - 64 - 32) / 2 = 102, which puts the icon at 110 and the text at 134 or further
    // right.
    const int x0 = (300 - (textWidth + 24 + 8) - 32) / 2;
    EXPECT_EQ(picture.iconLeft, x0 + 8);
    // Read without At(), which would hide the alpha value tested here.
    EXPECT_EQ(qAlpha(picture.image.pixel(0, 0)), 0);
    auto [first, last] = TextColumns(picture.image);
    EXPECT_GE(first, x0 + 24 + 8);
    // Odd sizes: the division truncates toward zero, also when the text is wider than the picture.
    TCaptionPicture narrow = PaintCaption("很长很长很长很长的标题", QSize(40, 26), style, 0);
    // A text wider than 40 pixels makes the computed left edge negative; the picture must still
    // come out in the size asked for.
    EXPECT_EQ(narrow.image.size(), QSize(40, 26));
}

TEST_F(MainWindowTest, DrawCaptionPaintsTheWindowTitleWithTheSkinsColoursIntoTheCaptionImage)
{
    // The skin has to be on disk before Shown() brings up the window. Its $00336699 is ordered
    // blue, green, red, so the pixel expected below is 0x99, 0x66, 0x33.
    m_dir.WriteBytes("Skins/Skin.xml", R"(<Skins><scheme id="default">
        <color id="form.title.panel.start" value="$00336699"/>
        <color id="form.title.panel.stop" value="$00336699"/>
        <color id="main.title.3Dline.color" value="clBlue"/>
        <color id="form.title.text" value="clRed"/>
        <style id="form.title.gradientdirection" value="10"/>
    </scheme></Skins>)");
    Config("VisibleIcon=0\r\n");
    Tfrm_Main& window = Shown();
    auto* image = Child<QLabel>("img_Caption");
    EXPECT_EQ(image->x(), 40);
    const QImage picture = image->pixmap().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), image->size());
    const int y0 = (picture.height() - 9) / 2;
    EXPECT_EQ(At(picture, 0, y0), qRgb(0x99, 0x66, 0x33));
    EXPECT_EQ(At(picture, 0, y0 + 1), qRgb(0, 0, 255));
    EXPECT_EQ(At(picture, 0, y0 + 2), qRgb(255, 255, 255)); // the shadow's default
    EXPECT_NE(TextColumns(picture).second, -1);
    // 10 is no gradient direction: the title keeps its own.
    EXPECT_EQ(Child<kit::TGxPanel>("pl_Title")->GradientDirection(), kit::TGradientDirection::gdHorizontalEnd);

    // A resize paints the caption anew for the new width.
    window.resize(500, 300);
    // The caption leaves 40 pixels free at each end of the title: 500 - 4 for the frame - 80 =
    // 416. Comparing pixmap and label widths as well makes sure that the picture was repainted and
    // not just the label resized.
    ASSERT_TRUE(RunUntil([&] { return image->pixmap().width() == image->width() && image->width() == 500 - 4 - 80; }));
}

TEST_F(MainWindowTest, WindowButtonsTakeTheirThreeFramesFromTheResourceFolder)
{
    // Three square frames side by side, in the order up, hot, down; a third of the width, 20
    // pixels, becomes the button's width.
    QImage strip(60, 20, QImage::Format_RGB32);
    QPainter painter(&strip);
    painter.fillRect(0, 0, 20, 20, Qt::red);
    painter.fillRect(20, 0, 20, 20, Qt::green);
    painter.fillRect(40, 0, 20, 20, Qt::blue);
    // Ends the painting before the image is saved and read elsewhere.
    painter.end();
    std::filesystem::create_directories(m_dir.PathOf("Resource"));
    ASSERT_TRUE(strip.save(QString::fromStdString(m_dir.PathOf("Resource/WS_Close.bmp")), "BMP"));
    // The skin names another file for the minimise button.
    ASSERT_TRUE(strip.save(QString::fromStdString(m_dir.PathOf("Resource/min.png")), "PNG"));
    m_dir.WriteBytes("Skins/Skin.xml", R"(<Skins><scheme id="default"><style id="WS_Min" value="min.png"/></scheme></Skins>)");
    Custom("SingleModeFlag=1\r\n");
    Config("DefaultWidth=400\r\nDefaultHeight=300\r\n");
    Tfrm_Main& window = Shown();
    auto* close = Child<kit::TGxPictureButton>("bt_Close");
    auto* min = Child<kit::TGxPictureButton>("bt_Min");
    for (kit::TGxPictureButton* button : {close, min}) {
        EXPECT_EQ(button->size(), QSize(20, 20));
        // The point (5, 5) lies well inside a frame, so a wrongly cut strip shows up as a
        // neighbour's colour.
        EXPECT_EQ(button->UpPicture().toImage().pixelColor(5, 5), QColor(Qt::red));
        EXPECT_EQ(button->HotPicture().toImage().pixelColor(5, 5), QColor(Qt::green));
        EXPECT_EQ(button->DownPicture().toImage().pixelColor(5, 5), QColor(Qt::blue));
    }
    // Placement from the right edge of the title (400 wide inside a two-pixel frame), tops centred.
    const int title = Child("pl_Title")->width();
    ASSERT_EQ(title, 396);
    // The title is 27 high, so a 20-pixel button has its top at (27 - 20) / 2 = 3 and an 18-pixel
    // one at 4.
    EXPECT_EQ(close->geometry(), QRect(title - 20, 3, 20, 20));
    auto* restore = Child("bt_Max");
    // One pixel separates neighbours: 396 - 20 - 1 - 18 = 357.
    EXPECT_EQ(restore->geometry(), QRect(title - 20 - 1 - 18, 4, 18, 18));
    // The restore and maximise buttons share one place because they take turns being visible.
    EXPECT_EQ(Child("bt_Max2")->geometry(), restore->geometry());
    EXPECT_EQ(min->geometry(), QRect(restore->x() - 1 - 20, 3, 20, 20));
    auto* skin = Child("bt_Skin");
    EXPECT_EQ(skin->geometry(), QRect(min->x() - 1 - 18, 3, 18, 18));
    EXPECT_EQ(Child("bt_SysMenu")->geometry(), QRect(skin->x() - 20, 4, 45, 18)); // bt_Skin hidden
    // The title follows the window: the buttons stay at its right edge.
    window.resize(600, 300);
    ASSERT_TRUE(RunUntil([&] { return close->x() == 596 - 20; })) << close->x();
}

TEST_F(MainWindowTest, WithoutStripsTheBuiltInPicturesStay)
{
    std::filesystem::create_directories(m_dir.PathOf("Resource"));
    // The file exists but holds no image, so loading it fails and the button must keep its 18 x 18
    // default.
    m_dir.WriteBytes("Resource/WS_Close.bmp", "no picture");
    auto* close = Child<kit::TGxPictureButton>("bt_Close");
    EXPECT_EQ(close->size(), QSize(18, 18));
    EXPECT_FALSE(close->UpPicture().isNull());
}
