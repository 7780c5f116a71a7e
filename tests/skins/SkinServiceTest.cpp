// The skin service over real Skin.xml and Skin.ini files in a temporary program folder.
#include "skins/SkinService.h"

#include "skins/SkinIds.h"

#include "messages/MessageBoxes.h"
#include "startup/Errors.h"
#include "support/TempDir.h"
#include "text/ColorNames.h"
#include "text/IniFile.h"

#include <tradeshell/strings.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tradeshell::test {
namespace {

// Red sits in the low byte and blue in the third, as in a Windows COLORREF, so Rgb(0, 0, 255) is
// 0xFF0000, or 16711680 in decimal.
constexpr uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) { return red | (green << 8) | (blue << 16); }

class SkinServiceTest : public ::testing::Test {
protected:
    // Skin.xml as existing installations keep it: GBK.
    void WriteSkin(const std::string& xml) const
    {
        dir.WriteGbk("Skins/Skin.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n" + xml);
    }
    // Call this before Load, since a service does not see later changes of Skin.ini.
    void ChooseScheme(const std::string& id) const { dir.WriteGbk("Users/Skin.ini", "[system]\r\nSkinStyle=" + id + "\r\n"); }
    std::unique_ptr<TSkinService> Load() const
    {
        // Skin.xml is read during construction, so a malformed file throws from here and the files
        // must be written first.
        return std::make_unique<TSkinService>(dir.PathOf("Skins/"), dir.PathOf("Users/"));
    }
    static std::string Text(TSkinService& skins, const char* id, const char* fallback)
    {
        // Serves ids that are given as plain text with their own fallback, where the skin_ids
        // constants bring their default along.
        return SkinText(skins, id, fallback);
    }

    // GoogleTest builds a new fixture for each test, so no test sees another's files; within one
    // test a file stays until it is overwritten.
    TTempDir dir;
};

TEST_F(SkinServiceTest, ColoursAndStylesOfTheChosenSchemeAreFoundWhateverTheLetterCase)
{
    WriteSkin(R"(<Skins>
  <scheme id="default" desc="默认风格">
    <color id="UI_COLOR_RED" value="clRed"/>
    <color id="form.window.frame" value="$00112233"/>
    <color id="main.status.panel" value="16711680"/>
    <color id="broken" value="not a colour"/>
    <style id="main.title.menu.button.hot.bold" value="0"/>
    <style id="form.title.gradientdirection" value="$1F"/>
    <style id="MenuBtn_Up" value="按钮.bmp"/>
    <style id="empty" value=""/>
  </scheme>
  <scheme id="dark" desc="黑色风格">
    <color id="UI_COLOR_GREEN" value="clLime"/>
  </scheme>
</Skins>)");
    auto skins = Load();
    EXPECT_EQ(skins->CurrentScheme(), "default"); // no Skin.ini
    // The list holds the schemes in file order, including those whose entries are not loaded.
    EXPECT_EQ(skins->Schemes(), (std::vector<TSkinScheme>{{"default", "默认风格"}, {"dark", "黑色风格"}}));

    // 7 is the value of no entry here, so a result of 7 can only be the fallback.
    EXPECT_EQ(skins->GetColor("ui_color_red", 7), Rgb(255, 0, 0));
    // The $ marks a hexadecimal number that is taken as it stands: the red byte is 0x33 and the
    // blue one 0x11.
    EXPECT_EQ(skins->GetColor("FORM.WINDOW.FRAME", 7), 0x112233u);
    // Decimal 16711680 is 0xFF0000, which is pure blue because blue is the third byte.
    EXPECT_EQ(skins->GetColor("main.status.panel", 7), Rgb(0, 0, 255));
    EXPECT_EQ(skins->GetColor("broken", 7), 7u);
    EXPECT_EQ(skins->GetColor("UI_COLOR_GREEN", 7), 7u); // another scheme's entry
    EXPECT_EQ(skins->GetColor("MenuBtn_Up", 7), 7u);     // a style is not a colour
    EXPECT_EQ(skins->GetColor(nullptr, 7), 7u);

    EXPECT_EQ(SkinInt(*skins, skin_ids::kMenuButtonHotBold), 0);
    // Styles take the $ form too: $1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(SkinInt(*skins, skin_ids::kTitleGradientDirection), 31);
    EXPECT_EQ(skins->GetStyleInt("menubtn_up", -2), -2); // not a number
    EXPECT_EQ(skins->GetStyleInt("missing", -2), -2);

    EXPECT_EQ(SkinText(*skins, skin_ids::kMenuButtonUp), "按钮.bmp");
    // The file has no such entry, so the default that comes with the constant is returned.
    EXPECT_EQ(SkinText(*skins, skin_ids::kMenuButtonDown), "MenuBtn_Down.bmp");
    // An entry with an empty value counts as found and hides the fallback.
    EXPECT_EQ(Text(*skins, "EMPTY", "default"), "");
    // A null fallback turns into empty text.
    EXPECT_EQ(Text(*skins, "missing", nullptr), "");
}

