// TMessageIndicator: the new-message indicator in pnlMessage. 0x800 sets Animator going (it keeps
// going); a click on it opens pop_Message, whose items open the active module's log windows: "系统
// 日志" (N2) the form class ActiveModuleName + "Message", "询价记录" (N3) ActiveModuleName +
// "ASKPrice", from the module service's form-class registry, each shown modally at 1024 x 600. A
// child of the main window (object name "MessageIndicator"), made by TMainStatusBar. GUI thread.
#pragma once

#include <QObject>

#include <string>

class QAction;
class QMenu;
class QWidget;

namespace tradeshell {

namespace kit {
class TGxAnimator;
class TGxPanel;
} // namespace kit

class Tfrm_Main;

class TMessageIndicator final : public QObject {
    Q_OBJECT

public:
    static constexpr int kPanelWidth = 30; // pnlMessage's design width

    TMessageIndicator(Tfrm_Main& window, QWidget& statusBar);

    kit::TGxPanel* pnlMessage = nullptr;
    kit::TGxAnimator* Animator = nullptr;
    QMenu* pop_Message = nullptr;
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;

    // 0x800 outside embedded mode.
    void StartNewMessage();
    void AnimatorClick();
    // Before pop_Message shows: which items it offers.
    void pop_MessagePopup();
    void N2Click();
    void N3Click();

private:
    std::string FormClassName(const char* suffix) const;
    void OpenLogForm(const QAction& item, const char* suffix);

    Tfrm_Main& m_window;
};

} // namespace tradeshell
