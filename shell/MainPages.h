// TMainPages: the module pages of the main window and the title-bar buttons that open them. Each
// module frame with an own group name gets a page in pc_Module and one or more module buttons
// ("Btn0", "Btn1", ... in creation order, custom buttons among them); a click creates the page's
// form on first use, switches the page and tells the frames. The action buttons and the link menu
// (TTitleActions), the system and skin menus (TShellMenus) and the order-mode switch
// (TAppModeSwitch) are its helpers. GUI thread; the module list is locked while it is walked.
#pragma once

#include "shell/ActionButtons.h"
#include "shell/AppModeSwitch.h"
#include "shell/FrameGroup.h"
#include "shell/MainWindowParts.h"
#include "shell/ShellMenus.h"

#include <memory>
#include <string>
#include <vector>

namespace tradeshell {

class TIMAction;

inline constexpr const char* kLoadingModuleText = "正在加载模块信息...";
inline constexpr const char* kNoModulePageText = "没有找到启用的交易模式或插件!";
// The tag of a custom button that stands in for a hidden first page.
inline constexpr int kStandInButtonTag = 999;

class TMainPages final : public IMainPages {
public:
    TMainPages();
    ~TMainPages() override;

    // IMainPages.
    void SetUpAppMode(Tfrm_Main& window) override { m_appMode.SetUp(window); }
    void BuildPages(Tfrm_Main& window) override;
    void BuildSystemMenu(Tfrm_Main& window) override { m_menus.BuildSystemMenu(window); }
    void OpenSystemMenu(Tfrm_Main& window) override { m_menus.OpenSystemMenu(window); }
    void OpenSkinMenu(Tfrm_Main& window) override { m_menus.OpenSkinMenu(window); }
    void ResizeActivePage(Tfrm_Main& window) override;
    QAbstractButton* FindTitleButton(Tfrm_Main& window, std::string_view caption) override;
    void Release(Tfrm_Main& window) override;

    // The group of page index, nullptr when there is none.
    TFrameGroup* GroupAt(int index) const;
    // The group of the active page, nullptr while no page has been shown; sheetTag, when given,
    // gets the tag of the page's sheet.
    TFrameGroup* ActiveGroup(const Tfrm_Main& window, int* sheetTag = nullptr) const;
    // The last answer of the ISysModule objects' CanActivate; false without one.
    bool PageAllowed(Tfrm_Main& window, const std::string& tradeTypeID) const;
    void DoMenuBtnClick(Tfrm_Main& window, TModuleButton& button);
    void DoCustomMenuBtnClick(Tfrm_Main& window, TModuleButton& button);

private:
    void BuildModulePages(Tfrm_Main& window);
    int BuildCustomButtons(Tfrm_Main& window, int x);
    TModuleButton& MakeButton(Tfrm_Main& window, const QString& caption, int tag);
    // Makes the form of group index in its sheet; false when there is no form.
    bool CreateForm(Tfrm_Main& window, int index, IModuleFrame& frame);
    // Shows the page and publishes it as the active one.
    void ShowPage(Tfrm_Main& window, int index, const std::string& moduleName);
    void ReturnToLastPage();
    // The first page that opens: the chosen button, else the next module buttons in turn.
    void OpenFirstPage();

    std::vector<std::unique_ptr<TFrameGroup>> m_groups;
    std::vector<TModuleButton*> m_buttons; // the module-button list, module and custom buttons
    TModuleButton* m_activeButton = nullptr;
    TModuleButton* m_lastActiveButton = nullptr;
    bool m_busy = false;
    bool m_pageShown = false; // a page was made the active one
    TTitleActions m_actions;
    TShellMenus m_menus;
    TAppModeSwitch m_appMode;
    std::unique_ptr<TIMAction> m_imAction;
};

} // namespace tradeshell
