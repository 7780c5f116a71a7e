/*
 * Holds one process-wide table of named settings, each a switch, a text, an integer or a colour.
 * Definitions() gives the keys with their built-in defaults; TValues holds the current values in a
 * vector whose index i belongs to definition i, so the two must keep the same length and order.
 * The constructor fills the values through Reset, Load then replaces them in place with the skin's
 * answers, and the typed getters look a key up through Find. A value's kind is fixed by its
 * definition and decides both how Load asks for it and which getter can read it.
 */
#include "Theme.h"

#include "text/StyleValues.h"

#include <tradeshell/services.h>
#include <tradeshell/strings.h>

#include <type_traits>
#include <variant>
#include <vector>

namespace tradeshell::kit {

namespace {

// Red goes into the lowest byte and blue into the third, so Rgb(253, 97, 85) gives 0x005561FD.
// Nothing is masked: each part must lie in 0..255, or its upper bits would run into the next part.
constexpr uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) { return red | (green << 8) | (blue << 16); }

// A switch, a text, an integer or a colour.
struct TSwitch {
    bool value;
};
struct TText {
    const char* value;
};
struct TInteger {
    int32_t value;
};
struct TColor {
    uint32_t value;
};
using TDefault = std::variant<TSwitch, TText, TInteger, TColor>;

struct TDefinition {
    // Keys must differ: Find stops at the first match, so a second entry with the same key would
    // be loaded but could not be read.
    const char* key;
    TDefault value;
};

// The theme set in loading order.
const std::vector<TDefinition>& Definitions()
{
    // Built once, on the first call, and constant from then on. Reset sizes the held values from
    // this list, so a new entry needs no other change here; its position sets when Load asks for
    // it.
    static const std::vector<TDefinition> definitions = {
        {"cxGrid.newstyle", TSwitch{false}},
        {"UI_SKIN_ScrollBar", TSwitch{true}},
        {"UI_FONT_DEFAULT_NAME", TText{"宋体"}},
        {"UI_COLOR_RED", TColor{Rgb(253, 97, 85)}},
        {"UI_COLOR_GREEN", TColor{Rgb(55, 158, 17)}},
        {"UI_COLOR_BLUE", TColor{Rgb(60, 60, 255)}},
        {"UI_COLOR_GRAY", TColor{Rgb(66, 66, 66)}},
        {"UI_COLOR_SILVER", TColor{Rgb(192, 192, 192)}},
        {"UI_COLOR_WHITE", TColor{Rgb(239, 239, 239)}},
        {"UI_COLOR_BLACK", TColor{Rgb(10, 10, 10)}},
        {"html.msg.highlight", TText{"$FFFFFF"}},
        {"UI_COLOR_DEFAULT_FONT", TColor{Rgb(192, 192, 192)}},
        {"UI_COLOR_DEFAULT_FONT2", TColor{Rgb(128, 128, 128)}},
        {"UI_COLOR_DEFAULT_FONT3", TColor{Rgb(255, 255, 255)}},
        {"UI_COLOR_TREEVIEW_SELECTED_COLOR", TColor{Rgb(64, 64, 64)}},
        {"UI_COLOR_TREEVIEW_SELECTED_FONT", TColor{Rgb(255, 255, 255)}},
        {"UI_COLOR_FLATBUTTON_COLOR_START", TColor{Rgb(64, 64, 64)}},
        {"UI_COLOR_FLATBUTTON_COLOR_STOP", TColor{Rgb(64, 64, 64)}},
        {"UI_COLOR_FLATBUTTON_FRAME", TColor{Rgb(89, 89, 89)}},
        {"UI_STYLE_BUTTON_ROUND", TSwitch{false}},
        {"UI_COLOR_BUTTON_COLOR_START", TColor{Rgb(64, 64, 64)}},
        {"UI_COLOR_BUTTON_COLOR_STOP", TColor{Rgb(64, 64, 64)}},
        {"UI_COLOR_BUTTON_FRAME", TColor{Rgb(64, 64, 64)}},
        {"UI_COLOR_BUTTON_HOT", TColor{Rgb(192, 192, 192)}},
        {"UI_COLOR_PANEL_TITLE", TColor{Rgb(64, 64, 64)}},
        {"UI_COLOR_PANEL_FRAME", TColor{Rgb(89, 89, 89)}},
        {"UI_COLOR_PANEL_BACK", TColor{Rgb(38, 38, 38)}},
        {"UI_COLOR_PAGE_SELECT_FRAME", TColor{Rgb(253, 97, 85)}},
        {"UI_COLOR_TREEVIEW_FRAME", TColor{Rgb(89, 89, 89)}},
        {"UI_COLOR_TREEVIEW_BACK", TColor{Rgb(38, 38, 38)}},
        {"UI_COLOR_TREEVIEW_FONT", TColor{Rgb(192, 192, 192)}},
        {"UI_COLOR_MEMO_FRAME", TColor{Rgb(89, 89, 89)}},
        {"UI_COLOR_MEMO_BACK", TColor{Rgb(38, 38, 38)}},
        {"UI_COLOR_PAGE_FRAME", TColor{Rgb(89, 89, 89)}},
        {"UI_COLOR_PAGE_BACK", TColor{Rgb(38, 38, 38)}},
        {"UI_COLOR_PAGE_TEXT_SELECT", TColor{Rgb(255, 255, 255)}},
        {"UI_COLOR_PAGE_TEXT_UNSELECT", TColor{Rgb(192, 192, 192)}},
        {"UI_COLOR_PAGE_TEXT_HOT", TColor{Rgb(255, 255, 255)}},

        // The grid, dark. Header border, grid border, footer fill, tool-bar border, the status-bar
        // colours and the scroll-bar backs are the grid's own; the others are chosen to match them.
        {"cxGrid_HeaderBorderColor", TColor{Rgb(50, 50, 50)}},
        {"cxGrid_DropDownButtonBorderColor", TColor{Rgb(70, 70, 70)}},
        {"cxGrid_DropDownButtonArrowColor", TColor{Rgb(192, 192, 192)}},
        {"cxGrid_SortingMarkArrowColor1", TColor{Rgb(192, 192, 192)}},
        {"cxGrid_SortingMarkArrowColor2", TColor{Rgb(128, 128, 128)}},
        {"cxGrid_GridBorderColor", TColor{Rgb(39, 41, 43)}},
        {"cxGrid_FooterBackColor", TColor{Rgb(38, 38, 38)}},
        {"cxGrid_FooterSeparatorColor", TColor{Rgb(64, 64, 64)}},
        {"cxGrid_FooterFillColor", TColor{Rgb(45, 150, 215)}},
        {"cxGrid_ButtonSymbolColor", TColor{Rgb(192, 192, 192)}},
        {"cxGrid_ButtonHotColor", TColor{Rgb(89, 89, 89)}},
        {"cxGrid_ButtonPressedColor", TColor{Rgb(38, 38, 38)}},
        {"cxGrid_ButtonDefaultColor", TColor{Rgb(64, 64, 64)}},
        {"cxGrid_ButtonBorderNormalColor", TColor{Rgb(89, 89, 89)}},
        {"cxGrid_ButtonBorderDisabledColor", TColor{Rgb(64, 64, 64)}},
        {"cxGrid_ButtonBorderDefaultColor", TColor{Rgb(45, 150, 215)}},
        {"cxGrid_ButtonBorderOtherColor", TColor{Rgb(89, 89, 89)}},
        {"cxGrid_StatusBarBorderColor", TColor{Rgb(89, 89, 89)}},
        {"cxGrid_StatusBarColor1", TColor{Rgb(217, 232, 253)}},
        {"cxGrid_StatusBarColor2", TColor{Rgb(144, 180, 230)}},
        {"cxGrid_ToolBarBackgroundStretchWidth", TInteger{15}},
        {"cxGrid_ToolBarBorderColor", TColor{Rgb(45, 150, 215)}},
        {"cxGrid_ScrollBarBack1", TColor{Rgb(132, 132, 132)}},
        {"cxGrid_ScrollBarBack2", TColor{Rgb(132, 132, 132)}},

        // The grid, light. Header border, grid border, footer separator, the scroll-bar backs and the
        // tool-bar border are the grid's own; the others are chosen to match them.
        {"cxGrid_HeaderBorderColor_S", TColor{Rgb(238, 238, 238)}},
        {"cxGrid_DropDownButtonBorderColor_S", TColor{Rgb(200, 200, 200)}},
        {"cxGrid_DropDownButtonArrowColor_S", TColor{Rgb(64, 64, 64)}},
        {"cxGrid_SortingMarkArrowColor1_S", TColor{Rgb(128, 128, 128)}},
        {"cxGrid_SortingMarkArrowColor2_S", TColor{Rgb(192, 192, 192)}},
        {"cxGrid_GridBorderColor_S", TColor{Rgb(232, 241, 251)}},
        {"cxGrid_FooterBackColor_S", TColor{Rgb(245, 245, 245)}},
        {"cxGrid_FooterSeparatorColor_S", TColor{Rgb(214, 214, 214)}},
        {"cxGrid_FooterFillColor_S", TColor{Rgb(232, 241, 251)}},
        {"cxGrid_ButtonSymbolColor_S", TColor{Rgb(64, 64, 64)}},
        {"cxGrid_ButtonHotColor_S", TColor{Rgb(229, 241, 251)}},
        {"cxGrid_ButtonPressedColor_S", TColor{Rgb(204, 228, 247)}},
        {"cxGrid_ButtonDefaultColor_S", TColor{Rgb(240, 240, 240)}},
        {"cxGrid_ButtonBorderNormalColor_S", TColor{Rgb(173, 173, 173)}},
        {"cxGrid_ButtonBorderDisabledColor_S", TColor{Rgb(204, 204, 204)}},
        {"cxGrid_ButtonBorderDefaultColor_S", TColor{Rgb(0, 120, 215)}},
        {"cxGrid_ButtonBorderOtherColor_S", TColor{Rgb(173, 173, 173)}},
        {"cxGrid_StatusBarBorderColor_S", TColor{Rgb(214, 214, 214)}},
        {"cxGrid_StatusBarColor1_S", TColor{Rgb(240, 240, 240)}},
        {"cxGrid_StatusBarColor2_S", TColor{Rgb(225, 225, 225)}},
        {"cxGrid_ToolBarBackgroundStretchWidth_S", TInteger{15}},
        {"cxGrid_ToolBarBorderColor_S", TColor{Rgb(255, 0, 0)}},
        {"cxGrid_ScrollBarBack1_S", TColor{Rgb(240, 240, 240)}},
        {"cxGrid_ScrollBarBack2_S", TColor{Rgb(240, 240, 240)}},
    };
    return definitions;
}

// A held value: the definition's kind, with std::string for texts.
using THeld = std::variant<bool, std::string, int32_t, uint32_t>;

// Unwraps the table's type into the matching alternative of THeld: TInteger{15} becomes an int32_t
// of 15, a TColor becomes a uint32_t.
THeld DefaultOf(const TDefault& value)
{
    return std::visit(
        [](const auto& v) -> THeld {
            using T = std::decay_t<decltype(v)>;
            // The conversion to std::string is spelled out because a bare const char* can also
            // convert to bool, which is another alternative of THeld.
            if constexpr (std::is_same_v<T, TText>) return std::string(v.value);
            else return v.value;
        },
        value);
}

} // namespace

