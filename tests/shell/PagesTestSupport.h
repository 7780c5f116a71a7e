// The main window with its real pages part over the page module fixture (tests/shell/fixtures):
// the services of ShellWindowTest, the fixture loaded with a description of its objects, and a
// status bar that records. Buttons and menus are found by their object names.
#pragma once

#include "MainWindowTestSupport.h"

#include "kit/Panels.h"
#include "kit/PictureButton.h"
#include "modules/gui/SystemAction.h"
#include "shell/MainPages.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QStackedWidget>

#include <stdexcept>

namespace tradeshell::test {

class TPageStatusBar final : public IMainStatusBar {
public:
    explicit TPageStatusBar(std::vector<std::string>& events) : m_events(events) {}
    void PageSwitched(Tfrm_Main&) override { m_events.push_back("page switched"); }
    void DetachMessageHook(Tfrm_Main&) override { m_events.push_back("detach hook"); }

private:
    std::vector<std::string>& m_events;
};

class PagesTest : public ShellWindowTest {
protected:
    ~PagesTest() override { m_window.reset(); } // it holds the pages part and the status bar

    // Loads the fixture with its objects and builds the window, which opens its first page.
    Tfrm_Main& Open(const std::string& description)
    {
        TModuleService& modules = Services();
        modules.DataStore().SetString("PageFixture", description);
        EXPECT_TRUE(modules.LoadModule(SHELL_FIXTURE_PAGES, "Dll", false)) << modules.LastError();
        m_window.reset();
        m_mainPages = std::make_unique<TMainPages>();
        m_window = std::make_unique<Tfrm_Main>(TMainWindowParams{
            modules, *m_skins, nullptr, m_mainPages.get(), &m_statusBar, nullptr,
            [this](std::string_view path) { m_events.push_back("way out " + std::string(path)); }});
        return *m_window;
    }

    void AddAction(const std::string& name, int tag, const std::string& helpKeyword = "")
    {
        CreateSystemAction(
            *Services().GetMainWindowService()->GetActionList(),
            TSystemActionParams{name, name, helpKeyword, tag, [this, name] { m_events.push_back("action " + name); }});
    }

    template <typename T = QWidget>
    T* Child(const QString& name) const
    {
        return m_window->findChild<T*>(name);
    }
    kit::TGxPictureButton* Button(int index) const { return Child<kit::TGxPictureButton>(QString("Btn%1").arg(index)); }
    QStackedWidget& Pages() const { return *Child<QStackedWidget>("pc_Module"); }
    // The title-bar buttons that are neither module nor window buttons, by caption.
    kit::TGxPictureButton* TitleButton(const QString& caption) const
    {
        for (auto* button : Child<QWidget>("pl_Title")->findChildren<kit::TGxPictureButton*>())
            if (button->Caption() == caption) return button;
        return nullptr;
    }
    // A menu of the pages part, a window of its own.
    static QMenu& Menu(const QString& name)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->objectName() == name) return *menu;
        throw std::runtime_error("no menu " + name.toStdString());
    }
    std::string Journal() const { return m_modules->DataStore().GetString("Journal"); }
    void ClearJournal() { m_modules->DataStore().SetString("Journal", ""); }
    // The name of the form on the active page, "" for none.
    std::string ActiveForm() const
    {
        QWidget* page = Pages().currentWidget();
        QWidget* form = page ? page->findChild<QWidget*>() : nullptr;
        return form ? form->objectName().toStdString() : "";
    }

    TPageStatusBar m_statusBar{m_events};
    std::unique_ptr<TMainPages> m_mainPages; // one per window
};

} // namespace tradeshell::test
