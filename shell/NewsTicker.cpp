/*
 * Feeds a scrolling marquee in the status bar with news captions from a module. InitNews finds the
 * module, makes an empty list and arms the timer; the timer then hands over to ShowNextNews, which
 * the marquee's end-of-pass signal calls from there on. m_newsIndex walks the list, and running
 * past its end makes ShowNextNews refill it. m_currentNewsItem holds the item last taken, which a
 * click passes on and Restart consults. Release drops the list, which turns later calls of
 * ShowNextNews into no-ops.
 */
#include "shell/NewsTicker.h"

#include "kit/Marquee.h"
#include "kit/Panels.h"
#include "modules/ModuleService.h"
#include "modules/calls/ModuleCall.h"
#include "shell/MainWindow.h"
#include "startup/DebugSink.h"
#include "text/Ascii.h"

#include <tradeshell/helpers.h>
#include <tradeshell/module.h>

#include <QBoxLayout>

namespace tradeshell {

namespace {

void TraceFailure(const char* what, const TModuleFailure& failure)
{
    if (DebugSinkEnabled()) DebugOutput(std::string("SYS News ticker: ") + what + " failed: " + failure.Text());
}

// The first module of the list that offers IModuleNews, under the module lock. A module whose
// interface query fails is passed over, as if it offered none.
IModuleNews* FindNewsModule(TModuleService& modules)
{
    // The loop has no early return, so the unlock below pairs with this lock.
    TModuleList& list = modules.LockModules();
    IModuleNews* news = nullptr;
    for (int i = 0; i < list.Count() && !news; ++i)
        ModuleCall([&] { news = QueryAs<IModuleNews>(list.Get(i)); },
                   [](TModuleFailure&& failure) { TraceFailure("QueryInterface", failure); });
    modules.UnlockModules();
    return news;
}

} // namespace

TNewsTicker::TNewsTicker(Tfrm_Main& window, QWidget& statusBar, const TActivePageSource& activePage)
    : QObject(&window), m_window(window), m_activePage(activePage)
{
    setObjectName("NewsTicker");
    pnlNews = new kit::TGxPanel(&statusBar);
    pnlNews->setObjectName("pnlNews");
    pnlNews->SetBevelOuter(kit::TPanelBevel::bvNone);
    auto* row = new QHBoxLayout(pnlNews);
    row->setContentsMargins(0, 0, 0, 0);
    ms_News = new kit::TGxMarquee(pnlNews);
    ms_News->setObjectName("ms_News");
    ms_News->SetScrollDelay(30);
    ms_News->SetBlinkColor(0x0000FF);
    ms_News->SetBlinkOnTime(100);
    ms_News->SetBlinkOffTime(1000);
    ms_News->setCursor(Qt::PointingHandCursor);
    row->addWidget(ms_News);
    ms_News->SetActive(true);
    connect(ms_News, &kit::TGxMarquee::Clicked, this, &TNewsTicker::ms_NewsClick);

    m_tm_News.setObjectName("tm_News");
    m_tm_News.setParent(this);
    m_tm_News.setInterval(1000);
    connect(&m_tm_News, &QTimer::timeout, this, &TNewsTicker::tm_NewsTimer);
}

void TNewsTicker::InitNews()
{
    m_newsModule = FindNewsModule(m_window.Modules());
    // If InitNews runs again, the unique connection keeps one end of pass from advancing the index
    // twice.
    connect(ms_News, &kit::TGxMarquee::PassFinished, this, &TNewsTicker::ShowNextNews, Qt::UniqueConnection);
    m_newsList = std::make_unique<TStringListObject>();
    m_newsIndex = 0;
    if (!m_window.IsRestricted()) StartIfStopped(m_tm_News);
}

void TNewsTicker::tm_NewsTimer()
{
    if (!m_newsModule || !m_newsList) return;
    m_tm_News.stop();
    ShowNextNews();
}

void TNewsTicker::ShowNextNews()
{
    if (!m_newsList) return;
    std::string caption, pageText;
    // With 3 items, calls take indexes 0, 1 and 2; the next finds 3 and refills. Page text, if
    // there is some, then fills one pass with the index left at 0; otherwise item 0 of the new
    // list is taken in this same call.
    if (m_newsList->Count() == 0 || m_newsIndex >= m_newsList->Count()) {
        if (m_newsModule)
            ModuleCall([&] { m_newsModule->FillNews(m_newsList.get()); },
                       [](TModuleFailure&& failure) { TraceFailure("FillNews", failure); });
        m_newsIndex = 0;
        pageText = ActiveFrameText(m_activePage, TFrameText::News);
        // An empty item tells Restart that no module item is on show.
        if (!pageText.empty()) m_currentNewsItem.clear();
    }
    if (pageText.empty()) {
        if (m_newsList->Count() > 0 && m_newsIndex < m_newsList->Count()) {
            m_currentNewsItem = m_newsList->Items()[size_t(m_newsIndex)];
            if (m_newsModule) {
                TStringSink sink;
                if (ModuleCall([&] { m_newsModule->GetNewsCaption(m_currentNewsItem.c_str(), &sink); },
                               [](TModuleFailure&& failure) { TraceFailure("GetNewsCaption", failure); }))
                    caption = std::string(TrimControls(sink.text));
            }
        }
        ++m_newsIndex;
    }

    // With the flag off, captions are still fetched and the index still moves on, but they do not
    // reach the marquee. An empty caption, as after a failed call, leaves the old text in place
    // unless there is page text.
    const bool scrollNews = m_window.Modules().ConfigHolder().ConfigFile().ReadBool("System", "NewsScrollFlag", true);
    if (!caption.empty() && scrollNews) {
        ms_News->SetBlinking(true);
        ms_News->SetCaption(QString::fromStdString(caption));
    } else if (!pageText.empty()) {
        ms_News->SetBlinking(false);
        const QString hint = m_window.DefaultHint();
        ms_News->SetCaption(hint.trimmed().isEmpty() ? QString::fromStdString(pageText) : hint);
    }
}

void TNewsTicker::ms_NewsClick()
{
    // Searched anew and not taken from m_newsModule, so a click does not depend on InitNews or
    // Release.
    IModuleNews* news = FindNewsModule(m_window.Modules());
    if (!news) return;
    ModuleCall([&] { news->NewsClicked(m_currentNewsItem.c_str()); },
               [](TModuleFailure&& failure) { TraceFailure("NewsClicked", failure); });
}

void TNewsTicker::Restart()
{
    if (!m_currentNewsItem.empty()) return;
    m_newsIndex = 0;
    ms_News->SetCaption({});
    ms_News->SetBlinking(false);
    // The marquee is inactive while its text is swapped.
    ms_News->SetActive(false);
    ShowNextNews();
    ms_News->SetActive(true);
}

void TNewsTicker::Release()
{
    m_tm_News.stop();
    m_newsList.reset();
    m_newsModule = nullptr;
}

} // namespace tradeshell
