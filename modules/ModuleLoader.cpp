/*
 * Opens shared libraries, checks their interface version and runs their initialiser.
 * LoadSystemModule, LoadModuleList and LoadPlugins all go through LoadModule and differ in what
 * they make of a false result: an exception, an error box or a log line. They share m_lastError,
 * which carries the reason to the caller, and m_libraries, which holds just the handles whose
 * initialiser returned normally and which UnloadAll closes.
 */
#include "ModuleLoader.h"

#include "modules/calls/ModuleCall.h"
#include "LibraryUnload.h"
#include "ModuleListFile.h"

#include "messages/MessageBoxes.h"
#include "startup/DebugSink.h"
#include "startup/Errors.h"
#include "startup/SysLog.h"

#include <tradeshell/exports.h>
#include <tradeshell/strings.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace tradeshell {

namespace {

namespace fs = std::filesystem;

// Spaces and control characters at either end, as the platform trims a path.
std::string TrimPath(const std::string& s)
{
    // e is one past the last kept character; text made of blanks alone ends with b == e and gives
    // an empty string. The casts keep the bytes of non-ASCII text, negative where char is signed,
    // from passing as control characters.
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::string FileNamePart(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string NotAModule(const std::string& file) { return "<RED>" + file + "</C>不是有效的模块!"; }

bool EndsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Appends the libraries of dir itself before those of its subfolders. dir must end with "/",
// because names are joined to it directly.
void Collect(const std::string& dir, std::vector<std::string>& files)
{
    std::vector<std::string> names, folders;
    std::error_code ec;
    // With an error_code a missing or unreadable folder does not throw: the walk ends with what it
    // has gathered so far.
    for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code statusError;
        // symlink_status does not follow links, so a linked folder fails this test, and
        // is_directory, which does follow them, then keeps it out of the files. A link to a
        // library file is accepted.
        if (it->symlink_status(statusError).type() == fs::file_type::directory)
            folders.push_back(name);
        else if (!it->is_directory(statusError) && EndsWith(name, ".so"))
            names.push_back(name);
    }
    // The file system gives names in no fixed order; sorting makes the load order repeatable.
    std::sort(names.begin(), names.end());
    std::sort(folders.begin(), folders.end());
    for (const std::string& name : names) files.push_back(dir + name);
    for (const std::string& folder : folders) Collect(dir + folder + "/", files);
}

} // namespace

TModuleLoader::TModuleLoader(IModuleService* service) : m_service(service) {}

TModuleLoader::~TModuleLoader() { UnloadAll(); }

void TModuleLoader::LogError(const std::string& text) const
{
    if (m_log)
        m_log->Error(text);
    else
        DebugOutput(text);
}

void TModuleLoader::LogDebug(const std::string& text) const
{
    if (m_log)
        m_log->Debug(text);
    else
        DebugOutput(text);
}

// Only for a library whose initialiser has not run yet, since closing it later could unmap code of
// objects it registered. The result is false so that LoadModule can return it directly.
bool TModuleLoader::Reject(void* library, std::string reason)
{
    m_lastError = std::move(reason);
    LogError(m_lastError);
    UnloadLibrary(library);
    return false;
}

bool TModuleLoader::LoadModule(const std::string& file, const std::string& kind, bool isSystem)
{
    // Set before any check, because RegisterModule names this file when a module registers an
    // object without a name from its initialiser.
    m_currentFile = FileNamePart(file);
    if (!IsLibraryKind(kind)) return false;

    std::string path = TrimPath(file);
    // A name without a folder would send dlopen searching the library path.
    if (path.find('/') == std::string::npos) path = "./" + path;
    // Clears an older error, so that the text read below belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes an unresolved function fail here instead of at its first call. RTLD_LOCAL
    // keeps a module's symbols from serving libraries loaded later, which matters as modules
    // export the same entry names.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        LogDebug("dlopen " + path + ": " + (reason ? reason : "?"));
        return false;
    }

