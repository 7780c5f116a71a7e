/*
 * Implements the service object that modules get in their initialiser: lookup of module objects
 * and form classes, a keyed data store, message boxes, main-window requests, settings and mailbox
 * handles. Calls into module objects are guarded by ModuleCall, so a failure ends in the log and a
 * neutral result. Window work asked for on another thread is queued as a task for the GUI thread
 * with its text copied, whereas Confirm waits for the answer. Separate locks cover the module
 * list, the form classes, receivers together with confirm requests, and the clock together with
 * the user text.
 */
#include "ModuleService.h"

#include "modules/calls/ClassName.h"
#include "modules/calls/ModuleCall.h"

#include "messages/MessageBoxes.h"
#include "net/NetworkService.h"
#include "net/PacketPool.h"
#include "net/TCPService.h"
#include "messages/Utilities.h"
#include "startup/DebugSink.h"
#include "startup/Errors.h"
#include "startup/SysLog.h"
#include "text/IniFile.h"

#include <tradeshell/strings.h>

#include <algorithm>
#include <filesystem>

namespace tradeshell {

namespace {

// The module service's own message: a Confirm handed over from another thread (wParam: the request).
constexpr uint32_t kConfirmRequest = 0x0401;
// 0xB00 with this lParam carries the address of a caption pointer in wParam.
constexpr intptr_t kFrameCaptionRequest = 2012;

enum TLevel { kError, kInfo, kDebug };

std::string Str(const char* text) { return text ? std::string(text) : std::string(); }

// A trader id as one folder name: it can neither climb out of "Users" nor name a deeper folder.
std::string FolderName(const std::string& traderId)
{
    // "a/../b" becomes "a_.._b", "." becomes "_" and ".." becomes "__". An empty id stays empty,
    // which UserFolder tests for.
    std::string name = traderId;
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    if (name == "." || name == "..") name.assign(name.size(), '_');
    return name;
}

} // namespace

// A module's IMessageReceiver behind a mailbox handle; its calls are guarded.
class TModuleService::TReceiverAdapter final : public IMailReceiver {
public:
    TReceiverAdapter(TModuleService& owner, IMessageReceiver* receiver) : m_owner(owner), m_receiver(receiver) {}

    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        // The receiver may unregister itself (and so this adapter) while it runs: only locals after it.
        TModuleService& owner = m_owner;
        IMessageReceiver* receiver = m_receiver;
        intptr_t result = 0;
        TModuleFailure failure;
        if (!ModuleCall([&] { result = receiver->HandleMessage(message, wParam, lParam); }, failure)) {
            owner.LogFailure(failure);
            return 0;
        }
        return result;
    }

private:
    TModuleService& m_owner;
    // Not owned: the receiver has to live until its handle is unregistered.
    IMessageReceiver* m_receiver;
};

// One question from a thread other than the GUI thread. It lives on the asking thread's stack and
// travels by address; HandleMessage reads the text and writes result while that thread waits.
struct TModuleService::TConfirmRequest {
    std::string text;
    int32_t buttonSet = 0;
    int32_t result = 0;
};

// ---------------------------------------------------------------------------------------------
// Construction and unloading

TModuleService::TModuleService(std::string programDir, const std::vector<std::string>& parameters,
                               intptr_t parentWindow, ISetInModuleService* hostService)
    : m_parentWindow(parentWindow),
      m_hostService(hostService),
      m_store(std::make_unique<TDataProvider>()),
      m_loader(static_cast<IModuleService*>(this)),
      m_tradeClock(std::make_unique<TTradeDateTime>()),
      m_settings(ReadStartSettings(std::move(programDir), parameters)),
      m_config(&m_settings.config->Record())
{
}