struct TKitTheme::TValues {
    std::vector<THeld> held; // by the index of Definitions()

    // Scans the definitions from the start and compares the whole key, case included. The pointer
    // refers into held, so it must not be kept across a Reset, which rebuilds the vector; nullptr
    // means the key is not in the set.
    const THeld* Find(std::string_view key) const
    {
        const std::vector<TDefinition>& definitions = Definitions();
        for (size_t i = 0; i < definitions.size(); ++i)
            if (key == definitions[i].key) return &held[i];
        return nullptr;
    }
};

TKitTheme& TKitTheme::Instance()
{
    static TKitTheme theme;
    return theme;
}

TKitTheme::TKitTheme() : m_values(new TValues) { Reset(); }

// Leaves one value per definition, in the same order; Find and Load index held by the definition's
// position without a check of their own.
void TKitTheme::Reset()
{
    m_values->held.clear();
    for (const TDefinition& definition : Definitions()) m_values->held.push_back(DefaultOf(definition.value));
}

// The kind is checked before std::get, which would throw for another alternative. A key of a
// different kind therefore gives 0 like an unknown one:
// Color("cxGrid_ToolBarBackgroundStretchWidth") is 0, not 15.
uint32_t TKitTheme::Color(std::string_view key) const
{
    const THeld* held = m_values->Find(key);
    return held && std::holds_alternative<uint32_t>(*held) ? std::get<uint32_t>(*held) : 0;
}