TEST_F(SkinServiceTest, RgbBecomesColourTextAndWinsOverValue)
{
    struct TCase {
        const char* rgb;
        std::string text;
        uint32_t color;
    };
    // Text is written as blue, green, red: 253,97,85 has the bytes FD, 61, 55 and becomes
    // $005561FD. Each field keeps its low 8 bits, so 300 = 0x12C leaves 0x2C = 44. Triples that
    // match a named colour give the name.
    const TCase cases[] = {
        {"253,97,85", "$005561FD", Rgb(253, 97, 85)},
        {"10", "$0000000A", Rgb(10, 0, 0)},
        {"300,0,0", "$0000002C", Rgb(44, 0, 0)},
        {" 1 , 2 , 3 ", "$00030201", Rgb(1, 2, 3)},
        {"x,-2,,9", "$0000FE00", Rgb(0, 254, 0)},      // non-numeric 0, low 8 bits of -2, a fourth field unused
        {"99999999999,$10,7", "$00070000", Rgb(0, 0, 7)}, // out of range and hexadecimal are not decimal numbers
        {"255,0,0", "clRed", Rgb(255, 0, 0)},
        {"192,220,192", "clMoneyGreen", Rgb(192, 220, 192)},
        {"", "clBlack", 0},
    };
    std::string xml = "<Skins><scheme id=\"default\">";
    // Each entry also has the value clWhite, so a result of white would mean that rgb was passed
    // over. Even the empty rgb wins and yields black.
    for (size_t i = 0; i < std::size(cases); ++i)
        xml += "<color id=\"c" + std::to_string(i) + "\" rgb=\"" + cases[i].rgb + "\" value=\"clWhite\"/>";
    WriteSkin(xml + "</scheme></Skins>");
    auto skins = Load();
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string id = "c" + std::to_string(i);
        EXPECT_EQ(skins->FindColorText(id), cases[i].text) << cases[i].rgb;
        // The fallback 0x123456 equals none of the expected colours, so it cannot pass for a hit.
        EXPECT_EQ(skins->GetColor(id.c_str(), 0x123456), cases[i].color) << cases[i].rgb;
    }
}