// Takes things apart from the outside in: the handles through which messages arrive, the pointers
// to module objects, the store's values, the libraries, and the settings last. The store is
// emptied before the libraries are closed but destroyed after them, so clean-up code that runs
// during dlclose still finds a store object.
TModuleService::~TModuleService()
{
    ReleaseWindowHandle();
    {
        std::lock_guard guard(m_receiverMutex);
        TMailbox* mailbox = Mailbox();
        // The mailbox was given bare pointers to the adapters, so their handles are withdrawn
        // before the adapters are destroyed.
        for (auto& [handle, adapter] : m_receivers)
            if (mailbox) mailbox->Unregister(handle);
        m_receivers.clear();
    }
    m_tradeClock.reset();
    {
        std::lock_guard guard(m_moduleLock);
        m_modules.Clear();
    }
    {
        std::lock_guard guard(m_formClassLock);
        m_formClasses.clear();
    }
    // Values in the store may be strings or objects made by a module: they are released through
    // their library's code, so before the libraries go.
    m_store->Clear();
    m_loader.UnloadAll();
    m_store.reset();
    m_config = nullptr;
    m_settings.config.reset();
    m_settings.certificates.reset();
}

void TModuleService::SetLog(TSysLog* log)
{
    // The loader writes to the log by itself and needs the same pointer. Neither owns it, and with
    // null both fall back to DebugOutput.
    m_log = log;
    m_loader.SetLog(log);
}

// ---------------------------------------------------------------------------------------------
// Helpers

void TModuleService::Log(int level, const std::string& text) const
{
    if (!m_log) {
        DebugOutput(text);
        return;
    }
    switch (level) {
    case kError: m_log->Error(text); break;
    case kInfo: m_log->Info(text); break;
    default: m_log->Debug(text); break;
    }
}

void TModuleService::LogFailure(const TModuleFailure& failure) { Log(kError, failure.Text()); }

// Asks a module object for an interface. A refusal and a failed call both give null, but only the
// failed call is logged, so callers can probe for optional interfaces without filling the log.
// object must not be null.
template <class Interface>
Interface* TModuleService::Query(IInterface* object)
{
    void* result = nullptr;
    int32_t answer = kResultNoInterface;
    TModuleFailure failure;
    if (!ModuleCall([&] { answer = object->QueryInterface(Interface::IID, &result); }, failure)) {
        LogFailure(failure);
        return nullptr;
    }
    // The cast from void* holds only if the module stored a pointer of exactly the interface type
    // asked for, not one to its own derived class.
    return answer == kResultOk ? static_cast<Interface*>(result) : nullptr;
}

// False when object is null, lacks IModule or fails while answering. name is then left untouched,
// so DeregisterModule, which ignores the result, shows an empty name in that case.
bool TModuleService::ModuleNameOf(IInterface* object, std::string& name)
{
    IModule* module = object ? Query<IModule>(object) : nullptr;
    if (!module) return false;
    TStringSink sink;
    TModuleFailure failure;
    if (!ModuleCall([&] { module->ModuleName(&sink); }, failure)) {
        LogFailure(failure);
        return false;
    }
    name = std::move(sink.text);
    return true;
}

namespace {

// The sink is implemented by the caller, so even handing over a text is a guarded call. The length
// is in bytes, not characters, and a null sink is ignored.
void PutText(IStringSink* out, const std::string& text, TModuleService& service)
{
    if (!out) return;
    TModuleFailure failure;
    if (!ModuleCall([&] { out->SetText(text.c_str(), int32_t(text.size())); }, failure)) service.LogFailure(failure);
}

} // namespace

// Without a mailbox there is no way to hand work over, so any thread counts as the GUI thread and
// does its work directly.
bool TModuleService::OnGuiThread() const
{
    TMailbox* mailbox = Mailbox();
    return !mailbox || mailbox->IsGuiThread();
}

// Runs the task at once on the calling thread when there is no mailbox. Otherwise the caller may
// have returned before the task runs, so a task must own the text it uses; this is why the lambdas
// capture std::string copies instead of the char pointers they were given.
void TModuleService::Queue(std::function<void()> task)
{
    if (TMailbox* mailbox = Mailbox())
        mailbox->PostTask(std::move(task));
    else
        task();
}

