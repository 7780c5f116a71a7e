/*
 * Drives the picture button and the edit with a built-in button without a user: events go straight
 * to the widget, it is rendered into an image, and single pixels or counts of one colour are
 * compared. The pictures are made of flat colours, so a pixel tells which picture, or which part
 * of it, was drawn. The edit's caption label is its sibling in the form, so the last tests destroy
 * the two in either order.
 */
#include "kit/ButtonEdit.h"
#include "kit/Panels.h"
#include "kit/PictureButton.h"

#include "KitTestSupport.h"
#include "kit/Colors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include <string>

namespace tradeshell::kit {
namespace {

using test::At;
using test::Render;

constexpr uint32_t kRed = Rgb(255, 0, 0), kGreen = Rgb(0, 255, 0), kBlue = Rgb(0, 0, 255);
constexpr uint32_t kGrey = Rgb(128, 128, 128), kYellow = Rgb(255, 255, 0);

QImage Solid(int w, int h, uint32_t color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(ToQColor(color));
    return image;
}

// sendEvent delivers the event before it returns, so the new state can be checked at once, with no
// shown window and no real pointer.
void Hover(QWidget& widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&widget, &leave);
    }
}

void Mouse(QWidget& widget, QEvent::Type type)
{
    QMouseEvent event(type, QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

TEST(PictureButton, StripGivesUpHotAndDownPictures)
{
    tradeshell::test::TTempDir dir;
    // Three 18-pixel cells side by side: columns 0-17 red for up, 18-35 green for hot, 36-53 blue
    // for down.
    QImage strip(54, 18, QImage::Format_RGB32);
    strip.fill(ToQColor(kRed));
    for (int y = 0; y < 18; ++y)
        for (int x = 18; x < 54; ++x) strip.setPixelColor(x, y, ToQColor(x < 36 ? kGreen : kBlue));
    ASSERT_TRUE(strip.save(QString::fromStdString(dir.PathOf("WS_Close.bmp"))));

    TGxPictureButton button;
    button.resize(18, 18);
    ASSERT_TRUE(button.LoadStrip(QString::fromStdString(dir.PathOf("WS_Close.bmp"))));
    EXPECT_EQ(button.UpPicture().size(), QSize(18, 18));
    EXPECT_EQ(At(Render(button), 9, 9), kRed);
    Hover(button, true);
    EXPECT_TRUE(button.Hot());
    EXPECT_EQ(At(Render(button), 9, 9), kGreen);
    Mouse(button, QEvent::MouseButtonPress);
    EXPECT_EQ(At(Render(button), 9, 9), kBlue);
    Mouse(button, QEvent::MouseButtonRelease);
    Hover(button, false);
    EXPECT_EQ(At(Render(button), 9, 9), kRed);

    EXPECT_FALSE(button.LoadStrip(QString::fromStdString(dir.PathOf("missing.bmp"))));
    dir.WriteBytes("broken.bmp", "BM not a bitmap");
    EXPECT_FALSE(button.LoadStrip(QString::fromStdString(dir.PathOf("broken.bmp"))));
    EXPECT_EQ(At(Render(button), 9, 9), kRed) << "the pictures stay";

    // LoadPictures takes one file for each state and does not cut it, so the whole 54-pixel strip
    // becomes the up picture. A missing file and an empty path both leave a null picture.
    button.LoadPictures(QString::fromStdString(dir.PathOf("WS_Close.bmp")), QString::fromStdString(dir.PathOf("missing.bmp")),
                        QString());
    EXPECT_EQ(button.UpPicture().width(), 54);
    EXPECT_TRUE(button.HotPicture().isNull());
    EXPECT_TRUE(button.DownPicture().isNull());
}

TEST(PictureButton, HotCaptionTakesTheHotColourAndTurnsBold)
{
    TGxPictureButton button;
    button.resize(60, 24);
    button.SetPictures(Solid(60, 24, kGrey), QImage(), QImage());
    button.SetCaption(QStringLiteral("WM"));
    QFont font = button.font();
    font.setPixelSize(14);
    // Without antialiasing each glyph pixel has exactly the text colour, so ink can be measured by
    // counting equal pixels. The grey background adds nothing to the black or the white count.
    font.setStyleStrategy(QFont::NoAntialias);
    button.setFont(font);
    button.SetTextColor(0);
    button.SetHotTextColor(Rgb(255, 255, 255));
    auto count = [](const QImage& image, uint32_t color) { return test::CountWhere(image, [&](uint32_t c) { return c == color; }); };

    const int normalInk = count(Render(button), 0);
    ASSERT_GT(normalInk, 0);
    Hover(button, true);
    // Bold is off for this step so that the same glyphs are drawn and the white count must equal
    // the black count from before; bold then has to add ink.
    button.SetHotBold(false);
    const QImage hot = Render(button);
    EXPECT_EQ(count(hot, 0), 0);
    EXPECT_EQ(count(hot, Rgb(255, 255, 255)), normalInk);
    button.SetHotBold(true);
    EXPECT_GT(count(Render(button), Rgb(255, 255, 255)), normalInk);
    EXPECT_EQ(At(hot, 1, 1), kGrey) << "no hot picture: the up picture stays";
}

TEST(PictureButton, ButtonsOfOneRadioGroupHaveOneDown)
{
    QWidget titleBar;
    auto* a = new TGxPictureButton(&titleBar);
    auto* b = new TGxPictureButton(&titleBar);
    auto* other = new TGxPictureButton(&titleBar);
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    other->SetGroupIndex(2);
    other->SetDown(true);

    a->click();
    EXPECT_TRUE(a->Down());
    b->click();
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    b->click();
    EXPECT_TRUE(b->Down()) << "clicking the down button keeps it down";
    a->SetDown(true);
    EXPECT_FALSE(b->Down());
    EXPECT_TRUE(other->Down()) << "another group is not touched";

    // Declared after titleBar, so it is destroyed first and leaves its parent's child list before
    // the parent deletes its children.
    TGxPictureButton plain(&titleBar);
    plain.click();
    plain.SetDown(true);
    EXPECT_FALSE(plain.Down()) << "a button outside any group does not stay down";
}

TEST(PictureButton, NineSliceKeepsThreePixelCorners)
{
    // A 9 x 9 picture: 3-pixel red corners, green edges, a blue centre.
    QImage picture = Solid(9, 9, kBlue);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool edgeX = x < 3 || x > 5, edgeY = y < 3 || y > 5;
            if (edgeX && edgeY)
                picture.setPixelColor(x, y, ToQColor(kRed));
            else if (edgeX || edgeY)
                picture.setPixelColor(x, y, ToQColor(kGreen));
        }
    TGxPictureButton button;
    button.resize(60, 25);
    button.SetSliceCorner(3);
    button.SetPictures(picture, picture, picture);
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE("ratio " + std::to_string(ratio));
        // The points are the same at both ratios, so a corner must measure 3 widget pixels, not 3
        // device pixels.
        const QImage image = Render(button, ratio);
        for (QPoint corner : {QPoint(0, 0), QPoint(2, 2), QPoint(57, 0), QPoint(59, 2), QPoint(0, 22), QPoint(59, 24)})
            EXPECT_EQ(At(image, corner.x(), corner.y()), kRed) << corner.x() << "," << corner.y();
        // The points below lie just past a corner, where a border of the wrong width would show:
        // column 3 is the first of the top edge, row 21 the last of the right edge, and (56, 21)
        // the last of the centre.
        EXPECT_EQ(At(image, 3, 0), kGreen);
        EXPECT_EQ(At(image, 56, 1), kGreen);
        EXPECT_EQ(At(image, 0, 3), kGreen);
        EXPECT_EQ(At(image, 58, 21), kGreen);
        EXPECT_EQ(At(image, 3, 3), kBlue);
        EXPECT_EQ(At(image, 30, 12), kBlue);
        EXPECT_EQ(At(image, 56, 21), kBlue);
    }
}

