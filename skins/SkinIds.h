// The skin ids the shell's own windows ask for, with the default each caller supplies. An id whose
// default is the colour its control has in the form (the design colour) is a plain id: the caller
// passes that colour. The control kit's theme set has its own list (kit/Theme.h).
#pragma once

#include "text/ColorNames.h"

#include <tradeshell/services.h>
#include <tradeshell/strings.h>

#include <cstdint>
#include <string>

namespace tradeshell {

struct TSkinColorId {
    const char* id;
    uint32_t fallback; // 0x00BBGGRR
};

struct TSkinIntId {
    const char* id;
    int32_t fallback;
};

struct TSkinTextId {
    const char* id;
    const char* fallback;
};

namespace skin_ids {

constexpr uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) { return red | (green << 8) | (blue << 16); }

// Main window: outer container and title panel.
inline constexpr const char* kWindowFrame = "form.window.frame";
// Used only when it is 0 to 9; any other value leaves the designed direction.
inline constexpr TSkinIntId kTitleGradientDirection{"form.title.gradientdirection", 0};
inline constexpr const char* kTitlePanelStart = "form.title.panel.start";
inline constexpr const char* kTitlePanelStop = "form.title.panel.stop";
inline constexpr TSkinColorId kTitleText{"form.title.text", kColorNone};
inline constexpr TSkinColorId kTitle3DLine{"main.title.3Dline.color", Rgb(139, 139, 139)};
inline constexpr TSkinColorId kTitle3DLineShadow{"main.title.3Dline.shadow", Rgb(255, 255, 255)};

// Title-bar menu buttons.
inline constexpr TSkinColorId kMenuButtonText{"main.title.menu.button", Rgb(0, 0, 0)};
inline constexpr TSkinColorId kMenuButtonHotText{"main.title.menu.button.hot", Rgb(255, 255, 255)};
// 1: the caption turns bold under the mouse.
inline constexpr TSkinIntId kMenuButtonHotBold{"main.title.menu.button.hot.bold", 1};
inline constexpr TSkinTextId kMenuButtonUp{"MenuBtn_Up", "MenuBtn_Up.bmp"};
inline constexpr TSkinTextId kMenuButtonHot{"MenuBtn_Hot", "MenuBtn_Hot.bmp"};
inline constexpr TSkinTextId kMenuButtonDown{"MenuBtn_Down", "MenuBtn_Down.bmp"};

// Window buttons of the title bar.
inline constexpr TSkinTextId kWindowClose{"WS_Close", "WS_Close.bmp"};
inline constexpr TSkinTextId kWindowRestore{"WS_Restore", "WS_Restore.bmp"};
inline constexpr TSkinTextId kWindowMax{"WS_Max", "WS_Max.bmp"};
inline constexpr TSkinTextId kWindowMin{"WS_Min", "WS_Min.bmp"};
inline constexpr TSkinTextId kWindowSkin{"WS_Skin", "WS_Skin.bmp"};

// Status bar.
inline constexpr const char* kStatusPanel = "main.status.panel";
inline constexpr const char* kStatusFrame = "main.status.frame";
// Also the colour of the status line's ordinary messages.
inline constexpr const char* kStatusText = "main.status.text";
// Error messages on the status line. The same id as the theme set's red, with a default of its own.
inline constexpr TSkinColorId kStatusErrorText{"UI_COLOR_RED", Rgb(255, 0, 0)};

// Lock screen.
inline constexpr const char* kLoginEditFrame = "login.edit.frame";

// Soft keyboard.
inline constexpr const char* kSoftInputPanel = "softinput.panel.bk";
inline constexpr const char* kSoftInputTitle = "softinput.title.bk";
inline constexpr const char* kSoftInputTitleText = "softinput.title.text";
inline constexpr TSkinColorId kSoftKeyText{"softinput.button.text", Rgb(0, 0, 0)};
inline constexpr TSkinColorId kSoftKeyTinyText{"softinput.button.tinytext", Rgb(128, 128, 128)};
inline constexpr TSkinColorId kSoftKeyBack{"softinput.button.bk.normal", Rgb(224, 244, 254)};
inline constexpr TSkinColorId kSoftKeyFrame{"softinput.button.frame.normal", Rgb(109, 192, 214)};
inline constexpr TSkinColorId kSoftKeyHotBack{"softinput.button.bk.hot", Rgb(255, 255, 255)};
inline constexpr TSkinColorId kSoftKeyHotFrame{"softinput.button.frame.hot", Rgb(255, 128, 64)};
inline constexpr TSkinColorId kSoftKeyDownBack{"softinput.button.bk.down", Rgb(255, 255, 255)};
inline constexpr TSkinColorId kSoftKeyDownFrame{"softinput.button.frame.down", Rgb(255, 128, 64)};

} // namespace skin_ids

// Look-ups with an id's own default.
inline uint32_t SkinColor(ISkinService& skins, const TSkinColorId& key) { return skins.GetColor(key.id, key.fallback); }

inline int32_t SkinInt(ISkinService& skins, const TSkinIntId& key) { return skins.GetStyleInt(key.id, key.fallback); }

inline std::string SkinText(ISkinService& skins, const char* id, const char* fallback)
{
    TStringSink sink;
    skins.GetStyleText(id, fallback, &sink);
    return sink.text;
}

inline std::string SkinText(ISkinService& skins, const TSkinTextId& key) { return SkinText(skins, key.id, key.fallback); }

} // namespace tradeshell
