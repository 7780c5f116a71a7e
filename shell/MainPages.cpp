/*
 * Builds a page with its title buttons for each enabled group of module frames, and moves between
 * the pages when a button is clicked. BuildModulePages walks the module list, chooses the button
 * to start with, adds the custom buttons and lets OpenFirstPage click its way to a page. A click
 * goes through CreateForm on first use and then ShowPage. Page index, group index and module
 * button tag are the same number, and the methods rely on it. Calls on the frames run inside
 * Swallow, so a failing module leaves a default value behind.
 */
#include "shell/MainPages.h"

#include "kit/Panels.h"
#include "messages/MessageBoxes.h"
#include "modules/ModuleService.h"
#include "modules/gui/IMAction.h"
#include "shell/MainWindow.h"
#include "shell/TitleButtons.h"
#include "skins/SkinService.h"
#include "text/Ascii.h"

#include <tradeshell/helpers.h>

#include <QCoreApplication>
#include <QStackedWidget>

#include <map>

namespace tradeshell {

namespace {

constexpr int kModuleFontPoints = 10;
constexpr int kRadioGroup = 1;

std::string Trimmed(std::string_view text) { return std::string(TrimControls(text)); }

// Runs a call into a module; a failure is logged and swallowed.
template <class Call>
void Swallow(TModuleService& modules, Call&& call)
{
    ModuleCall(std::forward<Call>(call), [&](TModuleFailure&& failure) { modules.LogFailure(failure); });
}

// The text is assigned only when Read comes back, so a call that fails gives an empty string.
template <class Call>
std::string ReadText(TModuleService& modules, Call&& call)
{
    std::string text;
    Swallow(modules, [&] { text = Read(call); });
    return text;
}

// Holds the module list locked for the walk; unlocked on every way out.
class TModuleWalk {
public:
    explicit TModuleWalk(TModuleService& modules) : m_modules(modules), m_list(modules.LockModules()) {}
    ~TModuleWalk() { m_modules.UnlockModules(); }
    // A copy would unlock the list a second time.
    TModuleWalk(const TModuleWalk&) = delete;
    TModuleWalk& operator=(const TModuleWalk&) = delete;
    const TModuleList& List() const { return m_list; }

private:
    TModuleService& m_modules;
    TModuleList& m_list;
};

// The configuration's text field and its twin in a record a module handed in with SetConfig.
void Publish(TModuleService& modules, const char* TSystemConfig::*field, const std::string& value)
{
    TSystemConfigHolder& holder = modules.ConfigHolder();
    holder.SetText(field, value);
    if (TSystemConfig* config = modules.Config(); config != &holder.Record()) config->*field = holder.Record().*field;
}

} // namespace

TMainPages::TMainPages() = default;
TMainPages::~TMainPages() = default;

TFrameGroup* TMainPages::GroupAt(int index) const
{
    return index >= 0 && index < int(m_groups.size()) ? m_groups[size_t(index)].get() : nullptr;
}

TFrameGroup* TMainPages::ActiveGroup(const Tfrm_Main& window, int* sheetTag) const
{
    // QStackedWidget makes the first page added to it the current one by itself, so currentIndex
    // alone does not prove that a page was opened. sheetTag is left untouched here, so callers set
    // it beforehand.
    if (!m_pageShown) return nullptr;
    QStackedWidget* pages = window.ModulePages();
    if (sheetTag) {
        const auto* sheet = dynamic_cast<const TPageSheet*>(pages->currentWidget());
        *sheetTag = sheet ? sheet->Tag() : -1;
    }
    return GroupAt(pages->currentIndex());
}

// Makes a button for a module or a custom entry. Its number is the list size before it is added,
// so the first is Btn0. The title panel is its parent and owns it; m_buttons only points to it.
// Position, visibility and click handler are left to the caller.
TModuleButton& TMainPages::MakeButton(Tfrm_Main& window, const QString& caption, int tag)
{
    auto* button = new TModuleButton(window.TitlePanel());
    button->setObjectName(QString("Btn%1").arg(m_buttons.size()));
    button->SetCaption(caption);
    button->SetTag(tag);
    button->SetGroupIndex(kRadioGroup);
    StyleTitleButton(*button, window.Skins(), QString::fromStdString(window.Modules().ProgramDir() + "Resource/"),
                     window.TitlePanel()->height(), kModuleFontPoints);
    button->resize(MenuButtonWidth(*button), button->height());
    m_buttons.push_back(button);
    return *button;
}

void TMainPages::BuildPages(Tfrm_Main& window)
{
    BuildModulePages(window);
    ApplyButtonLayout(window.Modules().ProgramDir(), m_buttons);
}

// Makes groups, pages and buttons in one walk, then settles the starting button, then adds the
// custom buttons. Expects ModulePages to be empty at the start, because group numbers begin at 0
// while tags are taken from the page count.
void TMainPages::BuildModulePages(Tfrm_Main& window)
{
    TModuleService& modules = window.Modules();
    const TSystemConfig& config = *modules.Config();
    const std::string startModule = Trimmed(modules.RunParams().StartModule());
    const std::string activeModuleName = Trimmed(config.ActiveModuleName ? config.ActiveModuleName : "");
    const std::string defModule = Trimmed(window.DefModule().toStdString());
    QStackedWidget& pages = *window.ModulePages();

    m_activeButton = nullptr;
    std::vector<std::pair<std::string, TModuleButton*>> byTradeType;
    TModuleButton* firstButton = nullptr;
    int x = 8;
    {
        // The braces end the walk, and with it the lock, before BuildCustomButtons starts a walk
        // of its own and before a page is opened.
        TModuleWalk walk(modules);
        for (int m = 0; m < walk.List().Count(); ++m) {
            IInterface* object = walk.List().Get(m);
            if (auto* notify = QueryAs<IModuleBuildNotify>(object)) Swallow(modules, [&] { notify->BuildNotify(); });
            auto* frame = QueryAs<IModuleFrame>(object);
            if (!frame) continue;
            bool enabled = false;
            Swallow(modules, [&] { enabled = frame->Enabled(); });
            if (!enabled) continue;
            const std::string name = ReadText(modules, [&](IStringSink* s) { frame->GetName(s); });
            if (window.IsRestricted() && EqualsNoCaseAscii(name, "WEB")) continue;

            auto same = std::find_if(m_groups.begin(), m_groups.end(),
                                     [&](const auto& group) { return EqualsNoCaseAscii(group->Name, name); });
            // A further frame of the same name, compared without regard to case, joins the group
            // and gets neither page nor button. The click handlers speak to Frames.front() only,
            // the frame met first.
            if (same != m_groups.end()) {
                ++(*same)->Count;
                (*same)->Frames.push_back(frame);
                continue;
            }

            auto group = std::make_unique<TFrameGroup>();
            group->Name = name;
            group->Count = 1;
            group->Frames = {frame};
            group->FirstModule = object;
            group->TradeTypeID = ReadText(modules, [&](IStringSink* s) { frame->GetTradeTypeID(s); });
            pages.addWidget(new TPageSheet(&pages, int(m_groups.size())));
            // Equals the group's number: for the third group the sheet is tagged 2, and three
            // pages give 3 - 1 = 2. GroupAt(tag) depends on this.
            const int tag = pages.count() - 1;

            auto* menuButtons = QueryAs<IModuleMenuButtons>(object);
            // One button when the module has no IModuleMenuButtons or its count cannot be read; a
            // count of 0 leaves a page without a button.
            int count = 1;
            if (menuButtons) {
                Swallow(modules, [&] { count = menuButtons->ButtonCount(); });
                group->HasMenuButtons = true;
            }
            // Moving the unique_ptr leaves the group where it is, so this reference and
            // button.Group stay good while m_groups grows.
            TFrameGroup& kept = *group;
            m_groups.push_back(std::move(group));

            for (int j = 0; j < count; ++j) {
                std::string caption = name, key;
                if (menuButtons) {
                    caption = ReadText(modules, [&](IStringSink* s) { menuButtons->ButtonCaption(j, s); });
                    key = ReadText(modules, [&](IStringSink* s) { menuButtons->ButtonKey(j, s); });
                }
                TModuleButton& button = MakeButton(window, QString::fromStdString(caption), tag);
                button.Group = &kept;
                button.Key = key;
                QObject::connect(&button, &QAbstractButton::clicked, &button,
                                 [this, &window, &button] { DoMenuBtnClick(window, button); });
                bool visible = false;
                Swallow(modules, [&] { visible = frame->ButtonVisible(); });
                button.move(x, button.y());
                button.setVisible(visible);
                byTradeType.emplace_back(kept.TradeTypeID, &button);
                if (!firstButton) firstButton = &button;

                const std::string trimmedName = Trimmed(name);
                // Each match overwrites m_activeButton, so the last matching button in build order
                // wins, whichever rule named it. The configured name counts only without a start
                // module, and only for a visible button; the start module and DefModule may choose
                // a hidden one.
                if (!startModule.empty()) {
                    if (EqualsNoCaseAscii(trimmedName, startModule)) m_activeButton = &button;
                } else if (config.SingleMarketFlag && visible && EqualsNoCaseAscii(activeModuleName, trimmedName)) {
                    m_activeButton = &button;
                }
                if (!defModule.empty() && EqualsNoCaseAscii(defModule, trimmedName)) m_activeButton = &button;
                // A hidden button still takes the gap: from x = 8 a visible button 60 wide moves x
                // to 71, a hidden one to 11.
                x += visible ? button.width() + 3 : 3;
            }
        }
    }

    // No rule matched: Sys.FirstModule names a trade type, or with a leading ^ the one to avoid.
    // "A" takes the first button of type A, "^A" the first whose type is not A. If none fits, the
    // first button built is taken, hidden or not.
    if (!m_activeButton) {
        const std::string first = Trimmed(modules.DataStore().GetString("Sys.FirstModule"));
        const bool avoid = !first.empty() && first.front() == '^';
        const std::string id = avoid ? first.substr(1) : first;
        for (const auto& [tradeType, button] : byTradeType)
            if ((tradeType == id) != avoid) {
                m_activeButton = button;
                break;
            }
        if (!m_activeButton) m_activeButton = firstButton;
    }

    x = BuildCustomButtons(window, x);
    QWidget* caption = window.TitlePanel()->findChild<QWidget*>("img_Caption");
    if (caption) caption->move(x + 10, caption->y());
    if (m_activeButton && m_activeButton->Tag() != kStandInButtonTag) m_activeButton->setVisible(pages.count() > 0);
    if (caption && (!m_activeButton || m_activeButton->isHidden())) caption->move(20, caption->y());

    if (IMainWindowService* service = modules.GetMainWindowService())
        m_imAction = CreateIMAction(*service, modules.ProgramDir(), modules.DataStore(), modules.Log());
    m_actions.BuildActionButtons(window, {});

    // Reached when no module button exists and no custom button was chosen; the mere presence of
    // custom buttons does not count as a start.
    if (!m_activeButton) {
        ShowError(kNoModulePageText);
        window.StatusBarPart().DetachMessageHook(window);
        QCoreApplication::processEvents();
        if (window.WayOut()) window.WayOut()("TMainPages.BuildModulePages");
        return;
    }
    OpenFirstPage();
}

// Clicks buttons in a ring from the chosen one until m_pageShown is set; with four buttons and
// start 2 the order is 2, 3, 0, 1. A click may open nothing, when a page is not allowed or its
// form cannot be made, which is why the flag ends the loop and not the click.
void TMainPages::OpenFirstPage()
{
    const auto chosen = std::find(m_buttons.begin(), m_buttons.end(), m_activeButton);
    const size_t start = size_t(chosen - m_buttons.begin());
    for (size_t step = 0; step < m_buttons.size() && !m_pageShown; ++step) {
        TModuleButton* button = m_buttons[(start + step) % m_buttons.size()];
        // The chosen button is tried whatever it is; after it only visible module buttons are, as
        // custom buttons have no Group.
        if (step > 0 && (!button->Group || button->isHidden())) continue;
        button->click();
        if (m_pageShown) button->SetDown(true);
    }
}

int TMainPages::BuildCustomButtons(Tfrm_Main& window, int x)
{
    TModuleService& modules = window.Modules();
    const TSystemConfig& config = *modules.Config();
    const std::string activeModuleName = Trimmed(config.ActiveModuleName ? config.ActiveModuleName : "");
    TModuleWalk walk(modules);
    for (int m = 0; m < walk.List().Count(); ++m) {
        auto* custom = QueryAs<ICustomMenuButtons>(walk.List().Get(m));
        if (!custom) continue;
        int count = 0;
        Swallow(modules, [&] { count = custom->ItemCount(); });
        for (int j = 0; j < count; ++j) {
            const TCustomButtonItem* item = nullptr;
            Swallow(modules, [&] { item = custom->GetItem(j); });
            if (!item) continue;
            const std::string target = item->Target ? item->Target : "";
            if (window.IsRestricted() && EqualsNoCaseAscii(target, "WEB")) continue;
            const std::string caption = Trimmed(item->Caption ? item->Caption : "");
            TModuleButton& button = MakeButton(window, QString::fromStdString(caption), item->Tag);
            button.setToolTip(QString::fromStdString(Trimmed(item->Name ? item->Name : "")));
            button.setWhatsThis("Custom");
            // The record stays the module's and is read again at each click, so it must live as
            // long as the button.
            button.Item = item;
            QObject::connect(&button, &QAbstractButton::clicked, &button,
                             [this, &window, &button] { DoCustomMenuBtnClick(window, button); });
            button.move(x, button.y());
            button.show();
            if (config.SingleMarketFlag && EqualsNoCaseAscii(caption, activeModuleName)) m_activeButton = &button;
            // The first custom button takes over from a hidden starting button. As it is shown
            // itself, later ones find nothing to take over. isHidden asks for the button's own
            // state, so the test works before the window is on screen.
            if (m_activeButton && m_activeButton->isHidden()) {
                m_activeButton = &button;
                button.SetTag(kStandInButtonTag);
            }
            x += button.width() + 3;
        }
    }
    return x;
}

bool TMainPages::PageAllowed(Tfrm_Main& window, const std::string& tradeTypeID) const
{
    TModuleService& modules = window.Modules();
    // Walked without holding the module list's lock.
    const TModuleList& list = modules.LockModules();
    modules.UnlockModules();
    bool allowed = false;
    for (int m = 0; m < list.Count(); ++m)
        if (auto* sys = QueryAs<ISysModule>(list.Get(m))) {
            bool answer = false;
            Swallow(modules, [&] { answer = sys->CanActivate(tradeTypeID.c_str()); });
            allowed = answer;
        }
    return allowed;
}

// Needs a valid index whose group has no form yet. Created is set only once a form exists, so a
// failed attempt is made again at the next click.
bool TMainPages::CreateForm(Tfrm_Main& window, int index, IModuleFrame& frame)
{
    TFrameGroup& group = *m_groups[size_t(index)];
    TModuleService& modules = window.Modules();
    QWidget* form = nullptr;
    Swallow(modules, [&] {
        if (IFormClass* formClass = frame.FormClass()) form = formClass->CreateForm();
    });
    if (!form) return false;
    auto* sheet = static_cast<TPageSheet*>(window.ModulePages()->widget(index));
    group.Created = true;
    window.Skins().ApplySkin(form);
    group.Form = form;
    sheet->Embed(*form);
    return true;
}

// From a module button's click, still busy, the last button only shows down again: its page never
// stopped being the active one. From a custom button its click runs and opens that page again.
void TMainPages::ReturnToLastPage()
{
    if (!m_lastActiveButton) return;
    m_lastActiveButton->click();
    m_lastActiveButton->SetDown(true);
}

// Needs the group's form to exist. Callers activate the frame afterwards, so a module finds its
// own trade type, name and form in the configuration when it is activated.
void TMainPages::ShowPage(Tfrm_Main& window, int index, const std::string& moduleName)
{
    TModuleService& modules = window.Modules();
    const TFrameGroup& group = *m_groups[size_t(index)];
    window.ModulePages()->setCurrentIndex(index);
    m_pageShown = true;
    Publish(modules, &TSystemConfig::ActiveTradeTypeID, group.TradeTypeID);
    modules.DataStore().SetString("ActiveTradeTypeID", group.TradeTypeID);
    Publish(modules, &TSystemConfig::ActiveModuleName, moduleName);
    modules.ConfigHolder().Record().ActiveForm = group.Form;
    if (TSystemConfig* config = modules.Config()) config->ActiveForm = group.Form;
    m_appMode.Hide();
}

void TMainPages::DoMenuBtnClick(Tfrm_Main& window, TModuleButton& button)
{
    // Turns away clicks made while one is being handled, among them the one ReturnToLastPage makes
    // from here. clearBusy frees the flag on each way out.
    if (m_busy) return;
    m_busy = true;
    struct TClearBusy {
        bool& busy;
        ~TClearBusy() { busy = false; }
    } clearBusy{m_busy};

    TModuleService& modules = window.Modules();
    QStackedWidget& pages = *window.ModulePages();
    // Read before ShowPage changes the current page; -1 makes GroupAt return nullptr, so the first
    // page shown has no earlier frame to deactivate.
    const int previous = m_pageShown ? pages.currentIndex() : -1;
    const int target = button.Tag();
    if (window.FirstActivation()) ShowWait(kLoadingModuleText, 3000);
    window.SetFirstActivation(false);
    TFrameGroup* group = GroupAt(target);
    if (!group) return;
    const bool statusVisible = window.StatusBarAllowed();

    IModuleFrame* frame = group->Frames.front();
    // Only an opening without a form asks PageAllowed and makes one. After a refusal
    // m_lastActiveButton is still the earlier button, so the return goes there.
    if (!group->Created) {
        if (!PageAllowed(window, group->TradeTypeID) || !CreateForm(window, target, *frame)) {
            ReturnToLastPage();
            return;
        }
        window.StatusBarPanel()->setVisible(statusVisible);
    }
    if (!button.Key.empty() && group->HasMenuButtons)
        if (auto* menuButtons = QueryAs<IModuleMenuButtons>(group->FirstModule))
            Swallow(modules, [&] { menuButtons->ButtonClicked(button.Key.c_str()); });

    window.StatusBarPanel()->setVisible(statusVisible);
    m_actions.BuildActionButtons(window, {});
    window.DrawCaption();
    m_lastActiveButton = &button;
    ShowPage(window, target, group->Name);

    Swallow(modules, [&] { frame->Activate(); });
    if (TFrameGroup* left = GroupAt(previous)) {
        IModuleFrame* leftFrame = left->Frames.front();
        Swallow(modules, [&] { leftFrame->Deactivate(); });
    }
    window.StatusBarPart().PageSwitched(window);
}

// Opens the page whose group name equals the item's target, if there is one, then tells the custom
// modules which item was clicked. With no matching page the modules are still told; when the form
// cannot be made they are not.
void TMainPages::DoCustomMenuBtnClick(Tfrm_Main& window, TModuleButton& button)
{
    const TCustomButtonItem* item = button.Item;
    if (!item) return;
    TModuleService& modules = window.Modules();
    const std::string target = Trimmed(item->Target ? item->Target : "");
    for (int index = 0; index < int(m_groups.size()); ++index) {
        TFrameGroup& group = *m_groups[size_t(index)];
        if (!EqualsNoCaseAscii(Trimmed(group.Name), target)) continue;
        if (!group.Created && !CreateForm(window, index, *group.Frames.front())) {
            ReturnToLastPage();
            return;
        }
        ShowPage(window, index, target);
        IModuleFrame* frame = group.Frames.front();
        Swallow(modules, [&] { frame->Activate(); });
        window.StatusBarPart().PageSwitched(window);
        break;
    }

    const std::string name = Trimmed(item->Name ? item->Name : "");
    TModuleWalk walk(modules);
    for (int m = 0; m < walk.List().Count(); ++m)
        if (auto* custom = QueryAs<ICustomMenuButtons>(walk.List().Get(m)))
            Swallow(modules, [&] { custom->ItemClicked(name.c_str()); });
}

void TMainPages::ResizeActivePage(Tfrm_Main& window)
{
    // A sheet tagged 99 (the hundredth page) is not told, as it shows no page texts either.
    int sheetTag = -1;
    TFrameGroup* group = ActiveGroup(window, &sheetTag);
    if (!group || !group->Created || sheetTag == 99) return;
    IModuleFrame* frame = group->Frames.front();
    Swallow(window.Modules(), [&] { frame->Resize(); });
}

// Compares without regard to ASCII case and takes the first match in build order, custom and
// hidden buttons included; nullptr when there is none.
QAbstractButton* TMainPages::FindTitleButton(Tfrm_Main&, std::string_view caption)
{
    for (TModuleButton* button : m_buttons)
        if (EqualsNoCaseAscii(button->Caption().toStdString(), caption)) return button;
    return nullptr;
}

void TMainPages::Release(Tfrm_Main&)
{
    // The buttons and pages go with the window.
    m_buttons.clear();
    m_activeButton = m_lastActiveButton = nullptr;
    // With no groups left GroupAt returns nullptr, so a late resize or module click ends early.
    m_groups.clear();
    m_pageShown = false;
}

} // namespace tradeshell
