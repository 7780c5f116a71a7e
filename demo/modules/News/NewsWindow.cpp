/*
 * Shows a news item in a dialog that is created on demand and destroyed when closed.
 * ShowNewsWindow finds it through a global QPointer: an open dialog is refilled and raised, and
 * after a close the pointer is null, so the next item gets a new one.
 */
#include "NewsWindow.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace demonews {

namespace {

// The explicit length keeps a null byte inside the text from cutting it short.
QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

class TfrmNews final : public QDialog {
public:
    TfrmNews() : m_caption(new QLabel(this)), m_stamp(new QLabel(this)), m_text(new QTextBrowser(this))
    {
        setObjectName("frmNews");
        setWindowTitle(QString::fromUtf8("资讯"));
        // The dialog has no parent to delete it, so closing must.
        setAttribute(Qt::WA_DeleteOnClose);
        m_caption->setObjectName("lb_Caption");
        m_caption->setWordWrap(true);
        QFont bold = m_caption->font();
        bold.setBold(true);
        m_caption->setFont(bold);
        m_stamp->setObjectName("lb_Stamp");
        m_text->setObjectName("ed_Text");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_caption);
        layout->addWidget(m_stamp);
        layout->addWidget(m_text);
        resize(480, 360);
    }

    void Show(const TNews& news)
    {
        m_caption->setText(Text(news.Caption));
        m_stamp->setText(Text(StampText(news.Date, news.Time)));
        m_text->setPlainText(Text(news.Text)); // the server's text, never read as markup
        show();
        raise();
        activateWindow();
    }

private:
    QLabel* m_caption;
    QLabel* m_stamp;
    QTextBrowser* m_text;
};

QPointer<TfrmNews> g_window;

} // namespace

void ShowNewsWindow(const TNews& news)
{
    // The cast also gives null for an application object without widget support, where
    // constructing the dialog would abort the process.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (!g_window) g_window = new TfrmNews;
    g_window->Show(news);
}

} // namespace demonews
