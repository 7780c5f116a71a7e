/*
 * Checks the layout, pixels and repainting of TGxContainer, TGxPanel and TGxMovePanel without a
 * real screen. The pixel tests set properties, draw the widget into an image with Render and read
 * single logical pixels with At, often at ratios 1 and 2 to catch lines that scale wrongly. Tests
 * of child layout and repainting show the widget and run ProcessEvents first, because Qt delivers
 * those through the event loop, and a TPaintCounter then watches what is painted. Colours are
 * compared as 0x00BBGGRR numbers, so a QColor goes through FromQColor first.
 */
#include "kit/Panels.h"

#include "KitTestSupport.h"
#include "kit/Colors.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>
#include <string>

namespace tradeshell::kit {
namespace {

using test::At;
using test::ProcessEvents;
using test::Render;

constexpr uint32_t kRed = Rgb(255, 0, 0);
constexpr uint32_t kGreen = Rgb(0, 160, 0);
constexpr uint32_t kWhite = Rgb(255, 255, 255);
// The lowest byte is red: 0x52 red, 0x8A green, 0xC6 blue.
constexpr uint32_t kBorder = 0xC68A52; // the panel's default BorderColor

// Gives the parent a layout that stretches one plain coloured child over its contents rectangle,
// so the child's geometry shows the parent's margins. The parent owns both child and layout and
// must not have a layout yet.
QWidget* AddClientAlignedChild(QWidget& parent, uint32_t color)
{
    auto* child = new QWidget(&parent);
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    child->setPalette(palette);
    // A plain child widget doesn't paint its palette's window colour unless this is on; the parent
    // would show through.
    child->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&parent);
    // The style's default margins would otherwise add to the frame being measured.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    return child;
}

// With a frame of 2 on the left, right and bottom, a 60 by 40 container leaves 60 - 2 - 2 = 56 by
// 40 - 2 = 38, starting at (2, 0).
TEST(Container, FrameOnThreeSidesShowsAroundAClientAlignedChild)
{
    TGxContainer container;
    container.SetColor(kRed);
    container.SetFrameSides(TSides(TSide::sdLeft) | TSide::sdRight | TSide::sdBottom);
    container.SetFrameWidth(2);
    container.resize(60, 40);
    QWidget* child = AddClientAlignedChild(container, kWhite);
    container.show();
    ProcessEvents();
    EXPECT_EQ(child->geometry(), QRect(2, 0, 56, 38));

    // At ratio 2 logical pixel 57 is read at device column 57 * 2 + 1 = 115, so the frame has to
    // grow with the ratio to pass.
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE("ratio " + std::to_string(ratio));
        const QImage image = Render(container, ratio);
        EXPECT_EQ(At(image, 0, 20), kRed);
        EXPECT_EQ(At(image, 1, 20), kRed);
        EXPECT_EQ(At(image, 2, 20), kWhite);
        EXPECT_EQ(At(image, 58, 20), kRed);
        EXPECT_EQ(At(image, 57, 20), kWhite);
        EXPECT_EQ(At(image, 30, 39), kRed);
        EXPECT_EQ(At(image, 30, 38), kRed);
        EXPECT_EQ(At(image, 30, 37), kWhite);
        EXPECT_EQ(At(image, 30, 0), kWhite) << "no frame at the top";
    }

    // A new width has to lay out the child again while the container is shown: 60 - 10 = 50 by 40
    // - 5 = 35.
    container.SetFrameWidth(5);
    ProcessEvents();
    EXPECT_EQ(child->geometry(), QRect(5, 0, 50, 35));
}

