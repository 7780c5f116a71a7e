// The control kit's theme set loaded through the skin interface: the order and kind of every
// look-up, the current value as each default, and how switches read.
#include "kit/Theme.h"

#include "kit/Colors.h"

#include <tradeshell/services.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tradeshell::test {
namespace {

using kit::Rgb;
using kit::TKitTheme;

// A skin that answers from a few entries and records every question with its default.
class TAnsweringSkin final : public ISkinService {
public:
    // An id missing here gets the caller's default back, so a skin without entries acts as a
    // silent one.
    std::map<std::string, uint32_t> colors;
    // Answers both the integer and the text questions, which is why numbers are entered as text.
    std::map<std::string, std::string> styles;
    std::vector<std::string> asked; // "kind id default"

    int32_t QueryInterface(const TGuid&, void** object) override
    {
        *object = nullptr;
        return kResultNoInterface;
    }
    // The skin lives on the test's stack, so no references are counted and Release deletes
    // nothing.
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }
    void ApplySkin(QWidget*) override {}
    uint32_t GetColor(const char* id, uint32_t fallback) override
    {
        // Noted before the look-up, so the record shows the default that was passed in even when
        // an entry overrides it.
        asked.push_back(std::string("C ") + id + " " + std::to_string(fallback));
        auto found = colors.find(id);
        return found == colors.end() ? fallback : found->second;
    }
    int32_t GetStyleInt(const char* id, int32_t fallback) override
    {
        asked.push_back(std::string("I ") + id + " " + std::to_string(fallback));
        auto found = styles.find(id);
        // std::stoi throws on text that does not start with a number, so an entry asked for as an
        // integer has to be numeric.
        return found == styles.end() ? fallback : std::stoi(found->second);
    }
    void GetStyleText(const char* id, const char* fallback, IStringSink* out) override
    {
        // An empty default leaves the record ending in a blank, as in "T cxGrid.newstyle ", and
        // the expected strings must keep that blank.
        asked.push_back(std::string("T ") + id + " " + fallback);
        auto found = styles.find(id);
        std::string text = found == styles.end() ? fallback : found->second;
        out->SetText(text.data(), int32_t(text.size()));
    }
};

// The theme is one shared instance and a load changes the values it holds. It is therefore reset
// before each test, so that the built-in defaults apply, and again afterwards, so that nothing a
// skin gave leaks into tests elsewhere.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override { theme.Reset(); }
    void TearDown() override { theme.Reset(); }

    TKitTheme& theme = TKitTheme::Instance();
};

// The order matters: it is the order in which the theme must ask. The whole list is asked for
// twice, first as it stands and then with "_S" added. Position 20, the stretch width, is the one
// integer among colours, and the loop below relies on that position.
const char* const kGridNames[] = {
    "cxGrid_HeaderBorderColor", "cxGrid_DropDownButtonBorderColor", "cxGrid_DropDownButtonArrowColor",
    "cxGrid_SortingMarkArrowColor1", "cxGrid_SortingMarkArrowColor2", "cxGrid_GridBorderColor",
    "cxGrid_FooterBackColor", "cxGrid_FooterSeparatorColor", "cxGrid_FooterFillColor", "cxGrid_ButtonSymbolColor",
    "cxGrid_ButtonHotColor", "cxGrid_ButtonPressedColor", "cxGrid_ButtonDefaultColor",
    "cxGrid_ButtonBorderNormalColor", "cxGrid_ButtonBorderDisabledColor", "cxGrid_ButtonBorderDefaultColor",
    "cxGrid_ButtonBorderOtherColor", "cxGrid_StatusBarBorderColor", "cxGrid_StatusBarColor1",
    "cxGrid_StatusBarColor2", "cxGrid_ToolBarBackgroundStretchWidth", "cxGrid_ToolBarBorderColor",
    "cxGrid_ScrollBarBack1", "cxGrid_ScrollBarBack2"};

