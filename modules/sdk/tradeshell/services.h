// The shell's services as modules see them. Every one is implemented by the shell; AddRef and
// Release return -1 and the objects live until the process ends.
//
// Texts are UTF-8 in the colour markup ("<RED>", "</C>", "<BR>", ...). Calls that show or change a
// window (boxes, status text, progress, wait, pop-ups, actions, full screen, main-window messages)
// may be made from any thread: on the GUI thread they run at once; from another thread they are
// queued to the GUI thread with their texts copied and return at once with 0 or false, except
// Confirm, which waits for the answer. Everything else runs on the calling thread.
#pragma once

#include "base.h"
#include "records.h"

class QWidget;
class QImage;
class QIcon;
class QAction;
class QActionGroup;
class QMenu;
class QApplication;
class QScreen;
template <typename T>
class QList;

namespace tradeshell {

class IFormClass;
class ITCP_Service;
class ISetInModuleService;

// The detail action of a pop-up notice ("#MORE", the detail link). GUI thread.
// Implemented by the module that shows the notice.
class IPopupDetail : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("7C3D9E15-2A4B-4F6C-8D1E-9B0A7F6E5D41");
    virtual void DetailClicked() = 0;

protected:
    ~IPopupDetail() = default;
};

// Skins: colours (0x00BBGGRR) and style values by id, each look-up with the caller's default.
// Any thread after start-up (read-only); ApplySkin on the GUI thread.
class ISkinService : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("5CB51379-7B9C-4D14-B26B-02D83563BBDB");
    virtual void ApplySkin(QWidget* form) = 0;
    virtual uint32_t GetColor(const char* id, uint32_t defaultColor) = 0;
    virtual int32_t GetStyleInt(const char* id, int32_t defaultValue) = 0;
    virtual void GetStyleText(const char* id, const char* defaultText, IStringSink* out) = 0;

protected:
    ~ISkinService() = default;
};