// An answer of 0 can come from the window or mean that there is no mailbox or no main window.
intptr_t TModuleService::SendToMainWindow(uint32_t message, intptr_t wParam, intptr_t lParam)
{
    TMailbox* mailbox = Mailbox();
    if (!mailbox || m_mainWindow == 0) return 0;
    return mailbox->Send(m_mainWindow, message, wParam, lParam);
}

void TModuleService::ShowErrorBox(const std::string& text)
{
    if (!OnGuiThread()) {
        // The task holds its own copy of the text and uses nothing of the service.
        Queue([text] { tradeshell::ShowError(text); });
        return;
    }
    tradeshell::ShowError(text);
}

TSystemConfig& TModuleService::CurrentConfig() const { return m_config ? *m_config : m_settings.config->Record(); }

// Creates the folder on the way, so that a module normally gets a path it can write to at once. A
// failure is dropped and the path is returned all the same.
std::string TModuleService::Folder(const std::string& path) const
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return path;
}

// Single-market mode takes precedence over the trader. With the users folder "u/" the result is
// "u/Market/" in that mode, "u/A_B/" for the trader id "A/B", and "u/" itself while no id is
// stored.
std::string TModuleService::UserFolder() const
{
    std::string folder = m_settings.folders.users;
    if (CurrentConfig().SingleMarketFlag) return Folder(folder.append("Market/"));
    std::string trader = FolderName(m_store->GetString("Trade.TraderID"));
    if (!trader.empty()) folder.append(trader).append("/");
    return Folder(folder);
}

// ---------------------------------------------------------------------------------------------
// Loading and the start check

bool TModuleService::LoadModule(const std::string& file, const std::string& kind, bool isSystem)
{
    return m_loader.LoadModule(file, kind, isSystem);
}

bool TModuleService::LoadSystemModule(const std::string& file, const std::string& kind)
{
    return m_loader.LoadSystemModule(file, kind);
}

bool TModuleService::LoadModuleList(const std::string& modulesDir)
{
    return m_loader.LoadModuleList(modulesDir, m_settings.folders.plugins, CurrentConfig());
}

bool TModuleService::LoadPlugins() { return m_loader.LoadPlugins(m_settings.folders.plugins); }

// Asks the registered system modules in list order and stops at the first that refuses. True
// therefore needs at least one system module and the consent of each one asked; objects without
// ISysModule are passed over. Having none is an EShellError, not a false result.
bool TModuleService::RunStartCheck()
{
    bool found = false, result = false;
    std::string message;
    {
        std::lock_guard guard(m_moduleLock);
        // Objects registered during a Check wait for the next walk, as with a fixed count.
        const int count = m_modules.Count();
        // The second bound covers objects deregistered during a Check: the list may have become
        // shorter than count, and Get must not run past its end.
        for (int i = 0; i < count && i < m_modules.Count(); ++i) {
            ISysModule* sysModule = Query<ISysModule>(m_modules.Get(i));
            if (!sysModule) continue;
            found = true;
            result = false;
            TModuleFailure failure;
            // A Check that fails counts as a refusal, and the module is still asked for its
            // message afterwards.
            if (!ModuleCall([&] { result = sysModule->Check(); }, failure)) {
                LogFailure(failure);
                result = false;
            }
            if (!result) {
                TStringSink sink;
                if (!ModuleCall([&] { sysModule->GetMessage(&sink); }, failure)) LogFailure(failure);
                message = std::move(sink.text);
                break;
            }
        }
    }
    if (!found) throw EShellError(kNoSystemModule);
    // Shown after the lock's scope has ended, so that an open box does not keep other threads from
    // the module list.
    if (!result) ShowErrorBox(message);
    return result;
}

// Hands out the list itself, not a copy. Each call must be paired with one UnlockModules, and the
// reference must not be used after that.
TModuleList& TModuleService::LockModules()
{
    m_moduleLock.Enter();
    return m_modules;
}

