// The dialog window shown on its own: its icons, its self-sizing, Ctrl+C, SetKind and a failure
// while drawing.
#include "ShellTestSupport.h"

#include "messages/gui/DialogIcons.h"
#include "messages/gui/DialogWindow.h"
#include "startup/SysLog.h"
#include "support/TempDir.h"
#include "text/Encoding.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tradeshell {
namespace {

using test::PressKey;

// The rows (in device-independent pixels) where the picture holds ink, grouped into bands of
// consecutive rows: one band per line of text.
struct TBand {
    int top;
    int bottom; // one past the last row
};

// Goes through the device rows from the top and opens a band at the first row with ink after a row
// without. Rows are divided by the pixel ratio: at ratio 2, ink in device rows 30 to 49 gives a
// band with top 15 and bottom 25.
std::vector<TBand> InkBands(const QImage& image, int rows)
{
    const qreal ratio = image.devicePixelRatio();
    std::vector<TBand> bands;
    bool inBand = false;
    // Cutting off at the picture's height keeps the pixel reads inside it when the caller asks for
    // more rows, and a null picture simply gives no bands.
    const int deviceRows = std::min(image.height(), int(rows * ratio));
    for (int y = 0; y < deviceRows; ++y) {
        bool ink = false;
        // A grey value under 160 counts as ink, and one such pixel settles the row. qGray ignores
        // transparency, so the picture needs a light, opaque ground; transparent black would count
        // as ink.
        for (int x = 0; x < image.width() && !ink; ++x) ink = qGray(image.pixel(x, y)) < 160;
        const int row = int(y / ratio);
        if (ink && !inBand) bands.push_back({row, row + 1});
        // The bottom moves along with every inked row, so it ends one past the last of them.
        if (ink) bands.back().bottom = row + 1;
        inBand = ink;
    }
    return bands;
}

// The colour of the device pixel at the middle of a device-independent pixel.
QColor ColorAt(const QImage& image, int x, int y)
{
    // Adding a half aims at the middle of the pixel. At ratio 2, pixel 1 covers device pixels 2
    // and 3, and 1.5 * 2 picks 3.
    const qreal ratio = image.devicePixelRatio();
    return QColor(image.pixel(int((x + 0.5) * ratio), int((y + 0.5) * ratio)));
}

TEST(DialogIconsTest, FiveKindsOnTheirOwnColoursDrawnAtTheRatioAsked)
{
    struct TCase {
        int32_t kind;
        QColor ground;
        QPointF glyph; // a point on the white sign
    };
    // The rows must stay in the order of the kinds, because the pictures collected from them are
    // later looked up by kind.
    const TCase cases[] = {
        {dkInformation, QColor(30, 115, 215), {20, 24}}, {dkSuccess, QColor(40, 160, 65), {17.5, 26.5}},
        {dkError, QColor(215, 45, 45), {20, 20}},        {dkWarning, QColor(245, 140, 20), {20, 18}},
        {dkQuestion, QColor(30, 115, 215), {20, 29.8}},
    };
    std::vector<QImage> icons;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const QImage icon = DrawDialogIcon(c.kind, 2.0).toImage();
        // The icon is 40 by 40 at ratio 1, so 80 by 80 here. The test stops on another size
        // because the fixed pixel positions below rely on it.
        ASSERT_EQ(icon.size(), QSize(80, 80));
        EXPECT_EQ(icon.devicePixelRatio(), 2.0);
        EXPECT_EQ(QColor(icon.pixel(40, 68)), c.ground);
        // The glyph points are given at ratio 1 and doubled here: the question's 29.8 becomes 59.6
        // and reads device row 59.
        EXPECT_EQ(QColor(icon.pixel(int(c.glyph.x() * 2), int(c.glyph.y() * 2))), QColor(Qt::white));
        // The corner has to be fully transparent, so that the icon's ground does not show as a
        // square on the form.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        icons.push_back(icon);
    }
    // Information and question share their blue: the signs tell them apart.
    EXPECT_NE(icons[dkInformation], icons[dkQuestion]);
    // Numbers just outside the kinds, on either side, give a null picture.
    EXPECT_TRUE(DrawDialogIcon(5, 1.0).isNull());
    EXPECT_TRUE(DrawDialogIcon(-1, 1.0).isNull());
}