bool TKitTheme::Switch(std::string_view key) const
{
    const THeld* held = m_values->Find(key);
    return held && std::holds_alternative<bool>(*held) && std::get<bool>(*held);
}

// Returns a copy, so the caller's text stays as it was when a later Load or Reset changes the held
// one.
std::string TKitTheme::Text(std::string_view key) const
{
    const THeld* held = m_values->Find(key);
    return held && std::holds_alternative<std::string>(*held) ? std::get<std::string>(*held) : std::string();
}

// Signed integers and colours are separate alternatives, so a colour's key gives 0 here instead of
// its bits.
int32_t TKitTheme::Integer(std::string_view key) const
{
    const THeld* held = m_values->Find(key);
    return held && std::holds_alternative<int32_t>(*held) ? std::get<int32_t>(*held) : 0;
}

// Assigns through a pointer to the alternative already held, so loading changes values but not
// their kinds. The default offered is the current value, so a second Load starts from the first
// one's results unless Reset runs in between.
void TKitTheme::Load(ISkinService& skins)
{
    const std::vector<TDefinition>& definitions = Definitions();
    for (size_t i = 0; i < definitions.size(); ++i) {
        const char* key = definitions[i].key;
        THeld& held = m_values->held[i];
        if (auto* color = std::get_if<uint32_t>(&held)) {
            *color = skins.GetColor(key, *color);
        } else if (auto* number = std::get_if<int32_t>(&held)) {
            *number = skins.GetStyleInt(key, *number);
        } else if (auto* text = std::get_if<std::string>(&held)) {
            // The answer is collected separately because the held string's own buffer is passed as
            // the default and has to stay unchanged during the call.
            TStringSink sink;
            skins.GetStyleText(key, text->c_str(), &sink);
            *text = sink.text;
        } else if (auto* on = std::get_if<bool>(&held)) {
            // Any text that is neither a Boolean word nor a number keeps the value.
            TStringSink sink;
            // The held switch is not offered to the skin as the default, unlike the other kinds;
            // it comes back in through value_or.
            skins.GetStyleText(key, "", &sink);
            *on = StyleSwitch(sink.text).value_or(*on);
        }
    }
}

} // namespace tradeshell::kit
