// TServerLamps: one link-state lamp per server link on pl_ServerState, for the network service's
// entries that are Main and ShowTray, in the order of Network.xml. The links' 0x500 events light a
// lamp at once; tm_UpdateTCPTray (100 ms, from the first event on) puts each lamp's lights out once
// 200 ms pass without traffic. Clicking a lamp shows the link's details (TLinkDetails). A child of
// the main window (object name "ServerLamps"), made by TMainStatusBar. GUI thread; the entries'
// flags and ticks are written by the link threads and read here without a lock (single words: a
// stale read only delays a change by one tick).
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <vector>

class QLabel;

namespace tradeshell {

struct TServerItem;

namespace kit {
class TGxPanel;
class TRbLinkState;
} // namespace kit

class TNetworkService;
class Tfrm_Main;

class TServerLamps final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool LampsReady READ LampsReady)
    Q_PROPERTY(int LampCount READ LampCount)

public:
    TServerLamps(Tfrm_Main& window, QWidget& statusBar);

    kit::TGxPanel* pl_ServerState = nullptr;

    // pl_ServerState's design width: 98 (50 in single mode), more when its lamps need it to show whole.
    int DesignWidth() const { return m_designWidth; }
    bool LampsReady() const { return m_lampsReady; }
    int LampCount() const { return int(m_lamps.size()); }

    // At creation: a label and a lamp per shown entry (the lamp's object name is "ls_Server" + Id).
    void BuildServerIndicators(TNetworkService* network);
    // 0x500: lParam 0 state changed, 1 sent, 2 received. True when a connected link asks to clear
    // the status line.
    bool ShowLinkActivity(intptr_t serverId, intptr_t event);
    void tm_UpdateTCPTrayTimer();
    // The pop-up of the lamp's entry.
    void ShowDetails(kit::TRbLinkState& lamp);
    // Closing: the lamp list goes.
    void Release();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CentreLamps();

    struct TLamp {
        TServerItem* entry;
        QLabel* label;
        kit::TRbLinkState* lamp;
    };

    Tfrm_Main& m_window;
    std::vector<TLamp> m_lamps;
    int m_designWidth = 0;
    bool m_lampsReady = false;
    QTimer m_tm_UpdateTCPTray;
};

} // namespace tradeshell