TEST_F(SkinServiceTest, SystemColoursGoThroughTheResolver)
{
    // As unsigned 32 bits, -16777211 is 0xFF000005: the system colour mark in the top byte and
    // index 5 below it. The lower-case clwindowtext shows that colour names ignore letter case as
    // well.
    WriteSkin(R"(<Skins><scheme id="default">
        <color id="face" value="clBtnFace"/>
        <color id="text" value="clwindowtext"/>
        <color id="none" value="clNone"/>
        <color id="signed" value="-16777211"/>
    </scheme></Skins>)");
    auto skins = Load();
    // Without a toolkit: the classic Windows colours.
    EXPECT_EQ(skins->GetColor("face", 1), Rgb(212, 208, 200));
    EXPECT_EQ(skins->GetColor("text", 1), Rgb(0, 0, 0));
    EXPECT_EQ(skins->GetColor("signed", 1), Rgb(255, 255, 255)); // clWindow in signed form
    EXPECT_EQ(skins->GetColor("none", 1), kColorNone);           // not a system colour: as it stands

    std::vector<int32_t> asked;
    // The resolver takes effect on a service that is already loaded, so system colours are
    // resolved at each look-up and not stored as fixed values.
    skins->SetSystemColorResolver([&](int32_t index) {
        asked.push_back(index);
        // The index lands in the blue byte, which makes it readable in the result: 15 gives
        // 0x0F0000 and 8 gives 0x080000.
        return uint32_t(0x010000 * index);
    });
    EXPECT_EQ(skins->GetColor("face", 1), 0x0F0000u);
    EXPECT_EQ(skins->GetColor("text", 1), 0x080000u);
    // One call for each look-up, in order, with the bare index and without the system colour mark.
    EXPECT_EQ(asked, (std::vector<int32_t>{15, 8}));
    EXPECT_EQ(skins->GetColor("none", 1), kColorNone);
}

TEST_F(SkinServiceTest, OnlyTheSchemeWithExactlyTheStoredIdIsLoadedAndEqualIdsAreAllLoaded)
{
    WriteSkin(R"(<Skins>
  <scheme id="Dark" desc="一"><color id="a" value="clRed"/></scheme>
  <Scheme id="dark" desc="大写的元素名"><color id="b" value="clRed"/></Scheme>
  <other id="dark"><color id="c" value="clRed"/></other>
  <scheme id="dark" desc="二"><color id="d" value="clRed"/><COLOR id="e" value="clRed"/><Style id="f" value="1"/></scheme>
  <scheme id="dark" desc="三"><style id="g" value="2"/><image id="h" value="3"/><color id="d2" rgb="0,0,255"/></scheme>
</Skins>)");
    ChooseScheme("dark");
    auto skins = Load();
    // Schemes with equal ids are listed separately, while elements named Scheme or other do not
    // appear at all.
    EXPECT_EQ(skins->Schemes(), (std::vector<TSkinScheme>{{"Dark", "一"}, {"dark", "二"}, {"dark", "三"}}));
    EXPECT_FALSE(skins->FindColorText("a")); // id differs in letter case only
    EXPECT_FALSE(skins->FindColorText("b")); // not a "scheme" element
    EXPECT_FALSE(skins->FindColorText("c"));
    EXPECT_EQ(skins->FindColorText("d"), "clRed");
    // Inside a scheme the element names ignore letter case, unlike the name of the scheme element
    // itself.
    EXPECT_EQ(skins->FindColorText("e"), "clRed");
    // This entry comes from the third scheme, so both elements with the id "dark" fill the same
    // tables.
    EXPECT_EQ(skins->FindColorText("d2"), "clBlue");
    EXPECT_EQ(skins->FindStyle("f"), "1");
    EXPECT_EQ(skins->FindStyle("g"), "2");
    // An image element goes into neither table.
    EXPECT_FALSE(skins->FindStyle("h"));
}

TEST_F(SkinServiceTest, OfTwoValuesForOneIdTheFirstSortingLineWins)
{
    // "x=$000000ff" sorts before "x=clblue" whichever comes first in the file or the letter case.
    for (const char* entries : {R"(<color id="X" value="clBlue"/><color id="x" value="$000000FF"/>)",
                                R"(<color id="x" value="$000000FF"/><color id="X" value="clBlue"/>)",
                                R"(<color id="X" value="clBlue"/><color id="X" value="clBlue"/><color id="X" value="$000000FF"/>)"}) {
        WriteSkin(std::string("<Skins><scheme id=\"default\">") + entries +
                  R"(<style id="Size" value="9"/><style id="size" value="10"/></scheme></Skins>)");
        auto skins = Load();
        // The $ character sorts before c, so the hexadecimal entry wins; it is red because 0xFF is
        // in the low byte, whereas clBlue would give 0xFF0000.
        EXPECT_EQ(skins->GetColor("x", 0), Rgb(255, 0, 0)) << entries;
        // The lines are compared as text, not as numbers, so 10 wins although it is larger and
        // comes second in the file.
        EXPECT_EQ(skins->GetStyleInt("SIZE", 0), 10) << entries; // "size=10" < "size=9"
    }
}