// The message bus: receivers subscribe to message numbers and anyone broadcasts to them. Receivers
// are mailbox handles (IMailboxService). Any thread; Send waits for every receiver, Post does not.
class IMessageService : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("1CFA903F-4A0A-4EC8-BD02-F6EACDD8CA2D");
    virtual void AddListeners(intptr_t receiver, const uint32_t* messages, int32_t count) = 0;
    virtual void AddListener(intptr_t receiver, uint32_t message) = 0;
    virtual void RemoveListener(intptr_t receiver) = 0;
    virtual void SendToListeners(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
    virtual void PostToListeners(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
    virtual void SendNotify(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;  // as SendToListeners
    virtual void PostNotify(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;  // as PostToListeners

protected:
    ~IMessageService() = default;
};

// Notices the shell broadcasts.
inline constexpr uint32_t kNoticeKeyDown = 0xE514;    // wParam key code, lParam the key message's lParam
inline constexpr uint32_t kNoticeWareChange = 0xE515; // wParam: address of a text valid for the call
inline constexpr uint32_t kServiceLoginExpired = 0xE002;

// The main window's shared action list, image list and menu. GUI thread.
//
// The service exists before the first module library is loaded, so GetMainWindowService answers it
// already inside InitModule; it answers nullptr only in a run without a GUI. The main window itself
// comes later, after the start check: it builds its title-bar buttons from the action list when it
// opens and again after every click on a module button, and its system menu only once, when it
// opens. So add actions in InitModule, Check or BuildNotify; an action added later reaches the
// title bar after the next module-button click and never the system menu.
//
// The action list is a QActionGroup (exclusion policy None) whose actions the title bar and the
// system menu are built from. A module adds an action by creating it with the group as parent:
//     auto* a = new QAction(QString::fromUtf8("行情"), mainWindow->GetActionList());
//     a->setObjectName("Custom_Quote");                      // the action's name (ExecuteAction)
//     a->setProperty("category", QString::fromUtf8("系统"));
//     a->setProperty("tag", 5);                               // order among the title-bar buttons
//     a->setProperty("helpKeyword", "SysMenu");               // in the system menu instead
//     a->setProperty("imageIndex", index);                    // from AddImage, optional
//     a->setVisible(true);
//     QObject::connect(a, &QAction::triggered, [] { ... });
// and reads them with GetActionList()->actions().
class IMainWindowService : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("5200C061-8FF7-4006-9A96-4670D5B30DF0");
    // maskColor (0x00BBGGRR) becomes transparent. Returns the image's index.
    virtual int32_t AddImage(const QImage* bitmap, uint32_t maskColor) = 0;
    virtual QActionGroup* GetActionList() = 0;
    virtual QList<QIcon>* GetImageList() = 0;
    virtual QMenu* GetMainMenu() = 0;

protected:
    ~IMainWindowService() = default;
};

// The service handed to every module library's initialiser. Slot order is frozen.
class IModuleService : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("2D3F3A5F-EE1B-40DD-9A0E-E8B79BB54BB5");
    // Module objects and form classes, GUI thread.
    virtual bool RegisterModule(IInterface* object) = 0;                  // 3
    virtual bool DeregisterModule(IInterface* object) = 0;                // 4
    // A registry of named form classes, for windows other than a module's page (which comes from
    // IModuleFrame::FormClass): the main window opens "<page group>Message" as the active module's
    // log window and "<page group>ASKPrice" as its enquiry records, and modules may share others.
    // Names are compared without regard to case; registering a name again replaces its class; always
    // true. The registry keeps the pointer without a reference: the form class stays the module's
    // and must live as long as its library (a static TModuleObject<IFormClass>).
    virtual bool RegisterFormClass(const char* name, IFormClass* formClass) = 0; // 5
    virtual IFormClass* FindFormClass(const char* name) = 0;              // 6 nullptr for none
    // Server links, any thread. kind is the Kind attribute of a server entry of Network.xml (letter
    // case ignored); "Market" gives the market link. nullptr when no entry has that kind. The link
    // is created on the first call and the same one answered afterwards. GetServerHost with race
    // blocks until the race ends.
    virtual ITCP_Service* GetLink(const char* kind) = 0;                  // 7
    virtual THostItem* GetServerHost(const char* kind, bool race) = 0;    // 8
    // GUI thread: ExecuteModuleCommand runs the other module's Execute on the calling thread.
    virtual IInterface* FindModule(const char* name) = 0;                 // 9
    virtual bool ExecuteModuleCommand(const char* moduleName, const char* command,
                                      int32_t parameter) = 0;             // 10
    // Shared data store (any thread). Keys are compared without regard to case and never removed.
    // GetData's record holds its own references: release them with ReleaseDataInfo (datainfo.h).
    // GetString of a number record gives it in decimal. A module's own keys are
    // "<its IModule name>.<name>" ("Quotes.LastCode"): bare names are taken by the shell and by the
    // Kind of every server entry, and the "Trade.", "Login.", "Sys." and "Main." keys are shared.
    virtual bool GetData(const char* key, TDataInfo* out) = 0;            // 11
    virtual void GetString(const char* key, IStringSink* out) = 0;        // 12
    virtual void SetData(const char* key, const TDataInfo* value) = 0;    // 13
    virtual void SetString(const char* key, const char* value) = 0;       // 14
    // Boxes. buttonSet 0: OK and Cancel, 3: Yes, No and Cancel, 4: Yes and No; the result is the
    // button pressed (1 OK, 2 Cancel, 6 Yes, 7 No).
    virtual void ShowInfo(const char* text) = 0;                          // 15
    virtual void ShowSuccess(const char* text) = 0;                       // 16
    virtual void ShowWarning(const char* text) = 0;                       // 17
    virtual void ShowError(const char* text) = 0;                         // 18
    virtual int32_t Confirm(const char* text, int32_t buttonSet, const char* caption,
                            int32_t reserved) = 0;                        // 19 caption and reserved are ignored
    virtual void ShowStatusText(const char* text, int32_t error) = 0;     // 20 error: 1
    virtual void ShowWait(const char* text, int32_t timeoutMs) = 0;       // 21 -1: no time-out; calls nest
    virtual void HideWait(bool all) = 0;                                  // 22
    virtual void ShowPopup(const char* text, const char* title, IPopupDetail* detail,
                           bool stay) = 0;                                // 23
    virtual void ShowPopup2(const char* text, bool stay) = 0;             // 24
    virtual void ShowPopup3(const char* text) = 0;                        // 25
    // Log (any thread).
    virtual void LogInfo(const char* text) = 0;                           // 26
    virtual void LogError(const char* text) = 0;                          // 27
    virtual void LogDebug(const char* text) = 0;                          // 28
    virtual int32_t SetProgress(int32_t maximum, int32_t position) = 0;   // 29
    // Folders, each with a trailing "/", created when missing (any thread).
    virtual void GetProgramDir(IStringSink* out) = 0;                     // 30
    virtual void GetModulesDir(IStringSink* out) = 0;                     // 31
    virtual void GetPluginsDir(IStringSink* out) = 0;                     // 32
    virtual void GetUserDir(IStringSink* out) = 0;                        // 33
    virtual void GetResourceDir(IStringSink* out) = 0;                    // 34
    virtual void GetNewsDir(IStringSink* out) = 0;                        // 35
    virtual void GetDataDir(IStringSink* out) = 0;                        // 36
    // From here to slot 55, GUI thread, unless the comment says otherwise.
    virtual IInterface* Reserved37() = 0;                                 // 37 always nullptr
    virtual QApplication* GetApplication() = 0;                           // 38 nullptr without a GUI
    virtual QScreen* GetScreen() = 0;                                     // 39 nullptr without a GUI
    virtual void GetVersionText(IStringSink* out) = 0;                    // 40 "major.minor.release.build"
    virtual IInterface* Reserved41() = 0;                                 // 41 always nullptr
    virtual ISkinService* GetSkinService() = 0;                           // 42
    virtual IMessageService* GetMessageService() = 0;                     // 43
    virtual IMainWindowService* GetMainWindowService() = 0;               // 44 nullptr without a GUI; see above
    virtual ISetInModuleService* GetHostService() = 0;                    // 45 always nullptr here
    virtual TCFCAAgent* GetCertAgent() = 0;                               // 46
    virtual bool ReCheck() = 0;                                           // 47 runs the start check again
    virtual double GetTradeTime() = 0;                                    // 48 days since 1899-12-30; any thread
    virtual void SetTradeTime(double value) = 0;                          // 49 any thread
    virtual void GetUserText(IStringSink* out) = 0;                       // 50
    virtual void SetUserText(const char* text) = 0;                       // 51
    virtual void SetConfig(TSystemConfig* config) = 0;                    // 52
    virtual TSystemConfig* GetConfig() = 0;                               // 53
    // The texts of the copy stay valid until the next SetRunParams.
    virtual void GetRunParams(TRunParams* out) = 0;                       // 54
    virtual void SetRunParams(const TRunParams* params) = 0;              // 55 texts copied
    virtual void ExecuteAction(const char* actionName) = 0;               // 56
    virtual intptr_t EnterFullScreen() = 0;                               // 57
    virtual intptr_t LeaveFullScreen() = 0;                               // 58
    virtual intptr_t SendMainMessage(intptr_t wParam, intptr_t lParam, uint32_t message) = 0; // 59

protected:
    ~IModuleService() = default;
};

// ---------------------------------------------------------------------------------------------
// Additions reached through IModuleService::QueryInterface. They are interfaces of their own, so
// that the frozen slot order of IModuleService never changes.

// A module's own message receiver, for IMessageService and for messages to and from the main
// window. Called on the GUI thread.
class IMessageReceiver : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("E4B7A1C2-5D6E-4F80-9A1B-2C3D4E5F6A7B");
    virtual intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;

protected:
    ~IMessageReceiver() = default;
};

// Gives a module's receiver a handle (never 0) for IMessageService. Register and Unregister on the
// GUI thread, and unregister before the receiver goes away; PostMessage and SendMessage from any
// thread (SendMessage from another thread waits until the GUI thread has handled the message).
class IMailboxService : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0");
    virtual intptr_t RegisterReceiver(IMessageReceiver* receiver) = 0;
    virtual void UnregisterReceiver(intptr_t handle) = 0;
    virtual bool PostMessage(intptr_t handle, uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
    virtual intptr_t SendMessage(intptr_t handle, uint32_t message, intptr_t wParam, intptr_t lParam) = 0;

protected:
    ~IMailboxService() = default;
};

// No exception crosses the boundary. A module that fails inside a call the shell made reports the
// failure here before it returns (the guard of helpers.h does so); the shell then handles it as
// it handles an exception from that call: it logs the class name and text and goes on.
// Any thread; the report belongs to the calling thread's current call.
class IModuleFailure : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("A5C4E3F2-1B0D-4C9E-8F7A-6B5C4D3E2F10");
    virtual void ReportFailure(const char* className, const char* message) = 0;

protected:
    ~IModuleFailure() = default;
};

} // namespace tradeshell
