// The installation-wide settings: the TSystemConfig record that modules read, and the object that
// fills it and owns its texts and lists. Created by the module service, which applies the
// Custom.ini overrides right after and the command line after those.
#pragma once

#include "StringList.h"

#include <tradeshell/records.h>

#include <memory>
#include <string>

#include "text/IniFile.h"
#include "text/LastError.h"
#include "text/WordReplace.h"

namespace tradeshell {

class TRunParamsHolder;

class TSystemConfigHolder {
public:
    // Create: builds the owned objects, LoginState 0, opens Config.ini in programDir (which ends
    // with "/") and loads [System]; both mode flags are cleared when both are set.
    explicit TSystemConfigHolder(std::string programDir);
    ~TSystemConfigHolder();

    TSystemConfigHolder(const TSystemConfigHolder&) = delete;
    TSystemConfigHolder& operator=(const TSystemConfigHolder&) = delete;

    TSystemConfig& Record() { return m_record; }
    const TSystemConfig& Record() const { return m_record; }
    const std::string& ProgramDir() const { return m_programDir; }

    // The text fields: SetText(&TSystemConfig::AppTitle, "...") keeps the text and points the
    // record's field at it.
    void SetText(const char* TSystemConfig::*field, std::string value);
    std::string Text(const char* TSystemConfig::*field) const;

    TStringListObject& WayList() { return m_wayList; }
    TStringListObject& ModuleDirs() { return m_moduleDirs; }
    TWordReplaceClass& WordReplace() { return *m_wordReplace; }
    TLastErrorClass& ErrorTexts() { return *m_errorTexts; }
    TIniFile& ConfigFile() { return *m_configFile; }

    // A Boolean of the kept-open Config.ini in any section.
    bool ReadFlag(const std::string& key, bool defaultValue, const std::string& section = "System") const;

    // Custom.ini [System]: both mode flags, the lock settings, and ActiveModuleName in single-market
    // mode. A missing file or key gives the defaults, replacing the Config.ini values.
    void ApplyCustomOverrides();
    // Command-line mode 1 sets SingleModeFlag, mode 2 SingleMarketFlag.
    void ApplyRunMode(uint8_t mode);

    // Saving, each opening Custom.ini, writing and closing it; false when it could not be written.
    // The four geometry keys from the record.
    bool SaveWindowSettings();
    // The mode flags when commandLineMode is 0, always the lock settings, ActiveModuleName in
    // single-market mode.
    bool SaveCustomSettings(uint8_t commandLineMode);

private:
    void Load();

    std::string m_programDir;
    TSystemConfig m_record{};
    std::unique_ptr<TIniFile> m_configFile;
    TStringListObject m_wayList;
    TStringListObject m_moduleDirs;
    std::unique_ptr<TWordReplaceClass> m_wordReplace;
    std::unique_ptr<TLastErrorClass> m_errorTexts;
    struct TTexts;
    std::unique_ptr<TTexts> m_texts;
};

// Certificate settings from CFCA.ini [Config], for modules.
class TCFCAAgentHolder {
public:
    explicit TCFCAAgentHolder(std::string programDir);

    TCFCAAgentHolder(const TCFCAAgentHolder&) = delete;
    TCFCAAgentHolder& operator=(const TCFCAAgentHolder&) = delete;

    TCFCAAgent& Record() { return m_record; }
    const TCFCAAgent& Record() const { return m_record; }

private:
    std::unique_ptr<TIniFile> m_file;
    TCFCAAgent m_record{};
    std::string m_subjectDN, m_issuerDN, m_serialNum, m_sm2CSPName, m_algorithm, m_cfcaHttp;
};

} // namespace tradeshell
