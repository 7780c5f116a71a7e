/*
 * Tests three small widgets that show a state by colour or movement: a link lamp, a scrolling
 * ticker and a frame animator. ScrollStep, BlinkStep and NextFrame are called by hand in place of
 * timer ticks, which makes positions and frames exact without waiting. The ticker tests share a
 * fixture that counts PassFinished notices; the one for a hidden ticker waits on real timers,
 * because there the pass ends without steps.
 */
#include "kit/Animator.h"
#include "kit/LinkState.h"
#include "kit/Marquee.h"

#include "KitTestSupport.h"
#include "kit/Colors.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>

namespace tradeshell::kit {
namespace {

using test::At;
using test::Render;

TEST(LinkLamp, LightsShowTrafficAndLinkState)
{
    struct TCase {
        bool linked;
        TLsLight light;
        bool sending, receiving;
    };
    // The last row has no link but still lights the receiving side: traffic wins over the unlinked
    // colour.
    const TCase cases[] = {
        {true, TLsLight::llNone, false, false},  {true, TLsLight::llLocal, true, false},
        {true, TLsLight::llRemote, false, true}, {true, TLsLight::llLocalRemote, true, true},
        {false, TLsLight::llNone, false, false}, {false, TLsLight::llRemote, false, true},
    };
    for (const TCase& c : cases) {
        TRbLinkState lamp;
        lamp.setProperty("Linked", c.linked);
        lamp.setProperty("LsLight", int(c.light));
        ASSERT_EQ(lamp.LsLight(), c.light);
        // A light without traffic takes its colour from the link, so it still tells linked from
        // unlinked.
        const uint32_t idle = c.linked ? lamp.LinkedColor() : lamp.UnlinkedColor();
        for (qreal ratio : {1.0, 2.0}) {
            const QImage image = Render(lamp, ratio);
            const QPoint local = lamp.LocalLightRect().center(), remote = lamp.RemoteLightRect().center();
            EXPECT_EQ(At(image, local.x(), local.y()), c.sending ? lamp.LitColor() : idle)
                << "linked " << c.linked << " light " << int(c.light);
            EXPECT_EQ(At(image, remote.x(), remote.y()), c.receiving ? lamp.LitColor() : idle)
                << "linked " << c.linked << " light " << int(c.light);
        }
    }
}

// A ticker 100 pixels wide with a count of its pass notices. The tests rely on the width, as it is
// the offset at which a pass starts.
class MarqueeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        marquee.resize(100, 20);
        // Connected first, so the count goes up before a handler that a test adds later; Qt calls
        // direct connections in the order they were made.
        QObject::connect(&marquee, &TGxMarquee::PassFinished, [this] { ++passes; });
    }
    int TextWidth(const QString& text) const { return QFontMetrics(marquee.font()).horizontalAdvance(text); }
    // Ticks until the notice; -1 when none came within the limit.
    int StepsToPass(int limit)
    {
        const int before = passes;
        for (int step = 1; step <= limit; ++step) {
            marquee.ScrollStep();
            if (passes != before) return step;
        }
        return -1;
    }

    TGxMarquee marquee;
    int passes = 0;
};

TEST_F(MarqueeTest, RaisesThePassNoticeOnceTheTextHasScrolledThrough)
{
    const QString text = QStringLiteral("今日行情提示");
    marquee.SetCaption(text);
    EXPECT_EQ(marquee.Offset(), 100) << "a pass starts at the right edge";
    // The text has to cross the 100 pixels and then its own width, so at one pixel a tick a
    // 72-pixel text would need 172 ticks.
    const int through = 100 + TextWidth(text);
    EXPECT_EQ(StepsToPass(1000), through);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(marquee.Offset(), 100) << "the next pass starts at the right edge again";

    marquee.SetScrollPixels(7);
    // Adding 6 before dividing by 7 rounds up: 172 pixels take 25 ticks, as 24 cover only 168.
    EXPECT_EQ(StepsToPass(1000), (through + 6) / 7);
}

TEST_F(MarqueeTest, APassNoticeHandlerMayGiveTheNextText)
{
    QObject::connect(&marquee, &TGxMarquee::PassFinished, [this] { marquee.SetCaption(QStringLiteral("next")); });
    marquee.SetCaption(QStringLiteral("first"));
    ASSERT_GT(StepsToPass(1000), 0);
    EXPECT_EQ(marquee.Caption(), QStringLiteral("next"));
    // The caption was replaced from inside the notice, and the new text must still get a full pass
    // from the right edge.
    EXPECT_EQ(StepsToPass(1000), 100 + TextWidth(QStringLiteral("next")));
}

