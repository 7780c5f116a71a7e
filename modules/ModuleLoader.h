// Loading the module libraries: one library (LoadModule), the system module, the libraries listed
// in Modules/Modules.xml and every library under Plugins. Libraries stay loaded, in load order,
// until UnloadAll (the module service's destruction). GUI thread.
#pragma once

#include <tradeshell/records.h>

#include <functional>
#include <string>
#include <vector>

namespace tradeshell {

class IModuleService;
class TSysLog;

inline constexpr const char* kMissingSystemModule = "缺少系统模块,系统无法正常启动!";
inline constexpr const char* kNoTradingMode = "系统参数设置错误,没有启用交易模式!";

class TModuleLoader {
public:
    // How the process ends when no trading mode is enabled.
    using TProcessEnd = std::function<void(int exitCode)>;

    // service is what the initialisers get; it outlives the loader.
    explicit TModuleLoader(IModuleService* service);
    ~TModuleLoader(); // UnloadAll

    TModuleLoader(const TModuleLoader&) = delete;
    TModuleLoader& operator=(const TModuleLoader&) = delete;

    void SetLog(TSysLog* log) { m_log = log; }
    // Empty: hand the log's pending lines to disk and _exit.
    void SetProcessEnd(TProcessEnd end) { m_end = std::move(end); }

    // Loads file (trimmed) when kind is "DLL": checks "InterfaceVersion" against "3.0.1" exactly and
    // calls "InitSysModule" (isSystem) or "InitModule". False on any failure with the reason in
    // LastError; a library that cannot be opened leaves LastError as it was.
    bool LoadModule(const std::string& file, const std::string& kind, bool isSystem);
    // Throws EShellError when the file is missing or does not load.
    bool LoadSystemModule(const std::string& file, const std::string& kind);
    // The entries of modulesDir + "Modules.xml" (created folder when missing), then the plug-ins of
    // pluginsDir; each loaded entry with a short name adds a line to config.ModuleDirs. A listed
    // module that fails shows the error box. Without any ModuleDirs line afterwards it shows the
    // error box and ends the process with exit code 0. Throws EShellError when the list cannot be
    // read. Returns LoadPlugins' result.
    bool LoadModuleList(const std::string& modulesDir, const std::string& pluginsDir, TSystemConfig& config);
    // Every *.so under pluginsDir (created when missing): in each folder its files by name, then its
    // subfolders by name, depth first; names starting with "." are left out, linked folders are not
    // entered. A failure is only logged. Always true.
    bool LoadPlugins(const std::string& pluginsDir);

    // Unloads every library in load order, ignoring errors.
    void UnloadAll();

    const std::string& LastError() const { return m_lastError; }
    const std::string& CurrentFile() const { return m_currentFile; }
    size_t LibraryCount() const { return m_libraries.size(); }

    // The plug-in files in the order LoadPlugins tries them.
    static std::vector<std::string> CollectPlugins(const std::string& pluginsDir);

private:
    bool Reject(void* library, std::string reason);
    void LogError(const std::string& text) const;
    void LogDebug(const std::string& text) const;

    IModuleService* m_service;
    TSysLog* m_log = nullptr;
    TProcessEnd m_end;
    std::vector<void*> m_libraries;
    std::string m_lastError;
    std::string m_currentFile;
};

} // namespace tradeshell
