/*
 * Checks how the start settings are put together from a program folder and the command line. The
 * folder yields the subfolder paths and the ini files, and later sources override earlier ones in
 * one configuration record.
 */
#include "StartSettings.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace tradeshell {
namespace {

using test::TTempDir;

TEST(StartSettings, FoldersEndWithASlash)
{
    // Both spellings must give the same paths, with exactly one slash before each subfolder name.
    for (const char* dir : {"/opt/client", "/opt/client/"}) {
        TProgramFolders f(dir);
        EXPECT_EQ(f.program, "/opt/client/");
        EXPECT_EQ(f.modules, "/opt/client/Modules/");
        EXPECT_EQ(f.plugins, "/opt/client/Plugins/");
        EXPECT_EQ(f.resource, "/opt/client/Resource/");
        EXPECT_EQ(f.news, "/opt/client/News/");
        EXPECT_EQ(f.data, "/opt/client/Data/");
        EXPECT_EQ(f.skins, "/opt/client/Skins/");
        EXPECT_EQ(f.users, "/opt/client/Users/");
    }
    // An empty folder stays empty and does not become "/", so the subfolders are relative.
    TProgramFolders current("");
    EXPECT_EQ(current.program, "");
    EXPECT_EQ(current.plugins, "Plugins/");
}

// Every part in the shell's order: the Custom.ini overrides replace Config.ini, the command-line
// mode comes after them, and the certificate settings and parameters are read from the same folder.
TEST(StartSettings, EveryPartInTheShellsOrder)
{
    TTempDir dir;
    // The files are written in GBK while the record is compared with UTF-8 text, so the title also
    // checks the conversion.
    dir.WriteGbk("Config.ini", "[System]\nAppTitle=演示\nSingleModeFlag=1\nLockScreenTime=30\n");
    dir.WriteGbk("Custom.ini", "[System]\nLockScreenTime=7\nActiveModuleName=期货\n");
    dir.WriteGbk("CFCA.ini", "[Config]\nAlgorithm=SM3\n");
    std::string programDir = dir.Dir();
    // Dir() ends with a slash; removing it shows that reading the settings adds it again.
    programDir.pop_back();
    TStartSettings s = ReadStartSettings(programDir, {"mode=2", "a", "b", "Trade", "5", "f", "seventh"});

    EXPECT_EQ(s.folders.program, dir.Dir());
    const TSystemConfig& c = s.config->Record();
    EXPECT_STREQ(c.AppTitle, "演示");
    // Config.ini gives 30 and Custom.ini then 7, so 7 remains.
    EXPECT_EQ(c.LockScreenTime, 7);
    EXPECT_FALSE(c.SingleModeFlag) << "Custom.ini replaces Config.ini";
    EXPECT_TRUE(c.SingleMarketFlag) << "the command line comes last";
    EXPECT_STREQ(c.ActiveModuleName, "") << "single-market mode was not on when Custom.ini was read";
    EXPECT_STREQ(s.certificates->Record().Algorithm, "SM3");
    EXPECT_EQ(s.runParams->Mode(), 2);
    EXPECT_EQ(s.runParams->StartModule(), "Trade");
    EXPECT_EQ(s.runParams->Param5(), 5);
    EXPECT_EQ(s.runParams->Param6(), "f");
}

} // namespace
} // namespace tradeshell
