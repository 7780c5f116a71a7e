// A white sheet that lays controls out in a grid, each with a small caption under it, so that one
// picture shows a control in several settings.
#pragma once

#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace tradeshell::gallery {

class TSheet final : public QWidget {
public:
    TSheet();

    // The sheet takes the control; an empty caption leaves the cell without one.
    void Add(QWidget* control, const QString& caption, int row, int column);
    // A line above the grid.
    void SetTitle(const QString& title);

private:
    QGridLayout* m_grid;
    QLabel* m_title;
};

} // namespace tradeshell::gallery