void TModuleService::UnlockModules() { m_moduleLock.Leave(); }

bool TModuleService::SaveWindowSettings() { return m_settings.config->SaveWindowSettings(); }

bool TModuleService::SaveCustomSettings() { return m_settings.config->SaveCustomSettings(m_settings.runParams->Mode()); }

// ---------------------------------------------------------------------------------------------
// Module objects (slots 3-10)

bool TModuleService::RegisterModule(IInterface* object)
{
    if (!object) return false;
    // Holds the text of a refusal until the lock is released, because the box at the end may stay
    // open for long. Empty means no objection so far.
    std::string message;
    if (!Query<IModule>(object)) {
        message = "<RED>" + ModuleClassName(object) + "</C>未实现<RED>IModule</C>接口!";
    } else {
        std::string name;
        if (!ModuleNameOf(object, name)) return false; // the failure is logged
        // An object without a name cannot identify itself, so the message names the file the
        // loader is working on.
        if (TrimBlanks(name).empty()) {
            message = "<RED>" + m_loader.CurrentFile() + "</C>:模块名不能为空!";
        } else {
            // The search and the Add share one lock, so two threads cannot both register the same
            // name. Letter case does not count: an installed "Quote" blocks "QUOTE". An installed
            // object that fails to give its name is no obstacle.
            std::lock_guard guard(m_moduleLock);
            for (int i = 0; i < m_modules.Count() && message.empty(); ++i) {
                std::string other;
                if (ModuleNameOf(m_modules.Get(i), other) && SameText(other, name))
                    message = "<RED>" + other + "</C>模块已安装!";
            }
            if (message.empty()) {
                m_modules.Add(object);
                return true;
            }
        }
    }
    Log(kError, message);
    ShowErrorBox(message);
    return false;
}

// True means that the object is not in the list afterwards, so one that was never registered also
// gets true. An object that offers IModuleFrame stays listed, and the user is told why once the
// lock is released.
bool TModuleService::DeregisterModule(IInterface* object)
{
    if (!object) return false;
    std::string message;
    {
        std::lock_guard guard(m_moduleLock);
        if (m_modules.IndexOf(object) < 0) return true;
        if (!Query<IModuleFrame>(object)) {
            m_modules.Remove(object);
            return true;
        }
        std::string name;
        ModuleNameOf(object, name);
        message = "模块[<BLUE>" + name + "</C>]的<RED>IModuleFrame</C>接口已被使用,不能进行移除";
    }
    ShowErrorBox(message);
    return false;
}

// The last registration of a name wins and keeps the place of the first, in any letter case. The
// result is true in either case. A null name is filed under the empty string.
bool TModuleService::RegisterFormClass(const char* name, IFormClass* formClass)
{
    std::string key = Str(name);
    std::lock_guard guard(m_formClassLock);
    for (TFormClassItem& item : m_formClasses)
        if (SameText(item.name, key)) {
            item.formClass = formClass;
            return true;
        }
    m_formClasses.push_back({key, formClass});
    return true;
}

IFormClass* TModuleService::FindFormClass(const char* name)
{
    std::string key = Str(name);
    std::lock_guard guard(m_formClassLock);
    for (const TFormClassItem& item : m_formClasses)
        if (SameText(item.name, key)) return item.formClass;
    return nullptr;
}

ITCP_Service* TModuleService::GetLink(const char* kind)
{
    return m_network && kind ? m_network->GetLink(kind) : nullptr;
}

THostItem* TModuleService::GetServerHost(const char* kind, bool race)
{
    return m_network && kind ? m_network->SelectHost(kind, race) : nullptr;
}

// The caller must hold m_moduleLock. Names are not cached: each object is asked again during a
// search, and one that fails to answer is logged and passed over.
IInterface* TModuleService::FindModuleLocked(const std::string& name)
{
    for (int i = 0; i < m_modules.Count(); ++i) {
        std::string other;
        if (ModuleNameOf(m_modules.Get(i), other) && SameText(other, name)) return m_modules.Get(i);
    }
    return nullptr;
}

