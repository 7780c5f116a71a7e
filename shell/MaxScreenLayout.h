// The max-screen layout of single-market mode, kept in Config.ini [System]: whether the title bar
// and the large title panel show, the large title's text, height, colour and font, and the window's
// bounds. Read when the layout is applied, written when the window closes or a module asks.
#pragma once

#include "text/FontSpec.h"

#include <QRect>

#include <cstdint>
#include <string>

namespace tradeshell {

class TIniFile;

struct TMaxScreenLayout {
    bool showTitle = true;
    bool showMaxScreenTitle = true;
    std::string maxScreenTitle;
    int32_t maxScreenTitleHeight = 27;
    uint32_t maxScreenTitleBack = 0; // clBlack
    TFontDescription maxScreenTitleFont;
    QRect bounds{0, 0, 800, 600};
};

inline constexpr const char* kMaxScreenTitleFont = "隶书,22,B,0,clYellow,GB2312_CHARSET";

// The layout as Config.ini holds it; a key that is missing or cannot be read takes its default
// (the title defaults to appTitle).
TMaxScreenLayout ReadMaxScreenLayout(const TIniFile& config, const std::string& appTitle);

// The window's bounds into the file; false when it could not be written.
bool SaveMaxScreenBounds(TIniFile& config, const QRect& bounds);

} // namespace tradeshell
