// The main window with its real pages part over the page module fixture (tests/shell/fixtures):
// the module service, skins and main-window service over a temporary program folder, the fixture
// loaded with a description of its objects, message boxes that record and answer, and a status
// bar that records. Buttons and menus are found by their object names.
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

class PagesTest : public ::testing::Test {
protected:
    PagesTest()
    {
        SetMailbox(&m_mailbox);
        m_boxes.confirmAnswer = 2; // OK unless a test says otherwise
        SetMessageBoxes(&m_boxes);
    }
    ~PagesTest() override
    {
        m_window.reset();
        m_mainWindowService.reset();
        m_modules.reset();
        SetMessageBoxes(nullptr);
        SetMailbox(nullptr);
    }

    void Config(const std::string& lines) { m_dir.WriteGbk("Config.ini", "[System]\r\n" + lines); }
    void Custom(const std::string& lines) { m_dir.WriteGbk("Custom.ini", "[System]\r\n" + lines); }

    // Back to a folder without services or window.
    void Reset()
    {
        m_window.reset();
        m_mainWindowService.reset();
        m_modules.reset();
        m_events.clear();
    }

    // The services, with the fixture not loaded yet (for actions and store values).
    TModuleService& Services()
    {
        if (m_modules) return *m_modules;
        m_modules = std::make_unique<TModuleService>(m_dir.Dir(), parameters);
        m_skins = std::make_unique<TSkinService>(m_dir.PathOf("Skins/"), m_dir.PathOf("Users/"));
        m_mainWindowService = std::make_unique<TMainWindowService>(m_messageService);
        m_modules->SetSkinService(m_skins.get());
        m_modules->SetMessageService(&m_messageService);
        m_modules->SetMainWindowService(m_mainWindowService.get());
        return *m_modules;
    }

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

    std::vector<std::string> parameters;
    TTempDir m_dir;
    TQtMailbox m_mailbox;
    std::vector<std::string> m_events;
    TRecordingBoxes m_boxes{m_events};
    TPageStatusBar m_statusBar{m_events};
    TMessageService m_messageService{&m_mailbox};
    std::unique_ptr<TMainPages> m_mainPages; // one per window
    std::unique_ptr<TModuleService> m_modules;
    std::unique_ptr<TSkinService> m_skins;
    std::unique_ptr<TMainWindowService> m_mainWindowService;
    std::unique_ptr<Tfrm_Main> m_window;
};

} // namespace tradeshell::test
