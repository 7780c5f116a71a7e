// The demo installation's two skins as the shell's skin service reads them: both schemes listed
// for the skin menu, and every picture a scheme names is a file under Resource/ that loads.
#include "skins/SkinService.h"

#include "support/TempDir.h"

#include <tradeshell/strings.h>

#include <QImage>

#include <gtest/gtest.h>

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

} // namespace
} // namespace tradeshell::test
