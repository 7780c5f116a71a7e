/*
 * Builds and opens two pop-up menus and acts on a choice of skin. BuildSystemMenu mirrors chosen
 * actions of the main window service, and a click on a mirrored item triggers the original action.
 * The skin menu is filled when first opened; SkinChosen hands the picked scheme to the skin
 * service and then offers a restart. Both menus live as long as this object, while the window is
 * passed into each call.
 */
#include "shell/ShellMenus.h"

#include "kit/PictureButton.h"
#include "messages/MessageBoxes.h"
#include "modules/ModuleService.h"
#include "shell/MainWindow.h"
#include "skins/SkinService.h"
#include "startup/Restart.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace tradeshell {

namespace {

QPoint BelowButton(const QWidget& button) { return button.mapToGlobal(QPoint(0, button.height())); }

} // namespace

// The menus have no parent widget, so the destructor must delete them.
TShellMenus::TShellMenus() : m_sysMenu(new QMenu), m_skinMenu(new QMenu)
{
    m_sysMenu->setObjectName("pop_SysMenu");
    m_skinMenu->setObjectName("pop_Skin");
}

TShellMenus::~TShellMenus()
{
    delete m_sysMenu;
    delete m_skinMenu;
}

namespace {

// The window's own actions, al_Sys: listed nowhere, they answer with an information box when
// executed by name.
void BuildOwnActions(Tfrm_Main& window)
{
    // BuildSystemMenu calls this on every run; the lookup by name keeps a second run from adding a
    // second list.
    if (window.findChild<QActionGroup*>("al_Sys", Qt::FindDirectChildrenOnly)) return;
    auto* list = new QActionGroup(&window);
    list->setObjectName("al_Sys");
    list->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    const struct {
        const char* caption;
        const char* info; // nullptr: nothing happens
    } actions[] = {{"帮助", "帮助"}, {"系统设置", nullptr}, {"进入网站", "进入网站"}, {"软件更新", "软件更新"}, {"关于...", "关于"}};
    for (const auto& entry : actions) {
        auto* action = new QAction(QString::fromUtf8(entry.caption), list);
        action->setProperty("category", QString("附加菜单"));
        // The lambda copies the pointer, not the table entry: the string literal outlives this
        // function, the table does not.
        if (entry.info)
            QObject::connect(action, &QAction::triggered, action, [info = entry.info] { ShowInfo(info); });
    }
}

} // namespace

void TShellMenus::BuildSystemMenu(Tfrm_Main& window)
{
    BuildOwnActions(window);
    if (window.IsRestricted()) return;
    m_sysMenu->clear();
    IMainWindowService* service = window.Modules().GetMainWindowService();
    if (!service || !service->GetActionList()) return;
    const QList<QAction*> actions = service->GetActionList()->actions();
    for (int k = 0; k < actions.size(); ++k) {
        QAction* action = actions[k];
        if (action->property("helpKeyword").toString().isEmpty()) continue;
        QAction* item = m_sysMenu->addAction(action->text());
        // k counts the whole action list: if only actions 0 and 2 have a help keyword, the items
        // are ModuleItem_0 and ModuleItem_2. Text, visibility and tag are copied here and do not
        // follow later changes.
        item->setObjectName(QString("ModuleItem_%1").arg(k));
        item->setVisible(action->isVisible());
        item->setProperty("tag", action->property("tag"));
        QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
    }
}

void TShellMenus::OpenSystemMenu(Tfrm_Main& window) { m_sysMenu->popup(BelowButton(*window.SysMenuButton())); }

void TShellMenus::BuildSkinMenu(Tfrm_Main& window)
{
    // An action group is exclusive by default, so checking one skin unchecks the others. The menu
    // owns the group.
    auto* group = new QActionGroup(m_skinMenu);
    const std::vector<TSkinScheme>& schemes = window.Skins().Schemes();
    const std::string current = window.Skins().CurrentScheme();
    for (int i = 0; i < int(schemes.size()); ++i) {
        QAction* item = m_skinMenu->addAction(QString::fromStdString(schemes[size_t(i)].desc));
        item->setObjectName(QString("SkinItem_%1").arg(i));
        item->setProperty("tag", i);
        item->setCheckable(true);
        item->setChecked(schemes[size_t(i)].id == current);
        group->addAction(item);
        QObject::connect(item, &QAction::triggered, m_skinMenu, [this, &window, i] { SkinChosen(window, i); });
    }
}

void TShellMenus::OpenSkinMenu(Tfrm_Main& window)
{
    if (m_skinMenu->isEmpty()) BuildSkinMenu(window);
    const QWidget& button = *window.SkinButton();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QPoint at = BelowButton(button);
    // When the window is as wide as the free screen area, the menu is asked for at the right edge,
    // for example x 1919 on a screen 1920 wide, and popup shifts it to fit the screen.
    if (area.width() == window.width()) at.setX(area.right());
    m_skinMenu->popup(at);
}

void TShellMenus::SkinChosen(Tfrm_Main& window, int index)
{
    const std::vector<TSkinScheme>& schemes = window.Skins().Schemes();
    if (index < 0 || index >= int(schemes.size())) return;
    // setChecked does not emit triggered, so this cannot call SkinChosen again.
    if (QAction* item = m_skinMenu->actions().value(index)) item->setChecked(true);
    // Kept for the next start even when Skin.ini could not be written now.
    (void)window.Skins().SetCurrentScheme(schemes[size_t(index)].id);
    // The scheme is set before the question, so any answer but 1 just puts off the restart.
    if (Confirm(kSkinRestartQuestion, 0) != 1) return;
    RestartProgram({}, window.Modules().Log());
}

} // namespace tradeshell
