/*
 * Fills the title bar with buttons for the main window's actions and a menu of web links, and
 * places module buttons by a layout file. Title buttons are laid out from right to left: RightEdge
 * gives the start, each button moves x to its own left edge, and the link button and window
 * caption follow from what remains. A rebuild reuses buttons by caption and deletes those no
 * longer wanted.
 */
#include "shell/ActionButtons.h"

#include "kit/Panels.h"
#include "kit/PictureButton.h"
#include "kit/Theme.h"
#include "modules/ModuleService.h"
#include "shell/FrameGroup.h"
#include "shell/MainTitleBar.h"
#include "shell/MainWindow.h"
#include "shell/TitleButtons.h"
#include "skins/SkinService.h"
#include "text/Ascii.h"
#include "text/Encoding.h"
#include "text/IniFile.h"

#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

#include <sstream>

namespace tradeshell {

namespace {

constexpr int kActionFontPoints = 9;
// Actions with a tag below this get no button.
constexpr int kLowestActionTag = -10;

// The file name is appended directly, so ProgramDir() has to end with a separator.
QString ResourceDir(Tfrm_Main& window) { return QString::fromStdString(window.Modules().ProgramDir() + "Resource/"); }

// A title-bar button on the right, anchored to the title's right edge by the title bar's layout.
kit::TGxPictureButton& MakeRightButton(Tfrm_Main& window, const QString& caption)
{
    auto* button = new kit::TGxPictureButton(window.TitlePanel());
    button->SetCaption(caption);
    StyleTitleButton(*button, window.Skins(), ResourceDir(window), window.TitlePanel()->height(), kActionFontPoints);
    button->resize(ActionButtonWidth(*button), button->height());
    button->show();
    return *button;
}

// Where the buttons start: left of "更多", further right by each hidden window button.
int RightEdge(Tfrm_Main& window)
{
    QWidget& title = *window.TitlePanel();
    // isHidden() tells whether the button itself was hidden, so buttons of a window not yet shown
    // do not count.
    auto hidden = [&](const char* name) -> QWidget* {
        QWidget* button = title.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        return button && button->isHidden() ? button : nullptr;
    };
    // With the menu button at 900 the start is 880. A hidden minimize button 30 wide makes it 910.
    int x = window.SysMenuButton()->x() - 20;
    if (QWidget* min = hidden("bt_Min")) x += min->width();
    QWidget* max = hidden("bt_Max");
    // The two maximize buttons count as one place, so its width is gained once and only when both
    // are hidden.
    if (max && hidden("bt_Max2")) x += max->width();
    if (QWidget* close = hidden("bt_Close")) x += close->width();
    return x;
}

} // namespace

// The menu has no parent widget, so the destructor must delete it.
TTitleActions::TTitleActions() : m_urlMenu(new QMenu) { m_urlMenu->setObjectName("pop_URL"); }

TTitleActions::~TTitleActions() { delete m_urlMenu; }

void TTitleActions::BuildActionButtons(Tfrm_Main& window, const QStringList& excluded)
{
    std::map<QString, kit::TGxPictureButton*> spare;
    // Old buttons wait in spare. Those still wanted move back to m_buttons, and the rest are
    // deleted at the end.
    spare.swap(m_buttons);

    const TSystemConfig& config = *window.Modules().Config();
    const bool onlyReLogin = window.IsRestricted() || config.SingleMarketFlag;
    IMainWindowService* service = window.Modules().GetMainWindowService();
    const QList<QAction*> actions =
        service && service->GetActionList() ? service->GetActionList()->actions() : QList<QAction*>();

    int x = RightEdge(window);
    // Walks the tags downwards while x moves left, so the highest tag ends up rightmost. With 5
    // actions it covers 10 to -10, and an action tagged 11 would get no button.
    for (int tag = 2 * int(actions.size()); tag >= kLowestActionTag; --tag) {
        // Leaves a gap between the positive tags and the others.
        if (tag == 0) x -= 6;
        for (QAction* action : actions) {
            // A restricted window or single-market setup shows just the re-login action. Otherwise
            // an action with a help keyword is left out.
            if (onlyReLogin) {
                if (!EqualsNoCaseAscii(action->objectName().toStdString(), kReLoginActionName)) continue;
            } else if (!action->property("helpKeyword").toString().isEmpty()) {
                continue;
            }
            // An action without a tag property reads as tag 0.
            if (action->property("tag").toInt() != tag || !action->isVisible() || excluded.contains(action->text()))
                continue;
            if (m_buttons.count(action->text())) continue; // one button per caption
            kit::TGxPictureButton* button = nullptr;
            if (auto reused = spare.find(action->text()); reused != spare.end()) {
                button = reused->second;
                spare.erase(reused);
                // The caption may now belong to another action than the one the button was made for.
                QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
                QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
            } else {
                button = &MakeRightButton(window, action->text());
                button->SetTag(tag);
                QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
                bool hasIndex = false;
                const int imageIndex = action->property("imageIndex").toInt(&hasIndex);
                // hasIndex tells a missing image index from a real 0, so index 0 colours the text
                // and a missing or negative one does not.
                if (hasIndex && imageIndex >= 0) button->SetTextColor(kit::TKitTheme::Instance().Color("UI_COLOR_RED"));
            }
            // From x = 880, a button 60 wide goes to 819 and ends at 879, one pixel short of its
            // neighbour.
            x -= button->width() + 1;
            button->move(x, button->y());
            window.TitleBar().AnchorRight(*button);
            m_buttons[action->text()] = button;
        }
    }

    x = BuildUrlButton(window, x);
    window.TitleBar().AnchorCaption(x - 20);

    for (auto& [caption, button] : spare) delete button;
}

int TTitleActions::BuildUrlButton(Tfrm_Main& window, int x)
{
    if (m_urlButton) return x - m_urlButton->width() - 1;
    if (window.IsRestricted()) return x;
    // Read only while the menu is empty, so the file is tried again on a later build if it gave no
    // entries.
    if (m_urlMenu->actions().isEmpty()) LoadUrlMenu(window);
    if (m_urlMenu->actions().isEmpty()) return x;
    const std::string caption = window.Modules().ConfigHolder().WordReplace().Translate(kUrlButtonCaption);
    m_urlButton = &MakeRightButton(window, QString::fromStdString(caption));
    m_urlButton->setObjectName("bt_URL");
    x -= m_urlButton->width();
    m_urlButton->move(x - 1, m_urlButton->y());
    window.TitleBar().AnchorRight(*m_urlButton);
    // The menu is the connection's context, so the connection ends with it and the lambda cannot
    // use a deleted menu.
    QObject::connect(m_urlButton, &QAbstractButton::clicked, m_urlMenu, [button = m_urlButton, menu = m_urlMenu] {
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    return x - 9;
}

// Each value has the form caption;address, and text after a second semicolon is ignored:
// "Quotes;address;x" gives the caption "Quotes" and the URL "address".
void TTitleActions::LoadUrlMenu(Tfrm_Main& window)
{
    const TIniFile file(window.Modules().ProgramDir() + "UrlList.ini");
    if (!file.Loaded()) return;
    int position = -1;
    for (const auto& [key, value] : file.ReadSection("UrlList")) {
        // Counts skipped entries too, so the object names follow the position in the file: if the
        // second is unusable, the items are WebItem_0 and WebItem_2.
        ++position;
        // A caption without its URL is no entry.
        const size_t separator = value.find(';');
        if (value.empty() || separator == std::string::npos) continue;
        const std::string caption(TrimControls(std::string_view(value).substr(0, separator)));
        // Kept in a named string because the view below points into it.
        std::string rest = value.substr(separator + 1);
        const std::string url(TrimControls(std::string_view(rest).substr(0, rest.find(';'))));
        auto* item = m_urlMenu->addAction(QString::fromStdString(caption));
        item->setObjectName(QString("WebItem_%1").arg(position));
        item->setToolTip(QString::fromStdString(url));
        // A separator needs its semicolon as well: "-;" gets here, a bare "-" was skipped above.
        if (caption == "-") {
            item->setSeparator(true);
            continue;
        }
        QObject::connect(item, &QAction::triggered, item,
                         [url] { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); });
    }
}

// Places the buttons in the order of the captions listed one per line in BtnLayout.ini. Without
// the file nothing moves, and a button it does not list keeps its place.
void ApplyButtonLayout(const std::string& programDir, const std::vector<TModuleButton*>& buttons)
{
    std::string bytes;
    if (!ReadFileBytes(programDir + "BtnLayout.ini", bytes)) return;
    // Converted to UTF-8 first, since toStdString() gives the captions in that encoding.
    std::istringstream lines(Gb18030ToUtf8(bytes));
    int position = 5;
    for (std::string line; std::getline(lines, line);) {
        const std::string wanted(TrimControls(line));
        if (wanted.empty()) continue;
        for (TModuleButton* button : buttons) {
            // Hidden buttons take up no room in the row.
            if (button->isHidden()) continue;
            if (!EqualsNoCaseAscii(std::string(TrimControls(button->Caption().toStdString())), wanted)) continue;
            button->move(position, button->y());
            // Two buttons 80 wide land at 5 and 87. The loop goes on after a match, so buttons
            // sharing a caption are placed side by side.
            position += button->width() + 2;
        }
    }
}

} // namespace tradeshell
