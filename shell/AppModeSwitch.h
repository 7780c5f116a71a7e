// The order-mode switch pl_AppMode in the status bar's row: its caption names the mode a click
// switches to, and a confirmed click restarts the program in that mode, handing the trader's
// password to the new copy over a pipe (startup/SecretHandOff.h). It shows until the first page
// opens. GUI thread.
#pragma once

#include <QObject>

class QWidget;

namespace tradeshell {

class Tfrm_Main;

namespace kit {
class TGxPanel;
}

inline constexpr const char* kSingleOrderCaption = "单独下单";
inline constexpr const char* kNormalOrderCaption = "正常下单";

class TAppModeSwitch final : public QObject {
public:
    // Finds pl_AppMode in pl_StatusBar, or makes it there, and gives it its caption and hint.
    void SetUp(Tfrm_Main& window);
    void Hide();
    // pl_AppModeClick.
    void Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tfrm_Main* m_window = nullptr;
    kit::TGxPanel* m_panel = nullptr;
    QWidget* m_statusBar = nullptr; // set when the panel was made here
};

} // namespace tradeshell
