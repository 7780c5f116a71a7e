/*
 * Exercises how start-up settings are put together from ini files and a command-line mode, and how
 * they are saved back. Each test fills a fresh temporary folder first, because the holders read
 * their files while being built. A bare holder shows the record after Config.ini alone; a TStart
 * goes through ReadStartSettings and so shows it after the Custom.ini overrides and the command
 * line as well. Saves go to Custom.ini and are checked by opening that file again. The last tests
 * treat the CFCA.ini holder the same way, including its fallback to a local page.
 */
#include "StartSettings.h"
#include "SystemConfig.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace tradeshell {
namespace {

using test::TTempDir;

// A start of the shell with the command-line mode as its first parameter.
struct TStart {
    // std::to_string promotes the uint8_t to int, so mode 2 is passed as the text "2" and not as a
    // control character.
    explicit TStart(const TTempDir& dir, uint8_t mode = 0)
        : settings(ReadStartSettings(dir.Dir(), {std::to_string(mode)})), config(*settings.config)
    {
    }
    // Must stay declared above config: members are initialised in declaration order, and config is
    // bound to an object reached through settings.
    TStartSettings settings;
    TSystemConfigHolder& config;
};

// Building a std::string from a null pointer is undefined, so null becomes a visible word. This
// also lets a comparison tell a null field from an empty one.
std::string Str(const char* s) { return s ? s : "<null>"; }

TEST(SystemConfigTest, DefaultsWithoutAnyFile)
{
    TTempDir dir;
    TSystemConfigHolder holder(dir.Dir());
    const TSystemConfig& c = holder.Record();

    EXPECT_EQ(Str(c.AppTitle), "交易客户端");
    EXPECT_EQ(Str(c.MarketName), "交易中心");
    // Unset texts must be empty strings, not null; a null field would come out of Str as "<null>"
    // and fail here.
    for (const char* text : {c.MarketHttp, c.ProtocolHttp, c.DefaultWay, c.ActiveTradeTypeID,
                             c.ActiveModuleName, c.RegisterUrl})
        EXPECT_EQ(Str(text), "");
    EXPECT_FALSE(c.SingleModeFlag);
    EXPECT_FALSE(c.SingleMarketFlag);
    EXPECT_TRUE(c.LastLoginHostFlag);
    EXPECT_FALSE(c.ShowRegisterButton);
    EXPECT_EQ(c.DefaultHeight, 425);
    EXPECT_EQ(c.DefaultWidth, 1000);
    EXPECT_EQ(c.DefaultLeft, 0);
    EXPECT_EQ(c.DefaultTop, 0);
    EXPECT_EQ(c.Reserved, 0);
    EXPECT_FALSE(c.AutoLockScreenFlag);
    EXPECT_EQ(c.LockScreenTime, 10);
    EXPECT_TRUE(c.DispWayFlag);
    EXPECT_TRUE(c.DisyAgreementFlag);
    EXPECT_EQ(c.HotKey, 0);
    EXPECT_TRUE(c.VisibleIcon);
    EXPECT_FALSE(c.DisplayCTPFlag);
    EXPECT_EQ(c.LoginState, 0);
    EXPECT_EQ(c.ActiveForm, nullptr);

    // Addresses are compared, not contents: the record points into its holder, so these pointers
    // are good only as long as the holder lives.
    EXPECT_EQ(c.ConfigFile, &holder.ConfigFile());
    EXPECT_EQ(holder.ConfigFile().Path(), dir.Dir() + "Config.ini");
    EXPECT_EQ(c.WayList, &holder.WayList());
    EXPECT_EQ(c.ModuleDirs, &holder.ModuleDirs());
    EXPECT_EQ(c.WordReplace, &holder.WordReplace());
    EXPECT_EQ(c.ErrorTexts, &holder.ErrorTexts());
}

// Nearly every value differs from its default, so a key that was not read shows up. The file is in
// GBK while the expected texts are in the encoding of this source, so the reader has to convert.
TEST(SystemConfigTest, ReadsEveryKeyOfConfigIniInGbk)
{
    TTempDir dir;
    dir.WriteGbk("Config.ini",
                 "[System]\r\n"
                 "AppTitle=大连商品交易客户端\r\n"
                 "MarketName = 某某交易中心 \r\n"
                 "MarketHttp=http://market.example/\r\n"
                 "ProtocolHttp=http://protocol.example/\r\n"
                 "SingleModeFlag=1\r\n"
                 "LastLoginHostFlag=0\r\n"
                 "ShowRegisterButton=1\r\n"
                 "RegisterUrl=http://register.example/\r\n"
                 "DefaultHeight=600\r\n"
                 "defaultwidth=1200\r\n"
                 "DefaultLeft=-8\r\n"
                 "DefaultTop=20\r\n"
                 "DispWayFlag=0\r\n"
                 "DefaultWay=电信\r\n"
                 "DisyAgreementFlag=0\r\n"
                 "HotKey=123\r\n"
                 "VisibleIcon=0\r\n"
                 "DisplayCTPFlag=2\r\n"
                 "ActiveModuleName=现货\r\n");
    TSystemConfigHolder holder(dir.Dir());
    const TSystemConfig& c = holder.Record();

    EXPECT_EQ(Str(c.AppTitle), "大连商品交易客户端");
    // The blanks around the equals sign and at the end of the line are not part of the value.
    EXPECT_EQ(Str(c.MarketName), "某某交易中心");
    EXPECT_EQ(Str(c.MarketHttp), "http://market.example/");
    EXPECT_EQ(Str(c.ProtocolHttp), "http://protocol.example/");
    EXPECT_TRUE(c.SingleModeFlag);
    // The one mode key left out of the file. It also keeps SingleModeFlag alone, since both flags
    // set in Config.ini would cancel each other.
    EXPECT_FALSE(c.SingleMarketFlag);
    EXPECT_FALSE(c.LastLoginHostFlag);
    EXPECT_TRUE(c.ShowRegisterButton);
    EXPECT_EQ(Str(c.RegisterUrl), "http://register.example/");
    EXPECT_EQ(c.DefaultHeight, 600);
    // The key is written as defaultwidth in the file, so key names match without regard to case.
    EXPECT_EQ(c.DefaultWidth, 1200);
    EXPECT_EQ(c.DefaultLeft, -8);
    EXPECT_EQ(c.DefaultTop, 20);
    EXPECT_FALSE(c.DispWayFlag);
    EXPECT_EQ(Str(c.DefaultWay), "电信");
    EXPECT_FALSE(c.DisyAgreementFlag);
    EXPECT_EQ(c.HotKey, 123);
    EXPECT_FALSE(c.VisibleIcon);
    EXPECT_TRUE(c.DisplayCTPFlag); // any non-zero integer is true
    EXPECT_EQ(Str(c.ActiveModuleName), "现货");
}

// A value counts as a number only if the whole text is one that fits; otherwise the key behaves as
// if it were missing.
TEST(SystemConfigTest, UnreadableValuesAndAGarbledFileGiveTheDefaults)
{
    TTempDir dir;
    dir.WriteBytes("Config.ini", "[System]\nDefaultHeight=abc\nDefaultWidth=12x\nHotKey=99999999999\n"
                                 "VisibleIcon=yes\nDefaultTop=\n\xFF\xFE\x01\x80garbage\n");
    TSystemConfigHolder holder(dir.Dir());
    EXPECT_EQ(holder.Record().DefaultHeight, 425);
    // 12x gives the default 1000, not the leading 12.
    EXPECT_EQ(holder.Record().DefaultWidth, 1000);
    // 99999999999 does not fit in 32 bits and gives the default 0 rather than a wrapped or clamped
    // number.
    EXPECT_EQ(holder.Record().HotKey, 0);
    EXPECT_TRUE(holder.Record().VisibleIcon);
    EXPECT_EQ(holder.Record().DefaultTop, 0);

    TTempDir binary;
    // The length is given because the bytes start with a NUL: without it the string would end
    // there and the file would be empty. Keep it equal to the byte count, 16, when changing the
    // literal.
    binary.WriteBytes("Config.ini", std::string("\0\x01\x02[Sys\xFE\xFF\0=\r\r\n]]", 16));
    binary.WriteBytes("Custom.ini", std::string("\x81\x30\x81", 3));
    TStart start(binary);
    EXPECT_EQ(Str(start.config.Record().AppTitle), "交易客户端");
    EXPECT_EQ(start.config.Record().LockScreenTime, 10);
}

// Two stages are checked per case. Config.ini alone sets the flags, but both set there cancel to
// false. A full start then takes both flags from Custom.ini, where a missing file or key means
// false and both may be true. Last, command-line mode 1 turns on single mode and 2 single market,
// each leaving the other flag as it is.
TEST(SystemConfigTest, ModeFlagsFromConfigIniCustomIniAndTheCommandLine)
{
    struct TCase {
        const char* name;
        const char* configIni; // nullptr: no file
        const char* customIni;
        uint8_t mode;
        // Expected from a bare holder, before Custom.ini and the command line count.
        bool singleModeAfterCreate, singleMarketAfterCreate;
        // Expected after the full start.
        bool singleMode, singleMarket;
    };
    const TCase cases[] = {
        {"both in Config.ini only", "SingleModeFlag=1\nSingleMarketFlag=1\n", nullptr, 0, false, false, false, false},
        {"both in Custom.ini only", nullptr, "SingleModeFlag=1\nSingleMarketFlag=1\n", 0, false, false, true, true},
        {"one in Config.ini only", "SingleModeFlag=1\n", nullptr, 0, true, false, false, false},
        {"Custom.ini without the keys", "SingleMarketFlag=1\n", "LockScreenTime=3\n", 0, false, true, false, false},
        {"Custom.ini turns a mode off", "SingleModeFlag=1\n", "SingleModeFlag=0\n", 0, true, false, false, false},
        {"command line 1 keeps the other", nullptr, "SingleMarketFlag=1\n", 1, false, false, true, true},
        {"command line 2", nullptr, nullptr, 2, false, false, false, true},
        {"other command-line modes change nothing", nullptr, "SingleModeFlag=1\n", 3, false, false, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        if (c.configIni) dir.WriteGbk("Config.ini", std::string("[System]\n") + c.configIni);
        if (c.customIni) dir.WriteGbk("Custom.ini", std::string("[System]\n") + c.customIni);
        // Custom.ini may already lie in the folder here; the expected values show that building
        // the holder does not apply it.
        TSystemConfigHolder holder(dir.Dir());
        EXPECT_EQ(holder.Record().SingleModeFlag, c.singleModeAfterCreate);
        EXPECT_EQ(holder.Record().SingleMarketFlag, c.singleMarketAfterCreate);
        TStart start(dir, c.mode);
        EXPECT_EQ(start.config.Record().SingleModeFlag, c.singleMode);
        EXPECT_EQ(start.config.Record().SingleMarketFlag, c.singleMarket);
    }
}

// The overrides replace the lock settings even when Custom.ini has nothing to say, so values from
// Config.ini do not survive a full start.
TEST(SystemConfigTest, LockSettingsComeFromCustomIniOrItsDefaults)
{
    TTempDir dir;
    dir.WriteGbk("Config.ini", "[System]\nAutoLockScreenFlag=1\nLockScreenTime=30\n");
    {
        TSystemConfigHolder holder(dir.Dir());
        EXPECT_TRUE(holder.Record().AutoLockScreenFlag);
        EXPECT_EQ(holder.Record().LockScreenTime, 30);
        // There is no Custom.ini yet, so 1 and 30 from Config.ini fall back to off and 10 instead
        // of being kept.
        holder.ApplyCustomOverrides();
        EXPECT_FALSE(holder.Record().AutoLockScreenFlag);
        EXPECT_EQ(holder.Record().LockScreenTime, 10);
    }
    // Section and key are in lower case on purpose: neither name is matched by case.
    dir.WriteGbk("Custom.ini", "[system]\nautolockscreenflag=1\nLockScreenTime=5\n");
    TStart start(dir);
    EXPECT_TRUE(start.config.Record().AutoLockScreenFlag);
    EXPECT_EQ(start.config.Record().LockScreenTime, 5);
}

// Custom.ini's module name counts only if the market flag is already on when the overrides run. In
// that case it replaces the one from Config.ini even when the key is missing, which leaves an
// empty text, as in the third case.
TEST(SystemConfigTest, ActiveModuleNameFromCustomIniOnlyInSingleMarketMode)
{
    struct TCase {
        const char* customIni;
        uint8_t mode;
        const char* expected;
    };
    const TCase cases[] = {
        {"ActiveModuleName=仓单\n", 0, "现货"},
        {"SingleMarketFlag=1\nActiveModuleName=仓单\n", 0, "仓单"},
        {"SingleMarketFlag=1\n", 0, ""},
        // The command line comes after the overrides and does not read Custom.ini again.
        {"ActiveModuleName=仓单\n", 2, "现货"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.customIni);
        TTempDir dir;
        dir.WriteGbk("Config.ini", "[System]\nActiveModuleName=现货\n");
        dir.WriteGbk("Custom.ini", std::string("[System]\n") + c.customIni);
        TStart start(dir, c.mode);
        EXPECT_EQ(Str(start.config.Record().ActiveModuleName), c.expected);
    }
}

// Saving and reading use different files: a saved height of 768 lands in Custom.ini, yet the next
// start shows 500 from Config.ini.
TEST(SystemConfigTest, GeometryIsSavedToCustomIniButReadFromConfigIni)
{
    TTempDir dir;
    dir.WriteGbk("Config.ini", "[System]\nDefaultHeight=500\nDefaultWidth=900\nDefaultLeft=10\nDefaultTop=20\n");
    {
        TStart start(dir);
        // Has to be a reference: the save writes the holder's own record, so changes to a copy
        // would be lost.
        TSystemConfig& c = start.config.Record();
        c.DefaultHeight = 768;
        c.DefaultWidth = 1366;
        c.DefaultLeft = -4;
        c.DefaultTop = 33;
        ASSERT_TRUE(start.config.SaveWindowSettings());
    }
    TIniFile custom(dir.PathOf("Custom.ini"));
    // The fallback 0 differs from all four saved values, so a key that was not written cannot
    // pass.
    EXPECT_EQ(custom.ReadInteger("System", "DefaultHeight", 0), 768);
    EXPECT_EQ(custom.ReadInteger("System", "DefaultWidth", 0), 1366);
    EXPECT_EQ(custom.ReadInteger("System", "DefaultLeft", 0), -4);
    EXPECT_EQ(custom.ReadInteger("System", "DefaultTop", 0), 33);
    EXPECT_EQ(TIniFile(dir.PathOf("Config.ini")).ReadInteger("System", "DefaultHeight", 0), 500);

    TStart next(dir);
    EXPECT_EQ(next.config.Record().DefaultHeight, 500);
    EXPECT_EQ(next.config.Record().DefaultWidth, 900);
    EXPECT_EQ(next.config.Record().DefaultLeft, 10);
    EXPECT_EQ(next.config.Record().DefaultTop, 20);
}

// Three rules decide what is written. The lock settings go out in each case. The two mode flags go
// out only for mode 0, so that a mode given for one start does not become permanent. The module
// name follows the record's market flag, whatever the mode.
TEST(SystemConfigTest, SavingCustomSettings)
{
    struct TCase {
        const char* name;
        uint8_t mode;
        bool singleMarket;
        bool flagsWritten;
        bool moduleNameWritten;
    };
    const TCase cases[] = {
        {"normal start", 0, false, true, false},
        {"normal start in single-market mode", 0, true, true, true},
        {"command-line mode 1", 1, false, false, false},
        {"command-line mode 2", 2, true, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        // 7 and 8 are marks that a save would not produce, as it writes flags as 0 or 1. Finding
        // them afterwards proves the keys were left alone.
        const std::string before = "; kept\r\n[System]\r\nSingleModeFlag=7\r\nSingleMarketFlag=8\r\nLockScreenTime=4\r\n";
        dir.WriteGbk("Custom.ini", before);
        TSystemConfigHolder holder(dir.Dir());
        TSystemConfig& r = holder.Record();
        // The flags are set by hand because a bare holder knows nothing of the command line;
        // c.mode reaches the code only through the save call.
        r.SingleModeFlag = !c.singleMarket;
        r.SingleMarketFlag = c.singleMarket;
        r.AutoLockScreenFlag = true;
        r.LockScreenTime = 15;
        holder.SetText(&TSystemConfig::ActiveModuleName, "现货");
        ASSERT_TRUE(holder.SaveCustomSettings(c.mode));

        TIniFile custom(dir.PathOf("Custom.ini"));
        // Read as text, because read as a flag the untouched 7 would look the same as a written 1.
        EXPECT_EQ(custom.ReadString("System", "SingleModeFlag", ""), c.flagsWritten ? (c.singleMarket ? "0" : "1") : "7");
        EXPECT_EQ(custom.ReadString("System", "SingleMarketFlag", ""), c.flagsWritten ? (c.singleMarket ? "1" : "0") : "8");
        EXPECT_EQ(custom.ReadString("System", "AutoLockScreenFlag", ""), "1");
        EXPECT_EQ(custom.ReadString("System", "LockScreenTime", ""), "15");
        EXPECT_EQ(custom.ValueExists("System", "ActiveModuleName"), c.moduleNameWritten);
        const std::string bytes = dir.ReadBytes("Custom.ini");
        // rfind with position 0 can match only at the very start, so this is a starts-with test:
        // the comment line and its CRLF survive the save.
        EXPECT_EQ(bytes.rfind("; kept\r\n", 0), 0u);
        if (c.moduleNameWritten) { // GBK bytes of 现货, as the installation's other programs read them
            EXPECT_NE(bytes.find("ActiveModuleName=\xCF\xD6\xBB\xF5"), std::string::npos);
        }
    }
}

TEST(SystemConfigTest, SavingWithoutCustomIniCreatesIt)
{
    TTempDir dir;
    TStart start(dir);
    ASSERT_TRUE(start.config.SaveCustomSettings(0));
    // The second save has to add to the file the first one made; the checks below look for keys of
    // both.
    ASSERT_TRUE(start.config.SaveWindowSettings());
    TIniFile custom(dir.PathOf("Custom.ini"));
    EXPECT_EQ(custom.ReadString("System", "SingleModeFlag", ""), "0");
    EXPECT_EQ(custom.ReadString("System", "LockScreenTime", ""), "10");
    EXPECT_EQ(custom.ReadString("System", "DefaultWidth", ""), "1000");
}

TEST(SystemConfigTest, ASaveThatCannotBeWrittenReportsIt)
{
    TTempDir dir;
    TStart start(dir);
    // A folder in the file's place blocks the write even for a user whom file permissions would
    // not stop. It is made after the start, so the settings themselves were read normally.
    std::filesystem::create_directories(dir.PathOf("Custom.ini")); // a folder where the file should be
    EXPECT_FALSE(start.config.SaveWindowSettings());
    EXPECT_FALSE(start.config.SaveCustomSettings(0));
}

TEST(SystemConfigTest, ReadFlagReadsAnySectionOfConfigIni)
{
    TTempDir dir;
    dir.WriteGbk("Config.ini", "[System]\nScrollVisible=0\nNewsScrollFlag=1\n[Other]\nKeepTime=1\n");
    TSystemConfigHolder holder(dir.Dir());
    // Each fallback for a key that exists is the opposite of the stored value, so the result must
    // have come from the file.
    EXPECT_FALSE(holder.ReadFlag("ScrollVisible", true));
    EXPECT_TRUE(holder.ReadFlag("newsscrollflag", false));
    EXPECT_TRUE(holder.ReadFlag("Missing", true));
    EXPECT_FALSE(holder.ReadFlag("Missing", false));
    EXPECT_TRUE(holder.ReadFlag("KeepTime", false, "other"));
    // KeepTime is 1 under [Other], but without a section argument only [System] is searched, so
    // the fallback is returned.
    EXPECT_FALSE(holder.ReadFlag("KeepTime", false));
}

// The record's text fields are plain pointers to strings the holder owns, so texts are changed
// through SetText, which keeps pointer and string together.
TEST(SystemConfigTest, TextFieldsPointAtTheHoldersTexts)
{
    TTempDir dir;
    TSystemConfigHolder holder(dir.Dir());
    TSystemConfig& r = holder.Record();
    holder.SetText(&TSystemConfig::ActiveTradeTypeID, "T01");
    holder.SetText(&TSystemConfig::ActiveModuleName, std::string(100, 'x')); // beyond any short-string buffer
    // Read after a second, much longer text was set: changing one field must not disturb the
    // pointer of another.
    EXPECT_EQ(Str(r.ActiveTradeTypeID), "T01");
    EXPECT_EQ(holder.Text(&TSystemConfig::ActiveTradeTypeID), "T01");
    EXPECT_EQ(Str(r.ActiveModuleName), std::string(100, 'x'));
    EXPECT_EQ(Str(r.AppTitle), "交易客户端"); // others untouched
    holder.SetText(&TSystemConfig::ActiveTradeTypeID, "");
    // Setting an empty text must leave a pointer to an empty string, not null.
    ASSERT_NE(r.ActiveTradeTypeID, nullptr);
    EXPECT_EQ(Str(r.ActiveTradeTypeID), "");

    r.LoginState = 2;
    // Just some non-null address to store. It is not a widget and must not be dereferenced.
    r.ActiveForm = reinterpret_cast<QWidget*>(&r);
    EXPECT_EQ(holder.Record().LoginState, 2);
}

TEST(CFCAAgentTest, DefaultsWithoutCFCAIni)
{
    TTempDir dir;
    TCFCAAgentHolder agent(dir.Dir());
    const TCFCAAgent& a = agent.Record();
    ASSERT_NE(a.ConfigFile, nullptr);
    // CFCAHttp is empty here because the folder has no CFCA.html either; with that page present it
    // would hold the page's path.
    for (const char* text : {a.SubjectDN, a.IssuerDN, a.SerialNum, a.SM2CSPName, a.CFCAHttp})
        EXPECT_EQ(Str(text), "");
    EXPECT_EQ(Str(a.Algorithm), "SHA-1");
    EXPECT_TRUE(a.CANeed);
    EXPECT_FALSE(a.Reserved);
}

TEST(CFCAAgentTest, ReadsConfigSectionInGbk)
{
    TTempDir dir;
    dir.WriteGbk("CFCA.ini", "[Config]\nSubjectDN=CN=张三,O=某公司\nIssuerDN=CN=CFCA\nSerialNum=0123\n"
                             "SM2CSPName=CSP 名称\nAlgorithm=SM3\nCANeed=0\nCFCAHttp=https://ca.example/\n");
    dir.WriteBytes("CFCA.html", "<html/>");
    TCFCAAgentHolder agent(dir.Dir());
    const TCFCAAgent& a = agent.Record();
    // Only the first equals sign splits key from value, so the ones inside the name stay in the
    // text.
    EXPECT_EQ(Str(a.SubjectDN), "CN=张三,O=某公司");
    EXPECT_EQ(Str(a.IssuerDN), "CN=CFCA");
    // Kept as text: reading it as a number would drop the leading zero.
    EXPECT_EQ(Str(a.SerialNum), "0123");
    EXPECT_EQ(Str(a.SM2CSPName), "CSP 名称");
    EXPECT_EQ(Str(a.Algorithm), "SM3");
    EXPECT_FALSE(a.CANeed);
    EXPECT_EQ(Str(a.CFCAHttp), "https://ca.example/"); // a given address wins over the local page
}

// The page is used when the address is blank after trimming and CFCA.html exists as a regular
// file. A missing ini file counts as a blank address.
TEST(CFCAAgentTest, AnEmptyAddressFallsBackToTheLocalPage)
{
    struct TCase {
        const char* iniLine; // nullptr: no CFCA.ini
        bool pageExists;
        bool expectPage;
    };
    const TCase cases[] = {
        {nullptr, true, true},
        {"CFCAHttp=   \n", true, true},
        {"CFCAHttp=\n", false, false},
        {"CFCAHttp=\"  \"\n", true, true}, // quoted blanks are blanks after trimming
    };
    for (const TCase& c : cases) {
        TTempDir dir;
        if (c.iniLine) dir.WriteGbk("CFCA.ini", std::string("[Config]\n") + c.iniLine);
        if (c.pageExists) dir.WriteBytes("CFCA.html", "<html/>");
        TCFCAAgentHolder agent(dir.Dir());
        std::string http = Str(agent.Record().CFCAHttp);
        // Without a page the test asks only for a blank address, so it does not fix whether blanks
        // from the ini file are kept.
        if (c.expectPage)
            EXPECT_EQ(http, dir.Dir() + "CFCA.html");
        else
            EXPECT_EQ(TrimBlanks(http), "");
    }
    TTempDir folder; // a folder of that name is no page
    std::filesystem::create_directories(folder.PathOf("CFCA.html"));
    // The temporary holder lives until the end of the full expression, and Str copies the text
    // before that, so the pointer is still valid when read.
    EXPECT_EQ(Str(TCFCAAgentHolder(folder.Dir()).Record().CFCAHttp), "");
}

} // namespace
} // namespace tradeshell
