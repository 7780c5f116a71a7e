/*
 * Builds the text for a server entry and shows it in a pop-up above the lamp. Show takes the text
 * once, from DescribeEntry at the current tick, so an open pop-up does not follow later changes of
 * the link. g_open remembers the open one, so that the next Show can close it.
 */
#include "shell/LinkDetails.h"

#include "net/LinkField.h"
#include "startup/TickClock.h"

#include <tradeshell/records.h>

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>

namespace tradeshell {

namespace {

// Becomes null by itself when the pop-up is deleted on close, so Show never closes a dead one.
QPointer<TLinkDetails> g_open;

std::string TextOf(const char* text) { return text ? text : ""; }

// A tick of 0 was never set: no packet went that way yet.
std::string Ago(uint32_t tick, uint32_t now)
{
    if (tick == 0) return "无";
    // Units are cut, not rounded: 1500 ms gives 1 second, 119999 ms gives 119 seconds and 120000
    // ms gives 2 minutes.
    const uint32_t ms = TicksBetween(tick, now);
    if (ms < 1000) return std::to_string(ms) + " 毫秒前";
    if (ms < 120000) return std::to_string(ms / 1000) + " 秒前";
    return std::to_string(ms / 60000) + " 分钟前";
}

} // namespace

std::string TLinkDetails::DescribeEntry(const TServerItem& entry, uint32_t now)
{
    std::string text = TextOf(entry.Name);
    if (text.empty()) text = TextOf(entry.ShortName);
    text += "\n";
    const int32_t link = ReadLinkField(entry.LastConnectedLink);
    const bool connected = ReadLinkField(entry.Connected);
    // The index must lie within Hosts before it is used; otherwise only the connected state is
    // shown, without an address.
    if (connected && entry.Hosts && link >= 0 && link < entry.HostCount) {
        const THostItem& host = entry.Hosts[link];
        text += "已连接: " + TextOf(host.IP) + ":" + std::to_string(host.Port);
        if (!TextOf(host.WAY).empty()) text += " (" + TextOf(host.WAY) + ")";
    } else {
        text += connected ? "已连接" : "未连接";
    }
    text += "\n最后收到: " + Ago(ReadLinkField(entry.LastRecvTick), now);
    text += "\n最后发送: " + Ago(ReadLinkField(entry.LastSendTick), now);
    return text;
}

TLinkDetails* TLinkDetails::Show(QWidget& lamp, const TServerItem& entry)
{
    if (g_open) g_open->close();
    auto* details = new TLinkDetails(lamp, QString::fromStdString(DescribeEntry(entry, GetTickCount())));
    // Sized before the move, since the position above the lamp depends on the height.
    details->adjustSize();
    const QPoint corner = lamp.mapToGlobal(QPoint(0, 0));
    details->move(corner.x(), corner.y() - details->height() - 2);
    details->show();
    g_open = details;
    return details;
}

TLinkDetails::TLinkDetails(QWidget& lamp, const QString& text) : QFrame(&lamp, Qt::Popup)
{
    setObjectName("pop_LinkDetails");
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    auto* label = new QLabel(text, this);
    label->setObjectName("lb_LinkDetails");
    layout->addWidget(label);
}

QString TLinkDetails::Text() const { return findChild<QLabel*>("lb_LinkDetails")->text(); }

} // namespace tradeshell
