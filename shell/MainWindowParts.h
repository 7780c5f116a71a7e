// The parts that other pieces of the shell plug into the main window: the module pages and title-bar
// buttons, the status bar with its timers and tray, and the host of embedded mode. The window holds
// their containers (pc_Module, pl_StatusBar, the title bar and bt_SysMenu) and calls them at fixed
// points of its life; every method has a default that does nothing, so a window without a part
// still builds and runs. The start-up hands the parts in with TMainWindowParams. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

class QAbstractButton;

namespace tradeshell {

class TModuleService;
class TNetworkService;
class TSkinService;
class Tfrm_Main;

// The module pages in pc_Module, the module and action buttons in pl_Title, the system and skin
// menus and pl_AppMode.
class IMainPages {
public:
    virtual ~IMainPages() = default;
    // Creation, after the button lists exist: pl_AppMode's caption and hint.
    virtual void SetUpAppMode(Tfrm_Main&) {}
    // The layout's "build the module pages and buttons" and "build the system menu" steps.
    virtual void BuildPages(Tfrm_Main&) {}
    virtual void BuildSystemMenu(Tfrm_Main&) {}
    // bt_SysMenu and bt_Skin were clicked.
    virtual void OpenSystemMenu(Tfrm_Main&) {}
    virtual void OpenSkinMenu(Tfrm_Main&) {}
    // After a resize to at least 200 x 100: the active page's first frame resizes itself.
    virtual void ResizeActivePage(Tfrm_Main&) {}
    // The title-bar module button with that caption (letter case ignored), nullptr when none.
    virtual QAbstractButton* FindTitleButton(Tfrm_Main&, std::string_view) { return nullptr; }
    // Closing: the page groups and the button lists go.
    virtual void Release(Tfrm_Main&) {}
};

// pl_StatusBar's contents, the timers, the news ticker, the tray icon and the application-message
// hook that relays key presses to the modules.
class IMainStatusBar {
public:
    virtual ~IMainStatusBar() = default;
    // Creation: the status-bar controls take the kit's default font.
    virtual void ApplyFonts(Tfrm_Main&) {}
    // Creation: sp_TraderID is shown.
    virtual void ShowTraderId(Tfrm_Main&) {}
    // The layout: colours of the status-bar controls (pl_StatusBar itself is coloured already; the
    // trade date's text stays red) and pnlNews shown per Config.ini [System] ScrollVisible.
    virtual void ApplyColors(Tfrm_Main&, uint32_t /*background*/, uint32_t /*frame*/, uint32_t /*text*/) {}
    // The layout, outside single mode: the news ticker.
    virtual void SetUpNews(Tfrm_Main&) {}
    // The layout: one lamp per server link.
    virtual void BuildServerStates(Tfrm_Main&) {}
    // The last creation step: the trade-date timer's handler once, before its first tick.
    virtual void RunTradeDateTimer(Tfrm_Main&) {}

    // The window's messages: 0x500 (server entry id; 0 state, 1 sent, 2 received), 0x600 (the
    // text, error when lParam is 1), 0x700 (maximum, position), 0x800 (not in embedded mode).
    virtual void ShowLinkActivity(Tfrm_Main&, intptr_t /*serverId*/, intptr_t /*event*/) {}
    virtual void ShowStatusText(Tfrm_Main&, std::string_view /*text*/, bool /*error*/) {}
    virtual void ShowProgress(Tfrm_Main&, intptr_t /*maximum*/, intptr_t /*position*/) {}
    virtual void StartNewMessage(Tfrm_Main&) {}
    // Another module page became active: the status text and its hint are cleared, the progress
    // gauge goes to 0, and the news starts again from its first item unless one is on show.
    virtual void PageSwitched(Tfrm_Main&) {}
    // The hot-key message 0x312: the tray toggle.
    virtual void ToggleTray(Tfrm_Main&, intptr_t /*hotKeyId*/) {}

    // Closing: first the application-message hook goes; later the lamps and the news list.
    virtual void DetachMessageHook(Tfrm_Main&) {}
    virtual void Release(Tfrm_Main&) {}
};

// The window's end of the local command channel, and the host program of embedded mode (the
// window's HostWindow), reached over it.
class IMainHost {
public:
    virtual ~IMainHost() = default;
    // Creation, before the host is told anything: the window's endpoint opens under its published
    // handle, in every mode.
    virtual void Open(Tfrm_Main&) {}
    // Creation in embedded mode, after the window's own geometry: the window goes into the host's
    // window and takes its size.
    virtual void Embed(Tfrm_Main&) {}
    // Creation in embedded mode: the host learns the window's published handle.
    virtual void Announce(Tfrm_Main&) {}
    // Closing in embedded mode, before the window goes: the host learns that it closed, and the
    // window leaves the host's window.
    virtual void Closed(Tfrm_Main&) {}
};

// How the process ends once the window has closed outside embedded mode; the start-up wires the
// shell's one way out. The text names the path that ends it.
using TWayOut = std::function<void(std::string_view path)>;

// What the window is made from. The services must outlive the window; the parts may be null.
struct TMainWindowParams {
    TModuleService& modules;
    TSkinService& skins;
    TNetworkService* network = nullptr;
    IMainPages* pages = nullptr;
    IMainStatusBar* statusBar = nullptr;
    IMainHost* host = nullptr;
    TWayOut wayOut;
};

} // namespace tradeshell