TEST(Container, StretchesItsPictureThenCallsOnPaint)
{
    TGxContainer container;
    container.SetColor(kRed);
    container.resize(40, 20);
    int calls = 0;
    container.OnPaint = [&](TGxContainer& sender, QPainter& painter) {
        EXPECT_EQ(&sender, &container);
        ++calls;
        // Paints only the corner pixel, so the samples further in still show the colour or the
        // picture.
        painter.fillRect(0, 0, 1, 1, Qt::black);
    };
    EXPECT_EQ(At(Render(container), 20, 10), kRed);

    // Two pixels stretched over 40 by 20 put blue on the left and green on the right. The samples
    // at 2 and 37 keep clear of the middle, where smooth scaling would mix the two.
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixelColor(0, 0, QColor(0, 0, 255));
    picture.setPixelColor(1, 0, QColor(0, 255, 0));
    container.SetPicture(picture);
    // The earlier Render already ran the callback; from here exactly one call for one drawing is
    // expected.
    calls = 0;
    const QImage image = Render(container);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(At(image, 0, 0), 0u) << "OnPaint draws over the picture";
    EXPECT_EQ(At(image, 2, 10), Rgb(0, 0, 255));
    EXPECT_EQ(At(image, 37, 10), Rgb(0, 255, 0));
}

// An own colour ends the inheritance: SetColor also turns ParentColor off.
TEST(Container, TakesItsParentsColourUntilGivenOne)
{
    TGxPanel panel;
    panel.SetColor(kGreen);
    auto* container = new TGxContainer(&panel);
    EXPECT_TRUE(container->ParentColor());
    EXPECT_EQ(container->Color(), kGreen);
    container->SetColor(kRed);
    EXPECT_FALSE(container->ParentColor());
    // Reads through Qt's property system, which must report the same value as the getter.
    EXPECT_EQ(container->property("Color").toUInt(), kRed);
}

// The margins are left, top, right, bottom, so a top border alone gives (0, 1, 0, 0). They are
// read from a panel that was never shown, so each setter has to update them at once rather than
// wait for a layout or paint.
TEST(Panel, ClientAreaFollowsBevelsBordersAndRounding)
{
    struct TCase {
        const char* name;
        std::function<void(TGxCustomPanel&)> setUp;
        QMargins margins;
    };
    const TCase cases[] = {
        {"defaults", [](TGxCustomPanel&) {}, QMargins(1, 1, 1, 1)},
        {"top border only", [](TGxCustomPanel& p) { p.SetBorderSides(TSide::sdTop); }, QMargins(0, 1, 0, 0)},
        {"rounded", [](TGxCustomPanel& p) { p.SetRoundStyle(TRoundStyle::rtTop); }, QMargins(2, 2, 2, 2)},
        {"border width, no bevel, no borders",
         [](TGxCustomPanel& p) {
             p.SetBevelOuter(TPanelBevel::bvNone);
             p.SetBorderWidth(3);
             p.SetBorderSides({});
         },
         QMargins(2, 2, 2, 2)},
        {"no bevel, no borders: stops at the edges",
         [](TGxCustomPanel& p) {
             p.SetBevelOuter(TPanelBevel::bvNone);
             p.SetBorderSides({});
         },
         QMargins(0, 0, 0, 0)},
        {"two bevels", [](TGxCustomPanel& p) { p.SetBevelInner(TPanelBevel::bvLowered); }, QMargins(2, 2, 2, 2)},
    };
    for (const TCase& c : cases) {
        // A new panel for each case keeps one case's settings out of the next.
        TGxPanel panel;
        c.setUp(panel);
        EXPECT_EQ(panel.contentsMargins(), c.margins) << c.name;
    }
}