TEST(PictureButton, TransparentColourShowsTheBackground)
{
    TGxContainer parent;
    parent.SetColor(kYellow);
    parent.resize(30, 30);
    auto* button = new TGxPictureButton(&parent);
    button->setGeometry(5, 5, 10, 10);
    // This value is the same with red and blue swapped, so the byte order of the colour plays no
    // part here.
    button->SetTransparentColor(0xFF00FF);
    QImage picture = Solid(10, 10, kGrey);
    picture.setPixelColor(4, 4, QColor(255, 0, 255));
    button->SetPictures(picture, picture, picture);
    // The parent is rendered, since a hole can only show what lies behind the button. With the
    // button at (5, 5), picture pixel (4, 4) lands on (9, 9).
    const QImage image = Render(parent);
    EXPECT_EQ(At(image, 9, 9), kYellow);
    EXPECT_EQ(At(image, 10, 9), kGrey);
}

TEST(ButtonEdit, CaptionSitsLeftOfTheEditAndTheButtonReportsClicks)
{
    QWidget form;
    form.resize(300, 100);
    auto* edit = new TGxButtonEdit(&form);
    edit->setGeometry(126, 40, 150, 20);
    edit->SetCaption(QStringLiteral("解锁密码"));
    // A widget counts as visible only when its parents are shown, so the form must be shown before
    // the label's visibility means anything.
    form.show();
    test::ProcessEvents();

    QLabel* label = edit->CaptionLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget(), &form);
    EXPECT_TRUE(label->isVisible());
    EXPECT_LT(label->geometry().right(), edit->x());
    edit->move(140, 50);
    // The label follows the edit: its last column must be 130 to 139, which puts it close to the
    // new left edge at 140.
    EXPECT_LT(label->geometry().right(), 140);
    EXPECT_GE(label->geometry().right(), 130);
    edit->SetShowCaption(false);
    EXPECT_FALSE(label->isVisible());

    int clicks = 0;
    QObject::connect(edit, &TGxButtonEdit::ButtonClick, [&] { ++clicks; });
    edit->Button()->click();
    EXPECT_EQ(clicks, 1);
    // QRect::right() is the last column inside, and the edit's own last column is width - 1, so
    // the button must leave at least that one free.
    EXPECT_LE(edit->Button()->geometry().right(), edit->width() - 2);
}