TEST_F(SkinServiceTest, TheChosenSchemeIsReadOnceAndStoredAtOnce)
{
    // Both schemes define the id "a", so its colour tells which of them was loaded.
    WriteSkin(R"(<Skins><scheme id="default"><color id="a" value="clRed"/></scheme>
                 <scheme id="蓝色"><color id="a" value="clBlue"/></scheme></Skins>)");
    // The comment line, the unusual letter case and the second section are there to show what a
    // later write leaves alone.
    dir.WriteGbk("Users/Skin.ini", "; 用户的风格\r\n[System]\r\nskinstyle=default\r\n[other]\r\nkey=1\r\n");
    auto skins = Load();
    EXPECT_EQ(skins->GetColor("a", 0), Rgb(255, 0, 0));

    // Read once: a change of the file behind the service's back is not seen.
    dir.WriteGbk("Users/Skin.ini", "[system]\r\nSkinStyle=other\r\n");
    EXPECT_EQ(skins->CurrentScheme(), "default");
    // Puts the first text back, so that the bytes expected after the write below start from a
    // known file.
    dir.WriteGbk("Users/Skin.ini", "; 用户的风格\r\n[System]\r\nskinstyle=default\r\n[other]\r\nkey=1\r\n");

    EXPECT_TRUE(skins->SetCurrentScheme("蓝色"));
    EXPECT_EQ(skins->CurrentScheme(), "蓝色");
    // Only the value changes. The existing section and key are matched without regard to case and
    // keep their spelling, and the file stays in the Chinese encoding.
    EXPECT_EQ(dir.ReadBytes("Users/Skin.ini"),
              Utf8ToGb18030("; 用户的风格\r\n[System]\r\nskinstyle=蓝色\r\n[other]\r\nkey=1\r\n"));
    // The tables stay as loaded; the next start loads the new scheme.
    EXPECT_EQ(skins->GetColor("a", 0), Rgb(255, 0, 0));
    EXPECT_EQ(Load()->GetColor("a", 0), Rgb(0, 0, 255));
}

TEST_F(SkinServiceTest, StoringTheSchemeCreatesTheUsersFolderAndReportsAFailedWrite)
{
    auto skins = Load(); // no Skin.xml: nothing loaded, every look-up gives its default
    // A missing Skin.xml is no error, whereas one that exists but cannot be read or parsed throws.
    EXPECT_TRUE(skins->Schemes().empty());
    EXPECT_EQ(skins->GetColor("UI_COLOR_RED", 5), 5u);
    EXPECT_TRUE(skins->SetCurrentScheme("dark"));
    // A separate reader looks at the file, which proves that the choice reached the disk and not
    // just the service's memory.
    EXPECT_EQ(TIniFile(dir.PathOf("Users/Skin.ini")).ReadString("system", "SkinStyle", ""), "dark");

    // A plain file already has the folder's name, so the folder cannot be created and the write
    // must fail.
    dir.WriteBytes("Blocked", "a file where the users folder should be");
    TSkinService blocked(dir.PathOf("Skins/"), dir.PathOf("Blocked/"));
    EXPECT_FALSE(blocked.SetCurrentScheme("dark"));
    // The new choice holds for the running service even though it could not be stored.
    EXPECT_EQ(blocked.CurrentScheme(), "dark");
}