// Raised means the light colour at the top left and the dark one at the bottom right; lowering the
// outer bevel turns the top left dark.
TEST(Panel, ClassicPanelPaintsBevelsUntilFlatedTurnsItWhiteWithChosenBorders)
{
    TGxPanel panel;
    panel.resize(80, 30);
    panel.SetColor(Rgb(200, 180, 0));
    const QPalette& palette = panel.palette();
    for (qreal ratio : {1.0, 2.0}) {
        const QImage image = Render(panel, ratio);
        EXPECT_EQ(At(image, 0, 0), FromQColor(palette.color(QPalette::Light)));
        EXPECT_EQ(At(image, 79, 29), FromQColor(palette.color(QPalette::Dark)));
        EXPECT_EQ(At(image, 40, 15), Rgb(200, 180, 0));
    }
    panel.SetBevelOuter(TPanelBevel::bvLowered);
    EXPECT_EQ(At(Render(panel), 0, 0), FromQColor(palette.color(QPalette::Dark)));
    panel.SetBevelOuter(TPanelBevel::bvRaised);

    panel.SetFlated(true);
    // SetFlated replaces the colour set before it, so a flat panel of another colour needs
    // SetColor after SetFlated.
    EXPECT_EQ(panel.Color(), kWhite);
    for (TSides sides : {kAllSides, TSides(TSide::sdTop) | TSide::sdBottom, TSides(TSide::sdLeft), TSides()}) {
        panel.SetBorderSides(sides);
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE("sides " + std::to_string(int(sides)) + " ratio " + std::to_string(ratio));
            const QImage image = Render(panel, ratio);
            // A side that isn't chosen must show the fill right up to the edge.
            auto expected = [&](TSide side) { return sides.testFlag(side) ? kBorder : kWhite; };
            // Samples the middle of each edge, away from the corners that two sides share.
            EXPECT_EQ(At(image, 0, 15), expected(TSide::sdLeft));
            EXPECT_EQ(At(image, 40, 0), expected(TSide::sdTop));
            EXPECT_EQ(At(image, 79, 15), expected(TSide::sdRight));
            EXPECT_EQ(At(image, 40, 29), expected(TSide::sdBottom));
            EXPECT_EQ(At(image, 40, 15), kWhite);
            EXPECT_EQ(At(image, 1, 15), kWhite) << "border lines are one pixel wide";
        }
    }
}

// The flat look still depends on the bevel setting: with the outer bevel at bvNone even the
// leftmost pixel column keeps the white fill.
TEST(Panel, FlatBordersNeedABevel)
{
    TGxPanel panel;
    panel.resize(40, 20);
    panel.SetFlated(true);
    panel.SetBevelOuter(TPanelBevel::bvNone);
    EXPECT_EQ(At(Render(panel), 0, 10), kWhite);
}

// Compares whole images, so borders and caption have to match as well as the fill.
TEST(Panel, GradientWithEqualColoursLooksLikeAPlainPanel)
{
    const uint32_t color = Rgb(90, 120, 200);
    TGxPanel gradient;
    gradient.resize(70, 27);
    gradient.SetVisualStyle(TVisualStyle::vsGradient);
    gradient.SetGradientColorStart(color);
    gradient.SetGradientColorStop(color);
    gradient.SetCaption(QStringLiteral("Title"));
    TGxPanel plain;
    plain.resize(70, 27);
    plain.SetFlated(true);
    // Has to follow SetFlated, which would turn the colour white again.
    plain.SetColor(color);
    plain.SetCaption(QStringLiteral("Title"));
    EXPECT_EQ(Render(gradient), Render(plain));
    EXPECT_EQ(Render(gradient, 2.0), Render(plain, 2.0));

    gradient.SetGradientColorStop(kWhite);
    // Proves that the gradient colours are really used; a panel that ignored the stop colour could
    // pass the equality above.
    EXPECT_NE(Render(gradient), Render(plain));
}