TEST_F(ThemeTest, EveryKeyIsAskedForInOrderWithItsKindAndTheHeldValueAsDefault)
{
    TAnsweringSkin skin;
    theme.Load(skin);
    // 38 general keys come first, then 24 grid names in two variants. A wrong count has to stop
    // the test here, because the fixed positions below would otherwise read past the end.
    ASSERT_EQ(skin.asked.size(), 38u + 48u);
    const std::vector<std::string> head(skin.asked.begin(), skin.asked.begin() + 12);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "T cxGrid.newstyle ",
                        "T UI_SKIN_ScrollBar ",
                        "T UI_FONT_DEFAULT_NAME 宋体",
                        "C UI_COLOR_RED " + std::to_string(Rgb(253, 97, 85)),
                        "C UI_COLOR_GREEN " + std::to_string(Rgb(55, 158, 17)),
                        "C UI_COLOR_BLUE " + std::to_string(Rgb(60, 60, 255)),
                        "C UI_COLOR_GRAY " + std::to_string(Rgb(66, 66, 66)),
                        "C UI_COLOR_SILVER " + std::to_string(Rgb(192, 192, 192)),
                        "C UI_COLOR_WHITE " + std::to_string(Rgb(239, 239, 239)),
                        "C UI_COLOR_BLACK " + std::to_string(Rgb(10, 10, 10)),
                        "T html.msg.highlight $FFFFFF",
                        "C UI_COLOR_DEFAULT_FONT " + std::to_string(Rgb(192, 192, 192)),
                    }));
    // Switches are asked for as text with an empty default, not with the value they hold.
    EXPECT_EQ(skin.asked[19], "T UI_STYLE_BUTTON_ROUND ");
    EXPECT_EQ(skin.asked[37], "C UI_COLOR_PAGE_TEXT_HOT " + std::to_string(Rgb(255, 255, 255)));
    // For i = 44 the name is entry 20 with "_S", found at position 82 of the record, and 44 % 24 =
    // 20 marks it as the integer.
    for (size_t i = 0; i < 48; ++i) {
        std::string name = std::string(kGridNames[i % 24]) + (i < 24 ? "" : "_S");
        const std::string& asked = skin.asked[38 + i];
        if (i % 24 == 20) {
            EXPECT_EQ(asked, "I " + name + " 15");
        } else {
            // Only kind and name are compared here. The default is cut off at the last blank,
            // which is sure to be the separator because a colour's default is a plain number.
            EXPECT_EQ(asked.substr(0, asked.rfind(' ')), "C " + name);
        }
    }

    // A second load asks with what the first one gave.
    skin.colors["UI_COLOR_GREEN"] = Rgb(1, 2, 3);
    skin.styles["UI_FONT_DEFAULT_NAME"] = "微软雅黑";
    theme.Load(skin);
    // The skin falls silent before the third load, so the values seen in its questions can only be
    // those the theme kept from the second. Clearing the record makes the positions count from 0
    // again.
    skin.colors.clear();
    skin.styles.clear();
    skin.asked.clear();
    theme.Load(skin);
    EXPECT_EQ(skin.asked[2], "T UI_FONT_DEFAULT_NAME 微软雅黑");
    EXPECT_EQ(skin.asked[4], "C UI_COLOR_GREEN " + std::to_string(Rgb(1, 2, 3)));
    EXPECT_EQ(theme.Text("UI_FONT_DEFAULT_NAME"), "微软雅黑");
}

