// The interfaces a module object implements. The shell finds out what an object can do by asking
// it for each of these; an object that does not answer an identifier simply lacks that interface.
// All are implemented by modules and called by the shell on the GUI thread.
#pragma once

#include "base.h"

class QWidget;

namespace tradeshell {

// Every module object: its name, unique without regard to case.
class IModule : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("2919B7D3-5AC3-426D-A4CE-41458AC41071");
    virtual void ModuleName(IStringSink* out) = 0;

protected:
    ~IModule() = default;
};

// Creates a module's page. The shell calls CreateForm once per page, takes the widget (created with
// no parent), skins it and embeds it; the shell owns the widget from then on. The form class itself
// stays the module's: the shell neither counts nor frees it, so it lives as long as its library.
class IFormClass : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("B1E0C4D2-6F3A-4B8E-9D17-5A2C3E4F6071");
    virtual QWidget* CreateForm() = 0;

protected:
    ~IFormClass() = default;
};

// An object that owns a page. Objects with equal group names (GetName) share one page; only the
// first one of a group is told Activate and Deactivate.
//
// The trade type (GetTradeTypeID) is the key of the business a page serves, such as one exchange's
// trading: the system module decides by it whether the page may open (ISysModule::CanActivate), and
// when the page becomes active it is published as the configuration's and the data store's
// "ActiveTradeTypeID", under which the status bar looks for "<trade type>.Trade.TDate" and
// "<trade type>.Trade.FirmInfo". Answer a short fixed text. Of a group's objects only the first is
// asked for its trade type, form class and buttons; the others only join its page.
class IModuleFrame : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("03C2AA86-1C26-4F46-A69E-EB422DD46648");
    // Asked once, on the group's first activation once CanActivate allowed it; nullptr opens no page.
    virtual IFormClass* FormClass() = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual void Resize() = 0;
    virtual void GetStatusText(IStringSink* out) = 0; // shown after the clock for the active page
    virtual void GetNewsText(IStringSink* out) = 0;   // the news marquee text of the active page
    virtual void GetName(IStringSink* out) = 0;       // the page group; "WEB" is hidden while LoginState is 2
    virtual bool Enabled() = 0;                       // false: no button and no page
    virtual bool ButtonVisible() = 0;
    virtual void GetTradeTypeID(IStringSink* out) = 0;
    // Slots 13-15 belong to modules; the shell never calls them.
    virtual void Reserved13() {}
    virtual void Reserved14() {}
    virtual void Reserved15() {}

protected:
    ~IModuleFrame() = default;
};

// Several title-bar buttons for one page, on the group's first object. Without it a page has one
// button, captioned with the group name.
class IModuleMenuButtons : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("9A5505A0-D187-4796-BCB6-050E1D8DFDCD");
    virtual int32_t ButtonCount() = 0;
    virtual void ButtonCaption(int32_t index, IStringSink* out) = 0;
    virtual void ButtonKey(int32_t index, IStringSink* out) = 0;
    // On every click of one of these buttons whose key is not empty, once the page exists (after its
    // form was created on the first click) and before Activate; not when CanActivate refused the page.
    virtual void ButtonClicked(const char* key) = 0;

protected:
    ~IModuleMenuButtons() = default;
};

// An extra title-bar button that opens a named page. Texts are owned by the module and must stay
// valid while the module is loaded.
struct TCustomButtonItem {
    const char* Name;    // also the button's hint
    const char* Caption;
    int32_t Tag;
    const char* Target;  // the page group to open; "WEB" is hidden while LoginState is 2
};
static_assert(offsetof(TCustomButtonItem, Name) == 0);
static_assert(offsetof(TCustomButtonItem, Caption) == 8);
static_assert(offsetof(TCustomButtonItem, Tag) == 16);
static_assert(offsetof(TCustomButtonItem, Target) == 24);
static_assert(sizeof(TCustomButtonItem) == 32);

class ICustomMenuButtons : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("C8F56C97-0016-4CC1-A7C7-8BB55B31D3FF");
    virtual int32_t ItemCount() = 0;
    // Told to every object with this interface after one of the extra buttons was clicked.
    virtual void ItemClicked(const char* itemName) = 0;
    virtual const TCustomButtonItem* GetItem(int32_t index) = 0; // nullptr for none

protected:
    ~ICustomMenuButtons() = default;
};

// Once per object, before the title-bar buttons are built.
class IModuleBuildNotify : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("6E64E836-2E07-41E2-BA4D-34153B6BD103");
    virtual void BuildNotify() = 0;

protected:
    ~IModuleBuildNotify() = default;
};

// After every message the GUI loop dispatched, on the first object of the active group.
class IModuleActivity : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("D26E229D-038D-4485-B45E-A1A8F43BF6EA");
    virtual void MessageDispatched() = 0;

protected:
    ~IModuleActivity() = default;
};

// True before the lock screen shows, false after a successful unlock.
class IModuleLockNotify : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("73872876-4230-4232-A838-E0A08B748F72");
    virtual void ScreenLocked(bool locked) = 0;

protected:
    ~IModuleLockNotify() = default;
};

// The news ticker's source; the first object with this interface is asked.
class IModuleNews : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("2D29728F-50CF-4AD1-9387-203806185231");
    virtual void FillNews(IStringList* news) = 0;  // refill when every item was shown
    virtual void GetNewsCaption(const char* item, IStringSink* out) = 0;
    virtual void NewsClicked(const char* item) = 0;

protected:
    ~IModuleNews() = default;
};

// Commands other modules run through IModuleService::ExecuteModuleCommand. Slots after 3 belong to
// modules.
class IModuleCommand : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("B399FB3E-EFC4-455F-A27F-029955B12CBE");
    virtual bool Execute(const char* command, int32_t parameter) = 0;

protected:
    ~IModuleCommand() = default;
};

// The system module: decides whether the run may start (normally by logging the user in) and which
// pages may open. Slots after 5 belong to modules.
class ISysModule : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("4A6A2808-9937-49CB-AF50-9E1732B51243");
    virtual bool Check() = 0;
    virtual void GetMessage(IStringSink* out) = 0; // shown when Check returned false
    virtual bool CanActivate(const char* tradeTypeID) = 0;

protected:
    ~ISysModule() = default;
};

// A host program that starts the framework itself. Declared by the host's side; this shell never
// calls it and never has one.
class ISetInModuleService : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("659B6C1A-69BA-4418-872C-E5C2A98194ED");
    virtual void Reserved3() = 0;
    virtual void Reserved4() = 0;
    virtual void Reserved5() = 0;
    virtual void Reserved6() = 0;
    virtual void Reserved7() = 0;
    virtual void Reserved8() = 0;
    virtual void Reserved9() = 0;
    virtual void Reserved10() = 0;
    virtual void Reserved11() = 0;
    virtual void Reserved12() = 0;

protected:
    ~ISetInModuleService() = default;
};

} // namespace tradeshell