TEST_F(MarqueeTest, TimersFollowActiveAndBlinking)
{
    EXPECT_EQ(marquee.ScrollDelay(), 30);
    EXPECT_FALSE(marquee.Active());
    marquee.SetActive(true);
    EXPECT_TRUE(marquee.Active());
    marquee.SetActive(false);
    EXPECT_FALSE(marquee.Active());
}

// Hidden, the ticker does not tick every ScrollDelay; one timer ends the pass when the ticks would
// have, and the offset catches up when it shows.
TEST_F(MarqueeTest, AHiddenTickerEndsItsPassesWithoutTicking)
{
    marquee.SetScrollDelay(1);
    marquee.SetCaption(QStringLiteral("abc"));
    marquee.SetActive(true);
    ASSERT_FALSE(marquee.isVisible());
    EXPECT_TRUE(marquee.Coasting());
    ASSERT_TRUE(QTest::qWaitFor([this] { return passes >= 2; }, 10000));
    EXPECT_EQ(marquee.Offset(), 100) << "no tick moved the text while hidden";
    EXPECT_TRUE(marquee.Coasting()) << "the next pass is covered by the pass timer again";

    // A minute between ticks keeps the timer from moving the text during the test, so the one
    // manual step takes the offset from 100 to exactly 99.
    marquee.SetScrollDelay(60000);
    marquee.show();
    EXPECT_FALSE(marquee.Coasting());
    EXPECT_TRUE(marquee.Active());
    marquee.ScrollStep();
    EXPECT_EQ(marquee.Offset(), 99) << "visible, it ticks again";
    marquee.hide();
    EXPECT_TRUE(marquee.Coasting());
    marquee.SetActive(false);
    EXPECT_FALSE(marquee.Coasting());
    EXPECT_EQ(marquee.Offset(), 99);
}

TEST_F(MarqueeTest, BlinkingFlashesTheTextInTheBlinkColour)
{
    QPalette palette = marquee.palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    marquee.setPalette(palette);
    QFont font = marquee.font();
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::NoAntialias);
    marquee.setFont(font);
    marquee.SetCaption(QStringLiteral("News"));
    // Ninety steps of one pixel bring the offset from 100 down to 10.
    for (int i = 0; i < 90; ++i) marquee.ScrollStep(); // the text is in view
    auto red = [](const QImage& image) { return test::CountWhere(image, [](uint32_t c) { return c == Rgb(255, 0, 0); }); };
    auto black = [](const QImage& image) { return test::CountWhere(image, [](uint32_t c) { return c == 0; }); };
    QWidget background;
    background.resize(100, 20);
    background.setAutoFillBackground(true);
    background.setPalette(QPalette(Qt::white));
    marquee.setParent(&background);

    // The black pixel count is the yardstick: without antialiasing the same glyph pixels must turn
    // red when lit and black again when not.
    const int ink = black(Render(background));
    ASSERT_GT(ink, 0);
    marquee.SetBlinking(true);
    EXPECT_TRUE(marquee.BlinkLit());
    EXPECT_EQ(red(Render(background)), ink);
    marquee.BlinkStep();
    EXPECT_FALSE(marquee.BlinkLit());
    EXPECT_EQ(black(Render(background)), ink);
    marquee.BlinkStep();
    EXPECT_TRUE(marquee.BlinkLit());
    marquee.SetBlinking(false);
    EXPECT_EQ(red(Render(background)), 0);
    // Detach before background goes out of scope: a QWidget deletes its children, and marquee is a
    // fixture member, not a heap object.
    marquee.setParent(nullptr);
}

TEST(Animator, StepsThroughTheFramesOfAStrip)
{
    QImage strip(48, 16, QImage::Format_RGB32);
    const uint32_t colors[] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)};
    for (int x = 0; x < 48; ++x)
        for (int y = 0; y < 16; ++y) strip.setPixelColor(x, y, ToQColor(colors[x / 16]));
    TGxAnimator animator;
    animator.SetStrip(strip, 16);
    ASSERT_EQ(animator.FrameCount(), 3);
    EXPECT_EQ(animator.Delay(), 200);
    // The fourth tick checks the wrap: 3 % 3 = 0, so red comes round again.
    for (int tick = 0; tick < 4; ++tick) {
        EXPECT_EQ(At(Render(animator), 8, 8), colors[tick % 3]) << "tick " << tick;
        animator.NextFrame();
    }
    animator.SetActive(true);
    EXPECT_TRUE(animator.Active());
}

} // namespace
} // namespace tradeshell::kit
