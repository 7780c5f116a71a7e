/*
 * Fills a TMaxScreenLayout from the configuration's System section and writes the window's bounds
 * back under the same four keys. The title settings are only read here.
 */
#include "shell/MaxScreenLayout.h"

#include "text/ColorNames.h"
#include "text/IniFile.h"

namespace tradeshell {

namespace {

constexpr const char* kSection = "System";

} // namespace

TMaxScreenLayout ReadMaxScreenLayout(const TIniFile& config, const std::string& appTitle)
{
    TMaxScreenLayout layout;
    layout.showTitle = config.ReadBool(kSection, "ShowTitle", true);
    layout.showMaxScreenTitle = config.ReadBool(kSection, "ShowMaxScreenTitle", true);
    layout.maxScreenTitle = config.ReadString(kSection, "MaxScreenTitle", appTitle);
    layout.maxScreenTitleHeight = config.ReadInteger(kSection, "MaxScreenTitleHeight", 27);
    uint32_t back = 0;
    // Read into a local first, so that a text that is no colour leaves the layout's own default.
    if (ColorFromText(config.ReadString(kSection, "MaxScreenTitleBack", "clBlack"), back))
        layout.maxScreenTitleBack = back;
    // The default font goes in first as the base for whatever the file's text does not set.
    ApplyFontSpec(kMaxScreenTitleFont, layout.maxScreenTitleFont);
    // A colour in the text that cannot be read keeps the fields before it, as the font reader does.
    ApplyFontSpec(config.ReadString(kSection, "MaxScreenTitleFont", kMaxScreenTitleFont), layout.maxScreenTitleFont);
    // Each number falls back alone: a file holding only MaxScreenWidth=1024 gives 1024 x 600 at 0,
    // 0.
    layout.bounds = QRect(config.ReadInteger(kSection, "MaxScreenLeft", 0), config.ReadInteger(kSection, "MaxScreenTop", 0),
                          config.ReadInteger(kSection, "MaxScreenWidth", 800),
                          config.ReadInteger(kSection, "MaxScreenHeight", 600));
    return layout;
}

bool SaveMaxScreenBounds(TIniFile& config, const QRect& bounds)
{
    // Width and height are stored, not right and bottom, because QRect's right() is left + width -
    // 1: 799 for a width of 800.
    config.WriteInteger(kSection, "MaxScreenLeft", bounds.left());
    config.WriteInteger(kSection, "MaxScreenTop", bounds.top());
    config.WriteInteger(kSection, "MaxScreenWidth", bounds.width());
    config.WriteInteger(kSection, "MaxScreenHeight", bounds.height());
    return config.UpdateFile();
}

} // namespace tradeshell