TEST(Panel, RoundedCornersTakeTheParentsColourOnBorderedCorners)
{
    struct TCase {
        const char* name;
        bool parentHasColor;
        TRoundStyles round;
        TSides sides;
    };
    const TSides noLeft = TSides(TSide::sdTop) | TSide::sdRight | TSide::sdBottom;
    const TCase cases[] = {
        {"both, kit parent", true, TRoundStyles(TRoundStyle::rtTop) | TRoundStyle::rtBottom, kAllSides},
        {"top only", true, TRoundStyle::rtTop, kAllSides},
        {"plain parent", false, TRoundStyle::rtBottom, kAllSides},
        {"no left border", true, TRoundStyles(TRoundStyle::rtTop) | TRoundStyle::rtBottom, noLeft},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TGxContainer kitParent;
        kitParent.SetColor(kGreen);
        QWidget plainParent;
        // The panel belongs to whichever parent it is given and is deleted with it at the end of
        // the case.
        TGxPanel* panel = new TGxPanel(c.parentHasColor ? static_cast<QWidget*>(&kitParent) : &plainParent);
        panel->resize(50, 20);
        panel->SetFlated(true);
        panel->SetRoundStyle(c.round);
        panel->SetBorderSides(c.sides);
        const uint32_t corner = c.parentHasColor ? kGreen : kWhite;
        for (qreal ratio : {1.0, 2.0}) {
            const QImage image = Render(*panel, ratio);
            // Looks at the two by two pixels at a corner, with inX and inY pointing inwards.
            // Rounded, the three outer ones take the corner colour and the inner one the border's:
            // at (49, 0) that is (49, 0), (48, 0) and (49, 1) against (48, 1). Square, the border
            // runs on along the edge and the inner pixel is white.
            auto check = [&](int x, int y, int inX, int inY, bool rounded) {
                if (rounded) {
                    EXPECT_EQ(At(image, x, y), corner) << x << "," << y;
                    EXPECT_EQ(At(image, x + inX, y), corner) << x << "," << y;
                    EXPECT_EQ(At(image, x, y + inY), corner) << x << "," << y;
                    EXPECT_EQ(At(image, x + inX, y + inY), kBorder) << x << "," << y;
                } else {
                    EXPECT_EQ(At(image, x + inX, y), kBorder) << x << "," << y;
                    EXPECT_EQ(At(image, x + inX, y + inY), kWhite) << x << "," << y;
                }
            };
            const bool top = c.round.testFlag(TRoundStyle::rtTop), bottom = c.round.testFlag(TRoundStyle::rtBottom);
            const bool left = c.sides.testFlag(TSide::sdLeft);
            // A corner is rounded only where its side border is drawn as well. Every case keeps
            // the right border, so only the left corners need the extra condition.
            check(0, 0, 1, 1, top && left);
            check(49, 0, -1, 1, top);
            check(0, 19, 1, -1, bottom && left);
            check(49, 19, -1, -1, bottom);
        }
    }
}

TEST(Panel, DisabledFlatPanelShowsItsCaptionInBorderColourOnePixelWider)
{
    TGxPanel panel;
    panel.resize(80, 30);
    panel.SetFlated(true);
    // Without borders the caption is the only thing that isn't white, so the ink bounds are the
    // caption's.
    panel.SetBorderSides({});
    panel.SetCaption(QStringLiteral("Ab"));
    QFont font = panel.font();
    font.setPixelSize(14);
    // Antialiasing would blend edge pixels into other colours and spoil the exact colour counts.
    font.setStyleStrategy(QFont::NoAntialias);
    panel.setFont(font);
    QPalette palette = panel.palette();
    // Sets the role for every colour group, the disabled one too, so the border colour expected
    // later can't come from the palette.
    palette.setColor(QPalette::WindowText, Qt::black);
    panel.setPalette(palette);
    auto ink = [](uint32_t c) { return c != kWhite; };

    const QImage enabled = Render(panel);
    const QRect enabledInk = test::BoundsWhere(enabled, ink);
    ASSERT_FALSE(enabledInk.isNull());
    EXPECT_EQ(test::CountWhere(enabled, [](uint32_t c) { return c == kBorder; }), 0);

    panel.setEnabled(false);
    const QImage disabled = Render(panel);
    // The left and top edges stay and the right and bottom ones move out by one, the bounds of a
    // caption drawn a second time one pixel to the right and down.
    EXPECT_EQ(test::BoundsWhere(disabled, ink), enabledInk.adjusted(0, 0, 1, 1));
    EXPECT_EQ(test::CountWhere(disabled, [](uint32_t c) { return c != kWhite && c != kBorder; }), 0);
}

