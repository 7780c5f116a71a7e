/*
 * Fills the settings record from [System] of Config.ini and keeps the memory its pointers lead to.
 * The constructor gives the text fields empty strings, hooks up the owned objects and then loads
 * the file. The caller may then lay Custom.ini over the record, and the command-line mode after
 * it; a later step overwrites an earlier one, so the order decides the result. Texts change
 * through SetText, which keeps string and pointer in step. Saving goes from the record into
 * Custom.ini.
 */
#include "SystemConfig.h"

#include <array>
#include <stdexcept>

namespace tradeshell {

namespace {

const std::string kSystem = "System";

} // namespace

// The texts the record points at. Each field has its own string for the life of the holder, so a
// pointer handed to a module stays valid until that very field is set again.
struct TSystemConfigHolder::TTexts {
    struct TEntry {
        const char* TSystemConfig::*field;
        std::string value;
    };
    // The array stays at one address for the holder's life. Short texts depend on that: a string
    // may keep their characters inside itself, so moving an entry would leave the record pointing
    // at old memory. A new text field needs a row here before SetText or Text accepts it.
    std::array<TEntry, 8> entries{{
        {&TSystemConfig::AppTitle, {}},
        {&TSystemConfig::MarketName, {}},
        {&TSystemConfig::MarketHttp, {}},
        {&TSystemConfig::ProtocolHttp, {}},
        {&TSystemConfig::DefaultWay, {}},
        {&TSystemConfig::ActiveTradeTypeID, {}},
        {&TSystemConfig::ActiveModuleName, {}},
        {&TSystemConfig::RegisterUrl, {}},
    }};