TEST_F(SkinServiceTest, SkinFilesInEveryEncodingTheReaderAccepts)
{
    // The id is Chinese as well, so the look-up succeeds only if ids are converted to UTF-8 just
    // like the values.
    const std::string body = "<Skins><scheme id=\"default\" desc=\"红色\"><style id=\"名字\" value=\"宋体\"/></scheme></Skins>";
    const std::pair<const char*, std::string> files[] = {
        {"GBK without a declaration", Utf8ToGb18030(body)},
        {"GB2312 declared", Utf8ToGb18030("<?xml version=\"1.0\" encoding=\"gb2312\"?>" + body)},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body},
        {"UTF-8 byte-order mark", std::string(kUtf8Bom) + body},
    };
    for (const auto& [name, bytes] : files) {
        dir.WriteBytes("Skins/Skin.xml", bytes);
        auto skins = Load();
        // Stops the test here if nothing was loaded, because the next line takes the first
        // element.
        ASSERT_EQ(skins->Schemes().size(), 1u) << name;
        EXPECT_EQ(skins->Schemes()[0].desc, "红色") << name;
        EXPECT_EQ(Text(*skins, "名字", ""), "宋体") << name;
    }
}

TEST_F(SkinServiceTest, TextsThatAreNoUtf8BecomeReplacementCharacters)
{
    // The UTF-8 form of U+FFFD, the replacement character.
    const std::string r = "\xEF\xBF\xBD";
    // BA and EC do not form valid UTF-8, and each byte becomes one replacement character. The
    // character reference lies far beyond U+10FFFF, the last code point, and comes out as four of
    // them.
    dir.WriteBytes("Skins/Skin.xml", std::string(kUtf8Bom) + "<Skins><scheme id=\"default\" desc=\"\xBA\xEC\">"
                                     "<style id=\"font\" value=\"&#xFFFFFFFF;\"/></scheme></Skins>");
    auto skins = Load();
    ASSERT_EQ(skins->Schemes().size(), 1u);
    EXPECT_EQ(skins->Schemes()[0].desc, r + r) << "GBK bytes in a file that claims UTF-8";
    EXPECT_EQ(Text(*skins, "font", ""), r + r + r + r);
}

TEST_F(SkinServiceTest, AFileThatCannotBeReadIsReportedWithItsPlace)
{
    const std::string path = dir.PathOf("Skins/Skin.xml");
    // Gives the message of the shell error that loading raises; an exception of another type
    // leaves the lambda and fails the test.
    auto failure = [&] {
        try {
            Load();
        } catch (const EShellError& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    WriteSkin("<Skins>\r\n  <scheme id=\"default\">\r\n    <color id=\"红\" value=\"clRed\">\r\n  </scheme>\r\n</Skins>");
    EXPECT_EQ(failure(), "皮肤文件[" + path + "]格式错误:第5行第5列,Start-end tags mismatch");

    // An empty file is an error, although an absent one is not.
    dir.WriteBytes("Skins/Skin.xml", "");
    EXPECT_EQ(failure(), "皮肤文件[" + path + "]格式错误:第1行第1列,No document element found");

    dir.WriteBytes("Skins/Skin.xml", "<?xml version=\"1.0\" encoding=\"x-unknown\"?><Skins/>");
    EXPECT_EQ(failure(), "皮肤文件[" + path + "]无法读取:不支持的编码\"x-unknown\"");

    // The file has to go first, because a folder of the same name then takes its place: the path
    // exists but cannot be read as a file.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    EXPECT_EQ(failure(), "皮肤文件[" + path + "]无法读取!");
}

TEST_F(SkinServiceTest, TheInterfaceOfAServiceObject)
{
    auto skins = Load();
    ISkinService* asInterface = skins.get();
    void* found = nullptr;
    EXPECT_EQ(asInterface->QueryInterface(ISkinService::IID, &found), kResultOk);
    EXPECT_EQ(found, asInterface);
    // The object does not count references, so the pointer from QueryInterface needs no Release
    // and is valid only as long as the unique_ptr holds the service.
    EXPECT_EQ(asInterface->AddRef(), -1);
    EXPECT_EQ(asInterface->Release(), -1);
    // Null arguments must be tolerated; these two calls have no result to check and pass by
    // returning.
    asInterface->ApplySkin(nullptr);
    asInterface->GetStyleText("any", "x", nullptr);
}

} // namespace
} // namespace tradeshell::test