TEST(Panel, GradientChangeRepaintsTransparentChildren)
{
    TGxPanel panel;
    panel.resize(100, 30);
    panel.SetVisualStyle(TVisualStyle::vsGradient);
    panel.SetCaption(QStringLiteral("交易商"));
    auto* image = new QLabel(&panel);
    image->setGeometry(10, 5, 20, 20);
    // QLabel declares no property of this name, so Qt stores it as a dynamic one on the label.
    image->setProperty("Transparent", true);
    panel.show();
    ProcessEvents();
    // Installed after the first painting has settled, so only repaints caused by later changes
    // count. It watches the child, not the panel.
    test::TPaintCounter counter(*image);

    panel.SetGradientDirection(TGradientDirection::gdVerticalEnd);
    ProcessEvents();
    EXPECT_GT(counter.count, 0);
    EXPECT_EQ(panel.property("GradientDirection").toInt(), int(TGradientDirection::gdVerticalEnd));

    counter.count = 0;
    // Setters given the value they already hold must not schedule a repaint, which would reach the
    // child as well.
    panel.SetGradientDirection(TGradientDirection::gdVerticalEnd);
    panel.SetGradientColorStart(panel.GradientColorStart());
    panel.SetCaption(QStringLiteral("交易商"));
    ProcessEvents();
    EXPECT_EQ(counter.count, 0) << "the same value changes nothing";

    panel.SetGradientColorStop(kRed);
    ProcessEvents();
    EXPECT_GT(counter.count, 0);
}

// Either FullRepaint or a caption makes a resize repaint everything. Only a panel with neither may
// limit itself to the strips.
TEST(Panel, ResizeRepaintsAllOrOnlyTheStripsAlongTheMovedBorders)
{
    struct TCase {
        bool fullRepaint;
        const char* caption;
        bool whole;
    };
    for (const TCase& c : {TCase{true, "", true}, TCase{false, "Caption", true}, TCase{false, "", false}}) {
        SCOPED_TRACE(std::string("full ") + (c.fullRepaint ? "yes" : "no") + ", caption '" + c.caption + "'");
        QWidget window;
        window.resize(200, 100);
        auto* panel = new TGxPanel(&window);
        panel->setGeometry(0, 0, 100, 40);
        panel->SetFullRepaint(c.fullRepaint);
        panel->SetCaption(QString::fromUtf8(c.caption));
        window.show();
        ProcessEvents();
        test::TPaintCounter counter(*panel);

        panel->resize(90, 40);
        ProcessEvents();
        ASSERT_GT(counter.count, 0);
        // Going from 100 to 90 wide repaints just the two columns from 90 - 2 = 88, where the
        // right border now lies.
        EXPECT_EQ(counter.lastRegion.boundingRect(), c.whole ? QRect(0, 0, 90, 40) : QRect(88, 0, 2, 40));

        panel->resize(90, 30);
        ProcessEvents();
        // The same for the height: from 40 to 30 only rows 28 and 29 are painted. The rectangle
        // differs from the first resize's, so a region left over from that one would fail here.
        EXPECT_EQ(counter.lastRegion.boundingRect(), c.whole ? QRect(0, 0, 90, 30) : QRect(0, 28, 90, 2));
    }
}

TEST(MovePanel, FillsItsParentAsAWhiteLeftAlignedCaptionStrip)
{
    QWidget strip;
    strip.resize(120, 18);
    auto* move = new TGxMovePanel(&strip);
    EXPECT_EQ(move->geometry(), strip.rect());
    strip.show();
    strip.resize(200, 18);
    // Checked without running the event loop, so the panel has to follow its parent's resize
    // immediately.
    EXPECT_EQ(move->geometry(), QRect(0, 0, 200, 18));

    EXPECT_EQ(move->property("Tag").toInt(), 99);
    EXPECT_EQ(move->Alignment(), Qt::AlignLeft);
    EXPECT_EQ(move->BevelOuter(), TPanelBevel::bvNone);
    EXPECT_EQ(move->BevelInner(), TPanelBevel::bvNone);
    EXPECT_EQ(move->BorderWidth(), 0);
    EXPECT_EQ(move->palette().color(QPalette::WindowText), QColor(Qt::white));

    // Offscreen there is no window manager to hand the drag to; the press must still be taken.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(move, &press);
    // The plain parent widget ignores mouse presses, so an accepted event means the move panel
    // took it.
    EXPECT_TRUE(press.isAccepted());
}

} // namespace
} // namespace tradeshell::kit