TEST_F(ThemeTest, DefaultsHoldWhereTheSkinIsSilent)
{
    // With no entries the skin hands each default straight back, so the load must leave the
    // built-in values as they were.
    TAnsweringSkin skin;
    theme.Load(skin);
    EXPECT_EQ(theme.Color("UI_COLOR_RED"), Rgb(253, 97, 85)); // not the status line's pure red
    EXPECT_EQ(theme.Color("UI_COLOR_PAGE_SELECT_FRAME"), Rgb(253, 97, 85));
    EXPECT_EQ(theme.Text("UI_FONT_DEFAULT_NAME"), "宋体");
    EXPECT_EQ(theme.Text("html.msg.highlight"), "$FFFFFF");
    EXPECT_FALSE(theme.Switch("cxGrid.newstyle"));
    // This switch was asked for with an empty default and got the empty text back. That is no
    // readable value, so it stays at the true it held.
    EXPECT_TRUE(theme.Switch("UI_SKIN_ScrollBar"));
    EXPECT_FALSE(theme.Switch("UI_STYLE_BUTTON_ROUND"));
    // The plain grid is dark, the "_S" grid light.
    EXPECT_EQ(theme.Color("cxGrid_HeaderBorderColor"), Rgb(50, 50, 50));
    EXPECT_EQ(theme.Color("cxGrid_GridBorderColor"), Rgb(39, 41, 43));
    EXPECT_EQ(theme.Color("cxGrid_FooterFillColor"), Rgb(45, 150, 215));
    EXPECT_EQ(theme.Color("cxGrid_ToolBarBorderColor"), Rgb(45, 150, 215));
    EXPECT_EQ(theme.Color("cxGrid_StatusBarColor1"), Rgb(217, 232, 253));
    EXPECT_EQ(theme.Color("cxGrid_StatusBarColor2"), Rgb(144, 180, 230));
    EXPECT_EQ(theme.Color("cxGrid_ScrollBarBack1"), Rgb(132, 132, 132));
    EXPECT_EQ(theme.Color("cxGrid_HeaderBorderColor_S"), Rgb(238, 238, 238));
    EXPECT_EQ(theme.Color("cxGrid_GridBorderColor_S"), Rgb(232, 241, 251));
    EXPECT_EQ(theme.Color("cxGrid_FooterSeparatorColor_S"), Rgb(214, 214, 214));
    EXPECT_EQ(theme.Color("cxGrid_ScrollBarBack1_S"), Rgb(240, 240, 240));
    EXPECT_EQ(theme.Color("cxGrid_ToolBarBorderColor_S"), Rgb(255, 0, 0));
    // Both grid variants start from the same width, unlike the colours compared above.
    EXPECT_EQ(theme.Integer("cxGrid_ToolBarBackgroundStretchWidth"), 15);
    EXPECT_EQ(theme.Integer("cxGrid_ToolBarBackgroundStretchWidth_S"), 15);
    // Outside the set, or asked as another kind.
    EXPECT_EQ(theme.Color("UI_COLOR_PURPLE"), 0u);
    // A key asked for as the wrong kind is not converted: the answer is the zero, false or empty
    // value of the kind asked for.
    EXPECT_EQ(theme.Color("UI_SKIN_ScrollBar"), 0u);
    EXPECT_FALSE(theme.Switch("UI_COLOR_RED"));
    EXPECT_EQ(theme.Text("UI_COLOR_RED"), "");
    EXPECT_EQ(theme.Integer("UI_COLOR_RED"), 0);
}

TEST_F(ThemeTest, SwitchesReadBooleanWordsAndNumbersAndKeepTheirValueOtherwise)
{
    // Each text goes to two switches that start from opposite values. One switch could not tell a
    // text that was read from one that was ignored: "maybe" leaves true and false as they were,
    // while "1" makes both true and "0" makes both false.
    struct TCase {
        const char* text;
        bool scrollBar; // held true before
        bool newStyle;  // held false before
    };
    // Numbers count as true unless they are zero, so "-3" is true and "$0" is false. Words are
    // matched in any case. "1.5" is not taken as a number and changes nothing.
    const TCase cases[] = {
        {"0", false, false},     {"1", true, true},      {"-3", true, true},    {"$0", false, false},
        {"TRUE", true, true},    {"false", false, false}, {"fAlSe", false, false}, {"maybe", true, false},
        {"", true, false},       {"1.5", true, false},
    };
    for (const TCase& c : cases) {
        // Without this, a switch set by the previous case would be the held value of the next one
        // and the columns would no longer apply.
        theme.Reset();
        TAnsweringSkin skin;
        skin.styles["UI_SKIN_ScrollBar"] = c.text;
        skin.styles["cxGrid.newstyle"] = c.text;
        theme.Load(skin);
        EXPECT_EQ(theme.Switch("UI_SKIN_ScrollBar"), c.scrollBar) << '"' << c.text << '"';
        EXPECT_EQ(theme.Switch("cxGrid.newstyle"), c.newStyle) << '"' << c.text << '"';
    }
}

TEST_F(ThemeTest, ResetReturnsToTheBuiltInDefaults)
{
    TAnsweringSkin skin;
    // One entry for each of three kinds, all different from the defaults, so that the reset has
    // something to undo in every one of them.
    skin.colors["UI_COLOR_RED"] = Rgb(255, 0, 0);
    skin.styles["cxGrid_ToolBarBackgroundStretchWidth_S"] = "30";
    skin.styles["UI_STYLE_BUTTON_ROUND"] = "True";
    theme.Load(skin);
    EXPECT_EQ(theme.Color("UI_COLOR_RED"), Rgb(255, 0, 0));
    EXPECT_EQ(theme.Integer("cxGrid_ToolBarBackgroundStretchWidth_S"), 30);
    EXPECT_TRUE(theme.Switch("UI_STYLE_BUTTON_ROUND"));
    theme.Reset();
    EXPECT_EQ(theme.Color("UI_COLOR_RED"), Rgb(253, 97, 85));
    EXPECT_EQ(theme.Integer("cxGrid_ToolBarBackgroundStretchWidth_S"), 15);
    EXPECT_FALSE(theme.Switch("UI_STYLE_BUTTON_ROUND"));
}

} // namespace
} // namespace tradeshell::test
