// The right-hand side of the title bar: a button for each action of the framework's action list
// without a help keyword, ordered by tag, and the link button "银行通道" with its menu pop_URL from
// UrlList.ini. The action buttons are rebuilt after every page switch; buttons whose captions
// survive are kept. The title bar keeps them at their distance to its right edge, and img_Caption,
// between the module buttons and these, widens with the title. GUI thread.
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

class QMenu;

namespace tradeshell {

class Tfrm_Main;
class TModuleButton;

namespace kit {
class TGxPictureButton;
}

inline constexpr const char* kUrlButtonCaption = "银行通道";
inline constexpr const char* kReLoginActionName = "ReLogin";

class TTitleActions final {
public:
    TTitleActions();
    ~TTitleActions();
    TTitleActions(const TTitleActions&) = delete;
    TTitleActions& operator=(const TTitleActions&) = delete;

    void BuildActionButtons(Tfrm_Main& window, const QStringList& excluded);
    // The left of what the buttons take, from x leftwards.
    int BuildUrlButton(Tfrm_Main& window, int x);
    // [UrlList] of UrlList.ini in the program folder, once.
    void LoadUrlMenu(Tfrm_Main& window);

    QMenu* UrlMenu() const { return m_urlMenu; }

private:
    std::map<QString, kit::TGxPictureButton*> m_buttons; // caption -> button
    kit::TGxPictureButton* m_urlButton = nullptr;
    QMenu* m_urlMenu; // pop_URL, owned here
};

// BtnLayout.ini in programDir: the visible module buttons named there (letter case ignored) from
// left 5 on, in its order, 2 pixels apart; the others keep their places.
void ApplyButtonLayout(const std::string& programDir, const std::vector<TModuleButton*>& buttons);

} // namespace tradeshell