IInterface* TModuleService::FindModule(const char* name)
{
    std::lock_guard guard(m_moduleLock);
    return FindModuleLocked(Str(name));
}

// Holds the module lock during the command, so no other thread can deregister the target while it
// runs; in return a long command keeps other threads waiting for the list. False covers an unknown
// module, one without IModuleCommand, a failed call and the command's own false.
bool TModuleService::ExecuteModuleCommand(const char* moduleName, const char* command, int32_t parameter)
{
    std::lock_guard guard(m_moduleLock);
    IInterface* object = FindModuleLocked(Str(moduleName));
    IModuleCommand* target = object ? Query<IModuleCommand>(object) : nullptr;
    if (!target) return false;
    const std::string commandText = Str(command);
    bool result = false;
    TModuleFailure failure;
    if (!ModuleCall([&] { result = target->Execute(commandText.c_str(), parameter); }, failure)) {
        LogFailure(failure);
        return false;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Data store (slots 11-14)

bool TModuleService::GetData(const char* key, TDataInfo* out)
{
    return out && m_store->GetData(Str(key), *out);
}

void TModuleService::GetString(const char* key, IStringSink* out) { PutText(out, m_store->GetString(Str(key)), *this); }

// A null value is ignored here, whereas SetString stores a null as empty text.
void TModuleService::SetData(const char* key, const TDataInfo* value)
{
    if (value) m_store->SetData(Str(key), *value);
}

void TModuleService::SetString(const char* key, const char* value) { m_store->SetString(Str(key), Str(value)); }

// ---------------------------------------------------------------------------------------------
// Boxes, status, wait, pop-ups (slots 15-25, 29)

void TModuleService::ShowInfo(const char* text)
{
    // Off the GUI thread the method queues a call of itself with a copy of the text, since the
    // caller's pointer may be gone by then. When the task runs, OnGuiThread holds and the second
    // part shows the box. The other box, wait and status methods follow the same pattern.
    if (!OnGuiThread()) return Queue([this, t = Str(text)] { ShowInfo(t.c_str()); });
    tradeshell::ShowInfo(Str(text));
}

void TModuleService::ShowSuccess(const char* text)
{
    if (!OnGuiThread()) return Queue([this, t = Str(text)] { ShowSuccess(t.c_str()); });
    tradeshell::ShowSuccess(Str(text));
}

void TModuleService::ShowWarning(const char* text)
{
    if (!OnGuiThread()) return Queue([this, t = Str(text)] { ShowWarning(t.c_str()); });
    tradeshell::ShowWarning(Str(text));
}

void TModuleService::ShowError(const char* text)
{
    if (!OnGuiThread()) return Queue([this, t = Str(text)] { ShowError(t.c_str()); });
    tradeshell::ShowError(Str(text));
}

// Blocks the calling thread until there is an answer. On the GUI thread the box is shown directly;
// from another thread the request goes to the service's own handle, and HandleMessage fills in the
// result. A request that is not handled leaves the initial 0. The two unnamed parameters are
// ignored.
int32_t TModuleService::Confirm(const char* text, int32_t buttonSet, const char*, int32_t)
{
    TMailbox* mailbox = Mailbox();
    if (!mailbox || mailbox->IsGuiThread()) return tradeshell::Confirm(Str(text), buttonSet);
    TConfirmRequest request;
    request.text = Str(text);
    request.buttonSet = buttonSet;
    {
        std::lock_guard guard(m_receiverMutex);
        // Listed before it is sent, because HandleMessage answers only requests it finds in this
        // list.
        m_confirmRequests.push_back(&request);
    }
    mailbox->Send(GetWindowHandle(), kConfirmRequest, reinterpret_cast<intptr_t>(&request), 0);
    // Taken off the list before request goes out of scope, so a later message carrying the same
    // address is not followed into a dead stack frame. The find succeeds because only the thread
    // that added an entry removes it.
    std::lock_guard guard(m_receiverMutex);
    m_confirmRequests.erase(std::find(m_confirmRequests.begin(), m_confirmRequests.end(), &request));
    return request.result;
}

intptr_t TModuleService::HandleMessage(uint32_t message, intptr_t wParam, intptr_t)
{
    if (message != kConfirmRequest) return 0;
    // Just a number until the list confirms it: it is compared but not dereferenced before that.
    auto* request = reinterpret_cast<TConfirmRequest*>(wParam);
    {
        // Only a request a waiting thread made: anyone can post to the handle.
        std::lock_guard guard(m_receiverMutex);
        if (std::find(m_confirmRequests.begin(), m_confirmRequests.end(), request) == m_confirmRequests.end())
            return 0;
    }
    // The mutex is free while the box is open, so other threads can go on registering receivers
    // and queueing their own questions. The request stays valid meanwhile because its thread is
    // still waiting in Send.
    request->result = tradeshell::Confirm(request->text, request->buttonSet);
    return request->result;
}

void TModuleService::ShowStatusText(const char* text, int32_t error)
{
    if (!OnGuiThread()) return Queue([this, t = Str(text), error] { ShowStatusText(t.c_str(), error); });
    // The window gets the address of a char pointer, not the text itself. A local is enough
    // because the message is sent and not posted.
    const char* textPointer = text ? text : "";
    SendToMainWindow(kMainStatusText, reinterpret_cast<intptr_t>(&textPointer), error);
}

void TModuleService::ShowWait(const char* text, int32_t timeoutMs)
{
    if (!OnGuiThread()) return Queue([this, t = Str(text), timeoutMs] { ShowWait(t.c_str(), timeoutMs); });
    tradeshell::ShowWait(Str(text), timeoutMs);
}

void TModuleService::HideWait(bool all)
{
    if (!OnGuiThread()) return Queue([this, all] { HideWait(all); });
    tradeshell::HideWait(all);
}

void TModuleService::ShowPopup(const char* text, const char* title, IPopupDetail* detail, bool stay)
{
    if (!OnGuiThread())
        return Queue([this, t = Str(text), ti = Str(title), detail, stay] { ShowPopup(t.c_str(), ti.c_str(), detail, stay); });
    TPopupDetailAction action;
    // Without a detail object the action stays empty. With one, only its pointer is kept, so the
    // object must live as long as the pop-up can be clicked; a failure in the click is logged, as
    // the caller has long returned.
    if (detail)
        action = [this, detail] {
            TModuleFailure failure;
            if (!ModuleCall([&] { detail->DetailClicked(); }, failure)) LogFailure(failure);
        };
    tradeshell::ShowPopup(Str(text), Str(title), std::move(action), stay);
    // Posted rather than sent, so showing the pop-up does not wait for the main window.
    if (stay && m_mainWindow != 0)
        if (TMailbox* mailbox = Mailbox()) mailbox->Post(m_mainWindow, kMainNewMessage, 0, 0);
}

void TModuleService::ShowPopup2(const char* text, bool stay) { ShowPopup(text, "", nullptr, stay); }

void TModuleService::ShowPopup3(const char* text) { ShowPopup2(text, false); }

// The window's answer is available only on the GUI thread. Elsewhere the request is queued and the
// caller gets 0 at once.
int32_t TModuleService::SetProgress(int32_t maximum, int32_t position)
{
    if (!OnGuiThread()) {
        Queue([this, maximum, position] { SetProgress(maximum, position); });
        return 0;
    }
    return int32_t(SendToMainWindow(kMainProgress, maximum, position));
}

// ---------------------------------------------------------------------------------------------
// Log (slots 26-28)

void TModuleService::LogInfo(const char* text) { Log(kInfo, Str(text)); }

void TModuleService::LogError(const char* text) { Log(kError, Str(text)); }

void TModuleService::LogDebug(const char* text) { Log(kDebug, Str(text)); }

// ---------------------------------------------------------------------------------------------
// Folders and the version (slots 30-36, 40)

void TModuleService::GetProgramDir(IStringSink* out) { PutText(out, m_settings.folders.program, *this); }

void TModuleService::GetModulesDir(IStringSink* out) { PutText(out, Folder(m_settings.folders.modules), *this); }

void TModuleService::GetPluginsDir(IStringSink* out) { PutText(out, Folder(m_settings.folders.plugins), *this); }

// Worked out anew at each call, so the folder follows changes of the trader id and of the
// single-market flag.
void TModuleService::GetUserDir(IStringSink* out) { PutText(out, UserFolder(), *this); }

void TModuleService::GetResourceDir(IStringSink* out) { PutText(out, Folder(m_settings.folders.resource), *this); }

void TModuleService::GetNewsDir(IStringSink* out) { PutText(out, Folder(m_settings.folders.news), *this); }

void TModuleService::GetDataDir(IStringSink* out) { PutText(out, Folder(m_settings.folders.data), *this); }

void TModuleService::GetVersionText(IStringSink* out) { PutText(out, tradeshell::GetVersionText(), *this); }

// ---------------------------------------------------------------------------------------------
// Settings, clock, user text, command line (slots 46-55)

TCFCAAgent* TModuleService::GetCertAgent() { return &m_settings.certificates->Record(); }

bool TModuleService::ReCheck()
{
    // Both marks are set before the check, so that a system module can already read them in its
    // Check. They stay set when the check fails.
    CurrentConfig().LoginState = 1;
    m_store->SetString("Login.Flag", "1");
    try {
        return RunStartCheck();
    } catch (const std::exception& e) {
        // No exception crosses into the module that asked.
        Log(kError, e.what());
        ShowErrorBox(e.what());
        return false;
    }
}

double TModuleService::GetTradeTime()
{
    std::lock_guard guard(m_clockMutex);
    return m_tradeClock->Get();
}

void TModuleService::SetTradeTime(double value)
{
    std::lock_guard guard(m_clockMutex);
    m_tradeClock->Set(value);
}

void TModuleService::GetUserText(IStringSink* out)
{
    // Copied under the lock and handed over after it, so the sink, which is the caller's code and
    // may call back into the service, does not run with the mutex held.
    std::string text;
    {
        std::lock_guard guard(m_clockMutex);
        text = m_userText;
    }
    PutText(out, text, *this);
}

void TModuleService::SetUserText(const char* text)
{
    std::lock_guard guard(m_clockMutex);
    m_userText = Str(text);
}

// The record is borrowed, not copied, and must stay valid until another one replaces it or the
// service is destroyed. Null makes CurrentConfig fall back to the record read at the start.
void TModuleService::SetConfig(TSystemConfig* config) { m_config = config; }

void TModuleService::GetRunParams(TRunParams* out)
{
    if (out) *out = m_settings.runParams->Record();
}

void TModuleService::SetRunParams(const TRunParams* params)
{
    // Assign changes the object in m_settings, so GetRunParams and the mode SaveCustomSettings
    // uses both come from it afterwards.
    if (params) m_settings.runParams->Assign(*params);
}

// ---------------------------------------------------------------------------------------------
// Main-window requests (slots 56-59)

void TModuleService::ExecuteAction(const char* actionName)
{
    if (!OnGuiThread()) return Queue([this, n = Str(actionName)] { ExecuteAction(n.c_str()); });
    // The message is posted and read after this method has returned, so the text and the pointer
    // to it are members, not locals. The pointer is taken again after each assignment, because the
    // string may have moved its buffer.
    m_pendingAction = Str(actionName);
    m_pendingActionText = m_pendingAction.c_str();
    if (m_mainWindow != 0)
        if (TMailbox* mailbox = Mailbox())
            mailbox->Post(m_mainWindow, kMainExecuteAction, reinterpret_cast<intptr_t>(&m_pendingActionText), 0);
}

// lParam tells entering (1) from leaving (0). SendMainMessage takes the message last, unlike
// SendToMainWindow.
intptr_t TModuleService::EnterFullScreen() { return SendMainMessage(0, 1, kMainFullScreen); }

intptr_t TModuleService::LeaveFullScreen() { return SendMainMessage(0, 0, kMainFullScreen); }

intptr_t TModuleService::SendMainMessage(intptr_t wParam, intptr_t lParam, uint32_t message)
{
    // Message 0 stands for kMainFrame. It is replaced first because the caption test below
    // compares the real message number.
    if (message == 0) message = kMainFrame;
    if (!OnGuiThread()) {
        if (message == kMainFrame && lParam == kFrameCaptionRequest && wParam != 0) {
            // The caption the address points at is the caller's: copy it for the later send.
            const char* caption = *reinterpret_cast<const char* const*>(wParam);
            Queue([this, c = Str(caption), lParam] {
                // c belongs to the task, so the address of this local pointer is good for the
                // whole send.
                const char* captionPointer = c.c_str();
                SendToMainWindow(kMainFrame, reinterpret_cast<intptr_t>(&captionPointer), lParam);
            });
        } else {
            // wParam and lParam travel as plain numbers; an address in them is not copied and must
            // still be valid when the task runs.
            Queue([this, wParam, lParam, message] { SendToMainWindow(message, wParam, lParam); });
        }
        return 0;
    }
    return SendToMainWindow(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// IMailboxService

intptr_t TModuleService::RegisterReceiver(IMessageReceiver* receiver)
{
    TMailbox* mailbox = Mailbox();
    if (!receiver || !mailbox) return 0;
    auto adapter = std::make_unique<TReceiverAdapter>(*this, receiver);
    // Held from before Register until the adapter is stored, so UnregisterReceiver on another
    // thread cannot look for the handle before it is in the map. If Register gives 0, nothing is
    // stored and the adapter goes when the method returns.
    std::lock_guard guard(m_receiverMutex);
    TMailHandle handle = mailbox->Register(adapter.get());
    if (handle != 0) m_receivers.emplace(handle, std::move(adapter));
    return handle;
}

void TModuleService::UnregisterReceiver(intptr_t handle)
{
    // Declared outside the lock's scope, so the adapter is destroyed after the mutex is released.
    // Only the adapter goes; the module's receiver is left alone. An unknown handle is ignored, so
    // unregistering twice does no harm.
    std::unique_ptr<TReceiverAdapter> adapter;
    {
        std::lock_guard guard(m_receiverMutex);
        auto it = m_receivers.find(handle);
        if (it == m_receivers.end()) return;
        if (TMailbox* mailbox = Mailbox()) mailbox->Unregister(handle);
        adapter = std::move(it->second);
        m_receivers.erase(it);
    }
}

bool TModuleService::PostMessage(intptr_t handle, uint32_t message, intptr_t wParam, intptr_t lParam)
{
    TMailbox* mailbox = Mailbox();
    return mailbox && mailbox->Post(handle, message, wParam, lParam);
}

// Without a mailbox nothing is delivered and the result is 0, which a receiver may also answer;
// PostMessage tells the caller by returning false.
intptr_t TModuleService::SendMessage(intptr_t handle, uint32_t message, intptr_t wParam, intptr_t lParam)
{
    TMailbox* mailbox = Mailbox();
    return mailbox ? mailbox->Send(handle, message, wParam, lParam) : 0;
}

// ---------------------------------------------------------------------------------------------
// IModuleFailure

void TModuleService::ReportFailure(const char* className, const char* message)
{
    // Inside a guarded call on this thread the report goes into that call's slot and nothing is
    // logged here. Outside one no slot is open, so the failure is logged at once.
    if (!RecordModuleFailure(className, message)) LogFailure({Str(className), Str(message)});
}

} // namespace tradeshell