TEST(DialogWindowTest, OneLineIsCentredInTheMessageArea)
{
    Tfrm_Dialog dialog;
    dialog.SetText("请确认本次操作");
    dialog.SetKind(dkInformation);
    dialog.show();

    EXPECT_EQ(dialog.LineCount(), 1);
    EXPECT_EQ(dialog.size(), QSize(419, 162));
    EXPECT_EQ(dialog.img_Msg->geometry().size(), QSize(329, 81));
    EXPECT_EQ(dialog.img_Msg->mapTo(&dialog, QPoint(0, 0)), QPoint(80, 29));
    // 81 is the height of the message area, so the whole of it is searched for ink.
    const std::vector<TBand> bands = InkBands(dialog.img_Msg->pixmap().toImage(), 81);
    ASSERT_EQ(bands.size(), 1u);
    const int above = bands[0].top;
    const int below = 81 - bands[0].bottom;
    EXPECT_GT(above, 15);
    // Ink does not fill its line evenly above and below, so the two margins may differ by up to 8
    // pixels.
    EXPECT_LE(std::abs(above - below), 8) << above << " above, " << below << " below";
    EXPECT_GE(bands[0].top, dialog.TopOffset());

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Halving odd and even sizes shifts a centre by a pixel, hence a tolerance of 2 instead of
    // equality.
    EXPECT_LE((dialog.geometry().center() - screen.center()).manhattanLength(), 2);
}

TEST(DialogWindowTest, TenLinesGrowTheFormAndStartTenPixelsDown)
{
    std::string text = "第1行";
    for (int line = 2; line <= 10; ++line) text += "<BR>第" + std::to_string(line) + "行";
    Tfrm_Dialog dialog;
    dialog.SetText(text);
    dialog.SetKind(dkWarning);
    dialog.show();

    EXPECT_EQ(dialog.LineCount(), 10);
    EXPECT_EQ(dialog.TopOffset(), 10);
    EXPECT_EQ(dialog.img_Msg->height(), dialog.height() - 50);
    const std::vector<TBand> bands = InkBands(dialog.img_Msg->pixmap().toImage(), dialog.img_Msg->height());
    // The test stops here unless there are ten bands, since the distance between lines is taken
    // from the first two.
    ASSERT_EQ(bands.size(), 10u);
    EXPECT_GE(bands[0].top, 10);
    // Each line takes its height and the 4-pixel gap; the form grows by the text less the 81-pixel
    // area, plus 6.
    const int pitch = bands[1].top - bands[0].top;
    // With a pitch of 20, for example, the height would be 200 + 162 - 81 + 6 = 287.
    EXPECT_EQ(dialog.height(), 10 * pitch + 162 - 81 + 6);
    // The buttons keep to the bottom edge, and so does the frame.
    EXPECT_EQ(dialog.bt_OK->mapTo(&dialog, QPoint(0, 0)).y() + dialog.bt_OK->height() + 14, dialog.height());
    const QImage form = dialog.grab().toImage();
    // Read inwards from the bottom left corner, the frame is two pixels thick: pixels 0 and 1 are
    // blue and pixel 2 is already white.
    EXPECT_EQ(ColorAt(form, 0, dialog.height() - 1), QColor(77, 140, 196));
    EXPECT_EQ(ColorAt(form, 1, dialog.height() - 2), QColor(77, 140, 196));
    EXPECT_EQ(ColorAt(form, 2, dialog.height() - 3), QColor(Qt::white));
}

