// The title bar's two menus: "更多" (pop_SysMenu), the actions of the framework's action list that
// carry a help keyword, and the skin menu (pop_Skin), one item per skin, whose choice asks for a
// restart. Each is built once. GUI thread.
#pragma once

class QMenu;

namespace tradeshell {

class Tfrm_Main;

inline constexpr const char* kSkinRestartQuestion = "修改界面风格需要重新登录才能启用<BR>确认<RED>重新登录系统</C>吗?";

class TShellMenus {
public:
    TShellMenus();
    ~TShellMenus();

    // Not in restricted mode. Also the window's own action list al_Sys, which no menu shows.
    void BuildSystemMenu(Tfrm_Main& window);
    void OpenSystemMenu(Tfrm_Main& window);
    // Fills pop_Skin on first use and pops it up.
    void OpenSkinMenu(Tfrm_Main& window);
    void BuildSkinMenu(Tfrm_Main& window);

private:
    void SkinChosen(Tfrm_Main& window, int index);

    QMenu* m_sysMenu; // pop_SysMenu, owned here
    QMenu* m_skinMenu; // pop_Skin, owned here
};

} // namespace tradeshell