    TEntry& Find(const char* TSystemConfig::*field)
    {
        for (TEntry& e : entries)
            if (e.field == field) return e;
        throw std::invalid_argument("not a text field of the system configuration");
    }
};

TSystemConfigHolder::TSystemConfigHolder(std::string programDir)
    : m_programDir(std::move(programDir)), m_texts(std::make_unique<TTexts>())
{
    // Points every listed field at an empty string, so that none is null. Load sets the others but
    // not ActiveTradeTypeID, which stays empty until SetText is called for it.
    for (TTexts::TEntry& e : m_texts->entries) m_record.*e.field = e.value.c_str();
    m_record.WayList = &m_wayList;
    m_record.ModuleDirs = &m_moduleDirs;
    m_wordReplace = std::make_unique<TWordReplaceClass>(m_programDir);
    m_record.WordReplace = m_wordReplace.get();
    m_errorTexts = std::make_unique<TLastErrorClass>(m_programDir);
    m_record.ErrorTexts = m_errorTexts.get();
    m_record.LoginState = 0;
    m_configFile = std::make_unique<TIniFile>(m_programDir + "Config.ini");
    m_record.ConfigFile = m_configFile.get();
    // Comes last because it reads through m_configFile and stores through m_texts, so both must
    // exist by now.
    Load();
}

// Defined here because the unique_ptr needs the complete TTexts to delete it.
TSystemConfigHolder::~TSystemConfigHolder() = default;

void TSystemConfigHolder::SetText(const char* TSystemConfig::*field, std::string value)
{
    TTexts::TEntry& e = m_texts->Find(field);
    e.value = std::move(value);
    // Taken anew each time: the assignment may have replaced the buffer, and then the old pointer
    // is no longer valid.
    m_record.*field = e.value.c_str();
}

// Returns a copy of the kept string, which a later SetText cannot change.
std::string TSystemConfigHolder::Text(const char* TSystemConfig::*field) const
{
    return m_texts->Find(field).value;
}

void TSystemConfigHolder::Load()
{
    const TIniFile& ini = *m_configFile;
    TSystemConfig& r = m_record;
    SetText(&TSystemConfig::AppTitle, ini.ReadString(kSystem, "AppTitle", "交易客户端"));
    SetText(&TSystemConfig::MarketName, ini.ReadString(kSystem, "MarketName", "交易中心"));
    SetText(&TSystemConfig::MarketHttp, ini.ReadString(kSystem, "MarketHttp", ""));
    SetText(&TSystemConfig::ProtocolHttp, ini.ReadString(kSystem, "ProtocolHttp", ""));
    r.SingleModeFlag = ini.ReadBool(kSystem, "SingleModeFlag", false);
    r.SingleMarketFlag = ini.ReadBool(kSystem, "SingleMarketFlag", false);
    r.LastLoginHostFlag = ini.ReadBool(kSystem, "LastLoginHostFlag", true);
    r.ShowRegisterButton = ini.ReadBool(kSystem, "ShowRegisterButton", false);
    SetText(&TSystemConfig::RegisterUrl, ini.ReadString(kSystem, "RegisterUrl", ""));
    r.DefaultHeight = ini.ReadInteger(kSystem, "DefaultHeight", 425);
    r.DefaultWidth = ini.ReadInteger(kSystem, "DefaultWidth", 1000);
    r.DefaultLeft = ini.ReadInteger(kSystem, "DefaultLeft", 0);
    r.DefaultTop = ini.ReadInteger(kSystem, "DefaultTop", 0);
    r.AutoLockScreenFlag = ini.ReadBool(kSystem, "AutoLockScreenFlag", false);
    r.LockScreenTime = ini.ReadInteger(kSystem, "LockScreenTime", 10);
    SetText(&TSystemConfig::ActiveModuleName, ini.ReadString(kSystem, "ActiveModuleName", ""));
    r.DispWayFlag = ini.ReadBool(kSystem, "DispWayFlag", true);
    SetText(&TSystemConfig::DefaultWay, ini.ReadString(kSystem, "DefaultWay", ""));
    r.DisyAgreementFlag = ini.ReadBool(kSystem, "DisyAgreementFlag", true);
    r.HotKey = ini.ReadInteger(kSystem, "HotKey", 0);
    r.VisibleIcon = ini.ReadBool(kSystem, "VisibleIcon", true);
    r.DisplayCTPFlag = ini.ReadBool(kSystem, "DisplayCTPFlag", false);

    // The two modes exclude each other; only Config.ini is held to that.
    if (r.SingleModeFlag && r.SingleMarketFlag) {
        r.SingleModeFlag = false;
        r.SingleMarketFlag = false;
    }
}

bool TSystemConfigHolder::ReadFlag(const std::string& key, bool defaultValue, const std::string& section) const
{
    // Asks the file and not the record, so a flag changed by Custom.ini or the command line still
    // reads as Config.ini has it.
    return m_configFile->ReadBool(section, key, defaultValue);
}

void TSystemConfigHolder::ApplyCustomOverrides()
{
    // Every value is taken, present or not: a missing file or key stands for its default.
    TIniFile custom(m_programDir + "Custom.ini");
    TSystemConfig& r = m_record;
    r.SingleModeFlag = custom.ReadBool(kSystem, "SingleModeFlag", false);
    r.SingleMarketFlag = custom.ReadBool(kSystem, "SingleMarketFlag", false);
    r.AutoLockScreenFlag = custom.ReadBool(kSystem, "AutoLockScreenFlag", false);
    // With LockScreenTime 30 in Config.ini and no such key in Custom.ini, the result is 10, not
    // 30.
    r.LockScreenTime = custom.ReadInteger(kSystem, "LockScreenTime", 10);
    // Outside single-market mode the name loaded from Config.ini stays. In that mode a missing key
    // empties it.
    if (r.SingleMarketFlag)
        SetText(&TSystemConfig::ActiveModuleName, custom.ReadString(kSystem, "ActiveModuleName", ""));
}

// Only switches a flag on; a mode other than 1 or 2 changes nothing. Must follow
// ApplyCustomOverrides, which would overwrite the flag again.
void TSystemConfigHolder::ApplyRunMode(uint8_t mode)
{
    if (mode == 1) m_record.SingleModeFlag = true;
    if (mode == 2) m_record.SingleMarketFlag = true;
}

bool TSystemConfigHolder::SaveWindowSettings()
{
    TIniFile custom(m_programDir + "Custom.ini");
    custom.WriteInteger(kSystem, "DefaultHeight", m_record.DefaultHeight);
    custom.WriteInteger(kSystem, "DefaultWidth", m_record.DefaultWidth);
    custom.WriteInteger(kSystem, "DefaultLeft", m_record.DefaultLeft);
    custom.WriteInteger(kSystem, "DefaultTop", m_record.DefaultTop);
    return custom.UpdateFile();
}

bool TSystemConfigHolder::SaveCustomSettings(uint8_t commandLineMode)
{
    TIniFile custom(m_programDir + "Custom.ini");
    // A mode given on the command line is for this run only.
    if (commandLineMode == 0) {
        // After a start with mode 1 the record holds true; saving that would make later ordinary
        // starts single-mode as well.
        custom.WriteBool(kSystem, "SingleModeFlag", m_record.SingleModeFlag);
        custom.WriteBool(kSystem, "SingleMarketFlag", m_record.SingleMarketFlag);
    }
    custom.WriteBool(kSystem, "AutoLockScreenFlag", m_record.AutoLockScreenFlag);
    custom.WriteInteger(kSystem, "LockScreenTime", m_record.LockScreenTime);
    if (m_record.SingleMarketFlag)
        custom.WriteString(kSystem, "ActiveModuleName", Text(&TSystemConfig::ActiveModuleName));
    return custom.UpdateFile();
}

} // namespace tradeshell
