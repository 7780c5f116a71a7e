// The demo installation's two skins as the shell's skin service reads them: both schemes listed
// for the skin menu, and every picture a scheme names is a file under Resource/ that loads.
#include "skins/SkinService.h"

#include "support/TempDir.h"

#include <tradeshell/strings.h>

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tradeshell::test {
namespace {

namespace fs = std::filesystem;

TEST(DemoSkins, TwoSchemesWhosePicturesAndColoursLoad)
{
    const std::string demo = TRADESHELL_DEMO_DIR;
    std::vector<std::string> red;
    for (const std::string scheme : {"default", "dark"}) {
        TTempDir users; // the scheme chosen for this service
        users.WriteBytes("Skin.ini", "[system]\r\nSkinStyle=" + scheme + "\r\n");
        TSkinService skins(demo + "Skins/", users.Dir());
        ASSERT_EQ(skins.Schemes().size(), 2u);
        EXPECT_EQ(skins.Schemes()[0].id, "default");
        EXPECT_EQ(skins.Schemes()[1].id, "dark");
        for (const char* id : {"MenuBtn_Up", "MenuBtn_Hot", "MenuBtn_Down"}) {
            TStringSink file;
            skins.GetStyleText(id, "", &file);
            ASSERT_FALSE(file.text.empty()) << scheme << " " << id;
            const QImage picture(QString::fromStdString(demo + "Resource/" + file.text));
            EXPECT_FALSE(picture.isNull()) << scheme << " " << file.text;
        }
        red.push_back(std::to_string(skins.GetColor("UI_COLOR_RED", 0xFFFFFFFF)));
    }
    EXPECT_NE(red[0], std::to_string(0xFFFFFFFF));
    EXPECT_NE(red[0], red[1]); // the schemes differ
}

// WCAG's relative luminance of a colour 0x00BBGGRR, and the contrast ratio of two (1 to 21).
double Luminance(uint32_t colour)
{
    double sum = 0;
    const double weights[] = {0.2126, 0.7152, 0.0722};
    for (int channel = 0; channel < 3; ++channel) {
        const double value = double((colour >> (8 * channel)) & 0xFF) / 255.0;
        sum += weights[channel] * (value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4));
    }
    return sum;
}

double Contrast(uint32_t a, uint32_t b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The caption "更多" sits on the title bar in the colour of the menu buttons' captions: in every
// scheme it must read against both ends of the title's gradient (white to button face unless the
// scheme colours it), and the window buttons' pictures a scheme names must load.
TEST(DemoSkins, TheTitleBarsCaptionsReadInEveryScheme)
{
    const std::string demo = TRADESHELL_DEMO_DIR;
    constexpr uint32_t kWhite = 0xFFFFFF, kButtonFace = 0xF0F0F0;
    for (const std::string scheme : {"default", "dark"}) {
        SCOPED_TRACE(scheme);
        TTempDir users;
        users.WriteBytes("Skin.ini", "[system]\r\nSkinStyle=" + scheme + "\r\n");
        TSkinService skins(demo + "Skins/", users.Dir());
        const uint32_t caption = skins.GetColor("main.title.menu.button", 0);
        for (const uint32_t end :
             {skins.GetColor("form.title.panel.start", kWhite), skins.GetColor("form.title.panel.stop", kButtonFace)})
            EXPECT_GE(Contrast(caption, end), 3.0) << std::hex << caption << " on " << end;
        for (const char* id : {"WS_Close", "WS_Restore", "WS_Max", "WS_Min", "WS_Skin"}) {
            TStringSink file;
            skins.GetStyleText(id, "", &file);
            if (file.text.empty()) continue; // the built-in pictures
            EXPECT_FALSE(QImage(QString::fromStdString(demo + "Resource/" + file.text)).isNull()) << file.text;
        }
    }
}

} // namespace
} // namespace tradeshell::test
