// TStatusBarLayout: lays the status bar's panels out in one row at any width. Every panel has a
// design width and keeps it while there is room: the left panels are packed from the left edge,
// the right panels from the right edge, and the filler (the news ticker) takes what lies between.
// When the row is too narrow the panels give way in a fixed order, so that none ever overlaps
// another: first the filler, then the panels of the shrink order, each cut down to its floor width,
// then the panels of the drop order, each taken out whole (width 0). Width freed by a drop beyond
// what was needed goes back to the panels cut last. A panel may have a lead widget (an icon on its
// left) that shows exactly while the panel has some width. Hidden panels take no room. GUI thread.
#pragma once

#include <QLayout>

#include <vector>

namespace tradeshell {

class TStatusBarLayout final : public QLayout {
public:
    enum class TSide { Left, Fill, Right };

    explicit TStatusBarLayout(QWidget* parent);
    ~TStatusBarLayout() override;

    // In the row's order from left to right within each side. floor: the width below which the
    // panel is not cut (it may still be dropped); lead: a widget leadWidth wide placed right before it.
    void AddPanel(QWidget* panel, TSide side, int designWidth, int floorWidth = 0, QWidget* lead = nullptr,
                  int leadWidth = 0);
    void SetDesignWidth(QWidget* panel, int designWidth);
    void SetFloorWidth(QWidget* panel, int floorWidth);
    void SetShrinkOrder(std::vector<QWidget*> panels);
    void SetDropOrder(std::vector<QWidget*> panels);

    // QLayout: items added other than by AddPanel keep their size hint's width on the left side.
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct TPanel {
        QLayoutItem* item;
        QLayoutItem* ledPanel; // set for a lead widget: the panel it goes with
        TSide side;
        int designWidth;
        int floorWidth;
        int width = 0; // the width of the last layout pass
    };

    TPanel* Find(const QWidget* panel);
    int DesignTotal() const;
    // The room the shown panels take at their current widths, spacing included.
    int Used() const;
    void Fit(int available);
    void Place(const QRect& rect);
    void PlaceItem(QLayoutItem* item, int x, int width, const QRect& rect);

    std::vector<TPanel> m_panels;
    std::vector<QWidget*> m_shrinkOrder;
    std::vector<QWidget*> m_dropOrder;
};

} // namespace tradeshell
