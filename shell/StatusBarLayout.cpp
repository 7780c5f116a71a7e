/*
 * Keeps the panels in one list in row order. Each setGeometry runs two passes over it: Fit gives
 * every entry a width, then Place turns the widths into rectangles. Fit starts from the design
 * widths each time, so a row that grows again recovers without any memory of earlier cuts. The
 * setters store their values and invalidate the layout. The shrink and drop orders hold widgets
 * that are looked up at each pass, and one that is not in the list is skipped.
 */
#include "shell/StatusBarLayout.h"

#include <QWidget>

#include <algorithm>

namespace tradeshell {

TStatusBarLayout::TStatusBarLayout(QWidget* parent) : QLayout(parent) {}

TStatusBarLayout::~TStatusBarLayout()
{
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void TStatusBarLayout::AddPanel(QWidget* panel, TSide side, int designWidth, int floorWidth, QWidget* lead,
                                int leadWidth)
{
    // The widths are this layout's to give: a fixed width set elsewhere would overrule them.
    for (QWidget* widget : {lead, panel}) {
        if (!widget) continue;
        widget->setMinimumWidth(0);
        widget->setMaximumWidth(QWIDGETSIZE_MAX);
        addChildWidget(widget);
    }
    if (lead) m_panels.push_back({new QWidgetItem(lead), nullptr, side, leadWidth, leadWidth});
    m_panels.push_back({new QWidgetItem(panel), nullptr, side, designWidth, floorWidth});
    // Linked last, because the panel's item must exist first. The lead stands directly before its
    // panel, and Fit relies on that when it reads entry i + 1.
    if (lead) m_panels[m_panels.size() - 2].ledPanel = m_panels.back().item;
    invalidate();
}

TStatusBarLayout::TPanel* TStatusBarLayout::Find(const QWidget* panel)
{
    // Leads are passed over, so widths and orders can address panels only.
    for (TPanel& entry : m_panels)
        if (entry.item->widget() == panel && !entry.ledPanel) return &entry;
    return nullptr;
}

void TStatusBarLayout::SetDesignWidth(QWidget* panel, int designWidth)
{
    if (TPanel* entry = Find(panel)) entry->designWidth = designWidth;
    invalidate();
}

void TStatusBarLayout::SetFloorWidth(QWidget* panel, int floorWidth)
{
    if (TPanel* entry = Find(panel)) entry->floorWidth = floorWidth;
    invalidate();
}

void TStatusBarLayout::SetShrinkOrder(std::vector<QWidget*> panels)
{
    m_shrinkOrder = std::move(panels);
    invalidate();
}

void TStatusBarLayout::SetDropOrder(std::vector<QWidget*> panels)
{
    m_dropOrder = std::move(panels);
    invalidate();
}

void TStatusBarLayout::addItem(QLayoutItem* item)
{
    m_panels.push_back({item, nullptr, TSide::Left, item->sizeHint().width(), item->sizeHint().width()});
    invalidate();
}

int TStatusBarLayout::count() const { return int(m_panels.size()); }

QLayoutItem* TStatusBarLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_panels[size_t(index)].item : nullptr;
}

QLayoutItem* TStatusBarLayout::takeAt(int index)
{
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = m_panels[size_t(index)].item;
    m_panels.erase(m_panels.begin() + index);
    // A lead left behind becomes an ordinary entry; with the link kept, Fit would tie it to
    // whatever panel comes next.
    for (TPanel& entry : m_panels)
        if (entry.ledPanel == item) entry.ledPanel = nullptr;
    invalidate();
    return item;
}

int TStatusBarLayout::DesignTotal() const
{
    int total = 0, shown = 0;
    for (const TPanel& entry : m_panels) {
        if (entry.item->isEmpty()) continue;
        total += entry.designWidth;
        ++shown;
    }
    return total + std::max(0, shown - 1) * spacing();
}

QSize TStatusBarLayout::sizeHint() const
{
    int height = 0;
    for (const TPanel& entry : m_panels)
        if (!entry.item->isEmpty()) height = std::max(height, entry.item->sizeHint().height());
    return QSize(DesignTotal(), height);
}

// Any width will do: the panels give way instead.
QSize TStatusBarLayout::minimumSize() const { return QSize(0, 0); }

int TStatusBarLayout::Used() const
{
    // An entry of width 0 costs no gap either, so dropping a panel frees its width plus one
    // spacing.
    int total = 0, shown = 0;
    for (const TPanel& entry : m_panels) {
        if (entry.item->isEmpty() || entry.width <= 0) continue;
        total += entry.width;
        ++shown;
    }
    return total + std::max(0, shown - 1) * spacing();
}

// Example with spacing 2 and 300 available: A (design 200, floor 80, in the shrink order), B (150,
// in the drop order) and C (100) need 454. A is cut to 80, which leaves 34 too many; B is dropped,
// which leaves 118 spare; A grows back to 198 and the row is exactly full.
void TStatusBarLayout::Fit(int available)
{
    auto sync = [this] {
        // A lead shows exactly while its panel does.
        for (size_t i = 0; i + 1 < m_panels.size(); ++i)
            if (m_panels[i].ledPanel)
                m_panels[i].width = m_panels[i + 1].width > 0 ? m_panels[i].designWidth : 0;
    };
    for (TPanel& entry : m_panels) entry.width = entry.side == TSide::Fill ? 0 : entry.designWidth;
    auto excess = [&] {
        sync();
        return Used() - available;
    };

    for (QWidget* panel : m_shrinkOrder) {
        TPanel* entry = Find(panel);
        const int over = excess();
        if (over <= 0) break;
        if (entry && !entry->item->isEmpty()) entry->width = std::max(entry->floorWidth, entry->width - over);
    }
    std::vector<TPanel*> dropped;
    for (QWidget* panel : m_dropOrder) {
        TPanel* entry = Find(panel);
        if (excess() <= 0) break;
        if (entry && !entry->item->isEmpty() && entry->width > 0) {
            entry->width = 0;
            dropped.push_back(entry);
        }
    }
    // A drop may free more than was needed: the panels cut last get it back first.
    for (auto it = m_shrinkOrder.rbegin(); it != m_shrinkOrder.rend(); ++it) {
        TPanel* entry = Find(*it);
        if (!entry || entry->item->isEmpty() || std::find(dropped.begin(), dropped.end(), entry) != dropped.end())
            continue;
        const int spare = -excess();
        if (spare <= 0) break;
        const int before = entry->width;
        entry->width = std::min(entry->designWidth, before + spare);
        // A panel cut to 0 brings back its gap and its lead when it grows, which the spare width
        // did not count. With 10 spare, spacing 2 and a lead of 24, the row is 28 over, the width
        // becomes -18, and the panel returns to 0.
        const int over = excess();
        if (over > 0) entry->width -= over;
        if (entry->width <= before) entry->width = before;
    }

    for (TPanel& entry : m_panels) {
        if (entry.side != TSide::Fill || entry.item->isEmpty()) continue;
        // The trial width of 1 makes Used count the filler's own gap. If the others take 200 of
        // 300 with spacing 2, the excess is -97 and the filler gets 98. Only the first filler that
        // is not hidden gets any width.
        entry.width = 1;
        entry.width = std::max(0, 1 - excess());
        break;
    }
    sync();
}

void TStatusBarLayout::PlaceItem(QLayoutItem* item, int x, int width, const QRect& rect)
{
    const int height = std::min(rect.height(), item->maximumSize().height());
    item->setGeometry(QRect(x, rect.y() + (rect.height() - height) / 2, std::max(0, width), height));
}

void TStatusBarLayout::Place(const QRect& rect)
{
    int left = rect.x();
    for (const TPanel& entry : m_panels) {
        if (entry.side != TSide::Left || entry.item->isEmpty()) continue;
        // A panel of width 0 is still placed, so that it does not keep its old rectangle, but it
        // does not move the edge.
        PlaceItem(entry.item, left, entry.width, rect);
        if (entry.width > 0) left += entry.width + spacing();
    }
    int right = rect.x() + rect.width();
    // Walked backwards: the last right panel touches the right edge, and a lead, listed before its
    // panel, lands on its left.
    for (auto it = m_panels.rbegin(); it != m_panels.rend(); ++it) {
        if (it->side != TSide::Right || it->item->isEmpty()) continue;
        PlaceItem(it->item, right - it->width, it->width, rect);
        if (it->width > 0) right -= it->width + spacing();
    }
    for (const TPanel& entry : m_panels)
        if (entry.side == TSide::Fill && !entry.item->isEmpty()) PlaceItem(entry.item, left, entry.width, rect);
}

void TStatusBarLayout::setGeometry(const QRect& rect)
{
    // Comes first, because contentsRect is worked out from the rectangle stored here.
    QLayout::setGeometry(rect);
    const QRect inner = contentsRect();
    Fit(inner.width());
    Place(inner);
}

} // namespace tradeshell
