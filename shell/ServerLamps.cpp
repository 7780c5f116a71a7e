/*
 * Shows the state and traffic of server links as a row of lamps. BuildServerIndicators lays out
 * the lamps and records each with its network entry in m_lamps, the list the other methods work
 * from. Lamps change in two ways: ShowLinkActivity reacts to one link's event at once, and the
 * timer it starts works out every lamp afresh from the entries' tick stamps. Until the lamps are
 * built, and after Release, events are turned away.
 */
#include "shell/ServerLamps.h"

#include "kit/LinkState.h"
#include "kit/Panels.h"
#include "modules/ModuleService.h"
#include "net/LinkField.h"
#include "net/NetworkService.h"
#include "shell/LinkDetails.h"
#include "shell/MainWindow.h"
#include "shell/StatusBarSupport.h"
#include "startup/TickClock.h"

#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

namespace tradeshell {

namespace {

// Twice the timer's interval. A lamp goes dark at the first tick that finds its last traffic 200
// ms old or older, normally within 300 ms.
constexpr uint32_t kLightMilliseconds = 200;

bool Recent(uint32_t tick, uint32_t now) { return TicksBetween(tick, now) < kLightMilliseconds; }

} // namespace

TServerLamps::TServerLamps(Tfrm_Main& window, QWidget& statusBar) : QObject(&window), m_window(window)
{
    setObjectName("ServerLamps");
    pl_ServerState = new kit::TGxPanel(&statusBar);
    pl_ServerState->setObjectName("pl_ServerState");
    pl_ServerState->SetBevelOuter(kit::TPanelBevel::bvNone);
    const TSystemConfig* config = window.Modules().Config();
    m_designWidth = config && config->SingleModeFlag ? 50 : 98;

    m_tm_UpdateTCPTray.setObjectName("tm_UpdateTCPTray");
    m_tm_UpdateTCPTray.setParent(this);
    m_tm_UpdateTCPTray.setInterval(100);
    connect(&m_tm_UpdateTCPTray, &QTimer::timeout, this, &TServerLamps::tm_UpdateTCPTrayTimer);
}

void TServerLamps::BuildServerIndicators(TNetworkService* network)
{
    int x = 2;
    const int count = network ? network->ServerCount() : 0;
    for (int i = 0; i < count; ++i) {
        TServerItem* entry = network->ServerItem(i);
        if (!entry || !entry->Main || !entry->ShowTray) continue;
        auto* label = new QLabel(QString::fromUtf8(entry->ShortName ? entry->ShortName : ""), pl_ServerState);
        label->setObjectName("lb_Server" + QString::number(entry->Id));
        label->adjustSize();
        label->move(x + 2, 0);
        auto* lamp = new kit::TRbLinkState(pl_ServerState);
        lamp->setObjectName("ls_Server" + QString::number(entry->Id));
        lamp->resize(lamp->sizeHint());
        lamp->move(x + label->width() + 2, 0);
        lamp->SetLinked(ReadLinkField(entry->Connected));
        lamp->setCursor(Qt::PointingHandCursor);
        lamp->installEventFilter(this);
        m_lamps.push_back({entry, label, lamp});
        // For a label 40 wide and a lamp 16 wide at x 2, the label starts at 4, the lamp covers 44
        // up to 60, and x becomes 64.
        x += label->width() + lamp->width() + 6;
    }
    // x is 4 pixels past the last lamp: the same margin as before the first label.
    m_designWidth = std::max(m_designWidth, x);
    pl_ServerState->installEventFilter(this);
    CentreLamps();
    m_lampsReady = true;
}

void TServerLamps::CentreLamps()
{
    const int height = pl_ServerState->height();
    for (const TLamp& item : m_lamps) {
        // In a panel 24 high, a label 13 high goes to 5 + 1 = 6 and a lamp 16 high to 4.
        item.label->move(item.label->x(), (height - item.label->height()) / 2 + 1);
        item.lamp->move(item.lamp->x(), (height - item.lamp->height()) / 2);
    }
}

bool TServerLamps::ShowLinkActivity(intptr_t serverId, intptr_t event)
{
    if (!m_lampsReady) return false;
    bool clearStatus = false;
    const uint32_t now = GetTickCount();
    for (const TLamp& item : m_lamps) {
        if (item.entry->Id != serverId) continue;
        switch (event) {
        case 0:
            clearStatus = ReadLinkField(item.entry->Connected);
            item.lamp->SetLinked(clearStatus);
            break;
        case 1:
            item.lamp->SetLinked(true);
            // The event itself stands for the sending, so just the other direction's stamp is
            // looked at: a receipt less than 200 ms ago lights both sides. Case 2 mirrors this.
            item.lamp->SetLsLight(Recent(ReadLinkField(item.entry->LastRecvTick), now) ? kit::TLsLight::llLocalRemote
                                                                                         : kit::TLsLight::llLocal);
            break;
        case 2:
            item.lamp->SetLinked(true);
            item.lamp->SetLsLight(Recent(ReadLinkField(item.entry->LastSendTick), now) ? kit::TLsLight::llLocalRemote
                                                                                         : kit::TLsLight::llRemote);
            break;
        default: break;
        }
        break;
    }
    // This is reached even when no lamp matches. A plain start() would begin a running interval
    // anew, and events closer than 100 ms apart could hold the tick off.
    StartIfStopped(m_tm_UpdateTCPTray);
    return clearStatus;
}

void TServerLamps::tm_UpdateTCPTrayTimer()
{
    const uint32_t now = GetTickCount();
    for (const TLamp& item : m_lamps) {
        const bool sent = Recent(ReadLinkField(item.entry->LastSendTick), now);
        const bool received = Recent(ReadLinkField(item.entry->LastRecvTick), now);
        const kit::TLsLight light = sent && received ? kit::TLsLight::llLocalRemote
                                    : sent           ? kit::TLsLight::llLocal
                                    : received       ? kit::TLsLight::llRemote
                                                     : kit::TLsLight::llNone;
        item.lamp->SetLsLight(light);
        // Recent traffic counts as linked even when Connected reads false: data received 150 ms
        // ago keeps the lamp linked until a later tick finds it too old.
        item.lamp->SetLinked(light != kit::TLsLight::llNone || ReadLinkField(item.entry->Connected));
    }
}

void TServerLamps::ShowDetails(kit::TRbLinkState& lamp)
{
    for (const TLamp& item : m_lamps)
        if (item.lamp == &lamp) TLinkDetails::Show(lamp, *item.entry);
}

void TServerLamps::Release()
{
    // The labels and lamps stay as children of the panel; without the list, a timer tick or a
    // click on a lamp finds no entry to read.
    m_lamps.clear();
    m_lampsReady = false;
}

bool TServerLamps::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pl_ServerState && event->type() == QEvent::Resize) CentreLamps();
    // The cast gives null for the panel, so a release on its bare area shows nothing. The base
    // class returns false, and the event still reaches its widget.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        if (auto* lamp = qobject_cast<kit::TRbLinkState*>(watched)) ShowDetails(*lamp);
    return QObject::eventFilter(watched, event);
}

} // namespace tradeshell
