// The pop-up notice under a real X server (Xvfb with openbox): over a borderless window that fills
// the screen, as the main window does, the notice must be what the screen shows in its corner,
// also after that window was raised and activated. Window managers keep a borderless window of the
// screen's size above their stay-on-top windows, so a notice the window manager stacks would be
// hidden behind the main window.
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tradeshell::test;

TEST(NoticeX11Test, StaysVisibleOverAWindowThatFillsTheScreen)
{
    TTempDir dir;
    TVirtualDisplay x;
    ASSERT_NO_FATAL_FAILURE(x.Start(dir));
    if (IsSkipped()) return;
    TProcess child({SHELL_NOTICE_CHILD, dir.Dir()},
                   {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb", "HOME=" + dir.Dir()}, dir.PathOf("child.txt"));
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(30s), 0) << dir.ReadBytes("child.txt.err");
    EXPECT_EQ(dir.ReadBytes("child.txt"), "shown new notice\nshown raised notice\n");
    x.Stop();
}

} // namespace
