/*
 * Keeps an embedded page form exactly as large as its sheet: Embed sets the size once and each
 * later resize of the sheet repeats it.
 */
#include "shell/FrameGroup.h"

namespace tradeshell {

TPageSheet::TPageSheet(QWidget* parent, int tag) : QWidget(parent), m_tag(tag)
{
    setObjectName(QString("ts_Module%1").arg(tag));
}

void TPageSheet::Embed(QWidget& form)
{
    m_form = &form;
    form.setParent(this, Qt::Widget);
    form.show();
    form.setGeometry(0, 0, width(), height());
}

void TPageSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_form) m_form->setGeometry(0, 0, width(), height());
}

} // namespace tradeshell