TEST(DialogWindowTest, AHugeTextScrollsInAFormThatStaysInTheWorkArea)
{
    std::string text;
    std::string plain;
    // The expected clipboard text is built alongside the marked-up one, with a line break wherever
    // the message has a BR tag.
    for (int line = 1; line <= 16'000; ++line) {
        const std::string words = "第" + std::to_string(line) + "行";
        text += (line > 1 ? "<BR>" : "") + words;
        plain += (line > 1 ? "\r\n" : "") + words;
    }
    Tfrm_Dialog dialog;
    dialog.SetText(text);
    dialog.SetKind(dkInformation);
    dialog.show();
    // Pending layout events are handled first, so that the positions and the scroll range measured
    // below are final.
    QCoreApplication::processEvents();

    EXPECT_EQ(dialog.LineCount(), 16'000);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(dialog.frameGeometry())) << dialog.frameGeometry().height();
    EXPECT_GT(dialog.height(), 162);

    auto* scroller = dialog.findChild<QScrollArea*>(QStringLiteral("scr_Msg"));
    auto* message = dialog.findChild<QLabel*>(QStringLiteral("img_Msg"));
    ASSERT_NE(scroller, nullptr);
    ASSERT_NE(message, nullptr);
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("bt_OK"));
    // The bottom of the scrolling area must end above the OK button, or the long text would cover
    // it.
    EXPECT_LT(scroller->mapTo(&dialog, QPoint(0, scroller->height())).y(), ok->mapTo(&dialog, QPoint(0, 0)).y());
    QScrollBar* bar = scroller->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    // Scrolled to the end, the message lies above the area's top edge by exactly the bar's
    // maximum.
    EXPECT_EQ(message->mapTo(scroller, QPoint(0, 0)).y(), -bar->maximum());

    // The last line shows at the bottom.
    const QImage shown = scroller->viewport()->grab().toImage();
    EXPECT_FALSE(InkBands(shown, shown.height()).empty());

    // What the form keeps does not grow with the text: no picture of the message, and the widgets a
    // one-line box has.
    EXPECT_TRUE(message->pixmap().isNull());
    Tfrm_Dialog oneLine;
    oneLine.SetText("一行");
    oneLine.show();
    // A one-line box serves as the measure, so the check holds whatever number of widgets a box
    // has.
    EXPECT_EQ(dialog.findChildren<QWidget*>().size(), oneLine.findChildren<QWidget*>().size());

    // Emptied first, so that the text found afterwards can only have come from this key press.
    QGuiApplication::clipboard()->clear();
    PressKey(dialog, Qt::Key_C, Qt::ControlModifier);
    const QString frame(30, QLatin1Char('='));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), frame + "\r\n" + QString::fromStdString(plain) + "\r\n" + frame);
}

TEST(DialogWindowTest, CtrlCCopiesTheTextWithoutMarkupBetweenTwoFrameLines)
{
    Tfrm_Dialog dialog;
    dialog.SetText("<RED>红色</C><BR>普通");
    dialog.SetKind(dkError);
    dialog.show();
    QGuiApplication::clipboard()->clear();

    PressKey(*dialog.bt_OK, Qt::Key_C, Qt::ControlModifier); // keys reach the form from its controls
    const QString frame(30, QLatin1Char('='));
    // The colour tags vanish, the BR tag becomes a line break, and each frame line is 30 equals
    // signs.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), frame + "\r\n红色\r\n普通\r\n" + frame);
}

TEST(DialogWindowTest, SetKindChoosesTheIconAndTheButtons)
{
    // 0 to 4 are the five kinds; 5 and -1 lie just outside and must give no icon, with the buttons
    // of a plain message.
    for (int32_t kind : {0, 1, 2, 3, 4, 5, -1}) {
        SCOPED_TRACE(kind);
        Tfrm_Dialog dialog;
        dialog.SetKind(kind);
        const bool question = kind == dkQuestion;
        // The dialog is never shown here, so isVisible would be false for every button. isHidden
        // tells whether the button itself was hidden.
        EXPECT_EQ(!dialog.bt_Cancel->isHidden(), question);
        EXPECT_TRUE(dialog.bt_No->isHidden());
        // Without a question there is no Cancel button, and OK takes over its part.
        EXPECT_EQ(dialog.CancelButton(), question ? dialog.bt_Cancel : dialog.bt_OK);
        if (kind >= 0 && kind < kDialogKindCount)
            EXPECT_EQ(dialog.img_Icon->pixmap().toImage(), dialog.img_Kinds[size_t(kind)]->pixmap().toImage());
        else
            EXPECT_TRUE(dialog.img_Icon->pixmap().isNull());
    }
}

// Stands in for a dialog whose drawing fails: the override throws as soon as the message is to be
// drawn.
class TFailingDialog final : public Tfrm_Dialog {
protected:
    void DrawMessage(QPainter&, const QRect&, int&) override { throw std::runtime_error("画布不可用"); }
};

TEST(DialogWindowTest, AFailureWhileDrawingIsLoggedAndTheBoxStillOpens)
{
    test::TTempDir dir;
    {
        // The log is declared before the dialog that holds a pointer to it, so it is destroyed
        // after it. The inner block ends both before the log's files are read.
        TSysLog log(dir.Dir());
        TFailingDialog dialog;
        dialog.SetLog(&log);
        dialog.SetText("消息");
        dialog.SetKind(dkInformation);
        dialog.show();
        EXPECT_TRUE(dialog.isVisible());
        log.Flush();
    }
    std::string logged;
    // The log's file name is not assumed: every file in the folder is read and turned from GB18030
    // into UTF-8, the encoding of the text searched for.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
        logged += Gb18030ToUtf8(dir.ReadBytes(entry.path().filename().string()));
    EXPECT_NE(logged.find("错误 对话框显示失败,原因:画布不可用"), std::string::npos) << logged;
}

} // namespace
} // namespace tradeshell
