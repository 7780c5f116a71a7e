/*
 * Lays out controls on a white widget: an optional title on top and a grid of cells below, each
 * cell a small column with the control and its caption. The constructor nests the grid in the
 * outer layout, and that ties the controls added later to the sheet as their parent.
 */
#include "Sheet.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace tradeshell::gallery {

namespace {

QFont CaptionFont()
{
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(11);
    return font;
}

} // namespace

TSheet::TSheet() : m_grid(new QGridLayout), m_title(new QLabel(this))
{
    // Even if the sheet is shown, Qt keeps it off the screen.
    setAttribute(Qt::WA_DontShowOnScreen);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, Qt::white);
    colors.setColor(QPalette::WindowText, QColor(40, 40, 40));
    setPalette(colors);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 10, 12, 10);
    outer->setSpacing(8);
    m_title->setFont(CaptionFont());
    // A hidden label takes no room in the layout, so an untitled sheet has no gap on top.
    m_title->hide();
    outer->addWidget(m_title);
    m_grid->setHorizontalSpacing(14);
    m_grid->setVerticalSpacing(10);
    outer->addLayout(m_grid);
}

void TSheet::Add(QWidget* control, const QString& caption, int row, int column)
{
    auto* cell = new QVBoxLayout;
    cell->setSpacing(4);
    cell->addWidget(control, 0, Qt::AlignHCenter);
    if (!caption.isEmpty()) {
        auto* label = new QLabel(caption);
        label->setFont(CaptionFont());
        QPalette grey = label->palette();
        grey.setColor(QPalette::WindowText, QColor(100, 100, 100));
        label->setPalette(grey);
        cell->addWidget(label, 0, Qt::AlignHCenter);
    }
    m_grid->addLayout(cell, row, column);
}

void TSheet::SetTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

} // namespace tradeshell::gallery
