// TNewsTicker: the news ticker ms_News in pnlNews. Its items come from the first module that
// offers IModuleNews (NewsModule); when they are used up the module fills the list again, and the
// active page's news text (or DefaultHint) shows in between. tm_News shows the first item once;
// after that each end of a pass brings the next. A child of the main window (object name
// "NewsTicker"), made by TMainStatusBar. GUI thread.
#pragma once

#include "shell/StatusBarSupport.h"
#include "startup/StringList.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>

namespace tradeshell {

namespace kit {
class TGxMarquee;
class TGxPanel;
} // namespace kit

class IModuleNews;
class Tfrm_Main;

class TNewsTicker final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int NewsIndex READ NewsIndex)
    Q_PROPERTY(QString CurrentNewsItem READ CurrentNewsItem)
    Q_PROPERTY(bool HasNewsModule READ HasNewsModule)
    Q_PROPERTY(int NewsCount READ NewsCount)

public:
    TNewsTicker(Tfrm_Main& window, QWidget& statusBar, const TActivePageSource& activePage);

    kit::TGxPanel* pnlNews = nullptr;
    kit::TGxMarquee* ms_News = nullptr;

    int NewsIndex() const { return m_newsIndex; }
    QString CurrentNewsItem() const { return QString::fromStdString(m_currentNewsItem); }
    bool HasNewsModule() const { return m_newsModule != nullptr; }
    int NewsCount() const { return m_newsList ? m_newsList->Count() : 0; }

    // At creation outside single mode: finds NewsModule and arms tm_News (not when restricted).
    void InitNews();
    void tm_NewsTimer();
    void ShowNextNews();
    void ms_NewsClick();
    // A page switch: the cycle starts again unless a module item is on show.
    void Restart();
    // Closing: the list goes.
    void Release();

private:
    Tfrm_Main& m_window;
    const TActivePageSource& m_activePage;
    QTimer m_tm_News;
    IModuleNews* m_newsModule = nullptr;
    std::unique_ptr<TStringListObject> m_newsList;
    int m_newsIndex = 0;
    std::string m_currentNewsItem;
};

} // namespace tradeshell