    auto version = reinterpret_cast<TInterfaceVersionFunction>(dlsym(library, "InterfaceVersion"));
    if (!version) return Reject(library, NotAModule(m_currentFile));
    TStringSink versionText;
    TModuleFailure failure;
    if (!ModuleCall([&] { version(&versionText); }, failure)) {
        m_lastError = failure.message;
        return false;
    }
    if (versionText.text != kInterfaceVersion)
        return Reject(library, std::string("模块接口版本号与框架接口版本号不符!<BR>框架:") + kInterfaceVersion +
                                   " 模块:" + versionText.text);

    auto init = reinterpret_cast<TInitModuleFunction>(dlsym(library, isSystem ? "InitSysModule" : "InitModule"));
    if (!init) return Reject(library, NotAModule(m_currentFile));
    int32_t reserved = 0;
    if (!ModuleCall([&] { init(m_service, &reserved); }, failure)) {
        // Objects it registered may still be in use: the library stays loaded.
        m_lastError = failure.message;
        return false;
    }
    m_libraries.push_back(library);
    return true;
}

bool TModuleLoader::LoadSystemModule(const std::string& file, const std::string& kind)
{
    // Set first, so that it is the reason both for a missing file and for a library dlopen
    // refuses, where LoadModule sets no text of its own.
    m_lastError = kMissingSystemModule;
    std::error_code ec;
    if (!fs::exists(TrimPath(file), ec)) throw EShellError(m_lastError);
    if (!LoadModule(file, kind, true))
        throw EShellError("加载系统模块<RED>失败</C>!原因:<BR><RED>" + m_lastError);
    return true;
}

bool TModuleLoader::LoadModuleList(const std::string& modulesDir, const std::string& pluginsDir,
                                   TSystemConfig& config)
{
    std::error_code ec;
    fs::create_directories(modulesDir, ec);
    m_lastError = kModuleListFailure;
    const std::vector<TModuleListEntry> entries = ReadModuleListFile(modulesDir);
    for (const TModuleListEntry& entry : entries) {
        TModuleEntryPlan plan = PlanModuleEntry(entry, modulesDir, config.SingleModeFlag, config.SingleMarketFlag);
        if (plan.decision != TModuleEntryDecision::Load) continue;
        // The line stays even when the load below fails, so such an entry still counts in the
        // ModuleDirs check at the end.
        if (!plan.moduleDirsLine.empty() && config.ModuleDirs) config.ModuleDirs->Add(plan.moduleDirsLine.c_str());
        if (!LoadModule(plan.library, entry.kind, false))
            tradeshell::ShowError("加载模块[<BLUE>" + entry.name + "</C>]<RED>失败</C>!原因:<BR><RED>" + m_lastError);
    }
    bool result = LoadPlugins(pluginsDir);
    if (!config.ModuleDirs || config.ModuleDirs->Count() == 0) {
        m_lastError = kNoTradingMode;
        tradeshell::ShowError("加载模块失败!原因:<BR><RED>" + m_lastError);
        if (m_end) {
            m_end(0);
        } else {
            // _exit runs no destructors or exit handlers, so pending log lines have to be written
            // out first.
            if (m_log) m_log->Flush();
            _exit(0);
        }
    }
    return result;
}

std::vector<std::string> TModuleLoader::CollectPlugins(const std::string& pluginsDir)
{
    std::vector<std::string> files;
    Collect(pluginsDir, files);
    return files;
}

bool TModuleLoader::LoadPlugins(const std::string& pluginsDir)
{
    std::error_code ec;
    fs::create_directories(pluginsDir, ec);
    for (const std::string& file : CollectPlugins(pluginsDir)) {
        // Plug-ins loaded earlier in this loop have run code since the list was gathered; a file
        // that has gone by now is skipped without an error.
        if (!fs::exists(file, ec)) continue;
        if (!LoadModule(file, "DLL", false))
            LogError("加载插件模块[<BLUE>" + file + "</C>]<RED>失败</C>!原因:<BR><RED>" + m_lastError);
    }
    return true;
}

void TModuleLoader::UnloadAll()
{
    for (void* library : m_libraries) UnloadLibrary(library);
    // The destructor calls UnloadAll again after the module service has; the empty list keeps a
    // handle from being closed twice.
    m_libraries.clear();
}

} // namespace tradeshell