TEST(ButtonEdit, FrameInFrameColourOverTheParentsBackgroundWhenTransparent)
{
    TGxContainer parent;
    parent.SetColor(kYellow);
    parent.resize(200, 40);
    auto* edit = new TGxButtonEdit(&parent);
    edit->setGeometry(10, 10, 150, 20);
    edit->SetFrameColor(kBlue);
    // With the button hidden, the point (140, 20) lies on the field itself.
    edit->SetButtonVisible(false);

    QImage image = Render(parent);
    EXPECT_EQ(At(image, 10, 10), kBlue);
    EXPECT_EQ(At(image, 159, 29), kBlue);
    EXPECT_EQ(At(image, 140, 20), FromQColor(edit->palette().color(QPalette::Base)));
    edit->SetTransparent(true);
    image = Render(parent);
    EXPECT_EQ(At(image, 140, 20), kYellow);
    EXPECT_EQ(At(image, 10, 20), kBlue);
}

// The sanitizer build of this program (-fsanitize=address,undefined) watches these for an edit
// that looks at its label while the label is being destroyed.
TEST(ButtonEdit, EditAndCaptionLabelGoInEitherOrder)
{
    {
        QWidget form;
        auto* edit = new TGxButtonEdit(&form);
        edit->SetCaption(QStringLiteral("密码"));
        delete edit; // takes its label along
        // The label is a child of the form, so Qt would not delete it along with the edit; the
        // edit has to do that.
        EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lb_Caption")), nullptr);
    }
    {
        QWidget form;
        auto* edit = new TGxButtonEdit(&form);
        edit->SetCaption(QStringLiteral("密码"));
        // Here the label goes first, and the edit must notice and keep no pointer to it; the calls
        // below would otherwise reach a destroyed widget.
        delete form.findChild<QLabel*>(QStringLiteral("lb_Caption"));
        EXPECT_EQ(edit->CaptionLabel(), nullptr);
        edit->move(20, 20); // nothing left to place
        edit->SetCaption(QStringLiteral("口令"));
    }
    {
        auto form = std::make_unique<QWidget>();
        auto* edit = new TGxButtonEdit(form.get());
        edit->SetCaption(QStringLiteral("密码"));
        edit->setParent(nullptr); // the label is dropped
        EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lb_Caption")), nullptr);
        delete edit;
        // Raised, the edit comes after its label among the form's children: the form destroys the
        // label first.
        auto* raised = new TGxButtonEdit(form.get());
        raised->SetCaption(QStringLiteral("密码"));
        raised->raise();
        form.reset();
    }
}

} // namespace
} // namespace tradeshell::kit
