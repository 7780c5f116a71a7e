// An IModuleService for loading module libraries in tests: it keeps what a library registers, a
// data store of plain strings, the status texts and the failures reported through IModuleFailure.
// Everything else answers nothing.
#pragma once

#include <tradeshell/tradeshell.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tradeshell::test {

// Stands in for the shell's service: a test passes it to a library's init export, the library
// calls back into it, and the test then reads the public containers directly. Service calls and
// failure reports reach the same object because it implements both interfaces. The containers are
// only added to or overwritten, so results from several libraries sharing one instance accumulate
// in call order.
class TRecordingModuleService final : public TModuleObject<IModuleService, IModuleFailure> {
public:
    // Borrowed pointers in registration order, never released here. They are usable only while the
    // library that registered them stays open.
    std::vector<IInterface*> registered;
    // Keys match exactly, including case, whereas the shell's own store finds "Quotes.Count" under
    // "quotes.count".
    std::map<std::string, std::string> strings;
    std::vector<std::string> statusTexts;
    std::vector<std::pair<std::string, std::string>> failures;

    std::string Value(const std::string& key) const
    {
        // find adds no entry for an unknown key, so a missing key and a stored empty text both
        // give "".
        auto it = strings.find(key);
        return it == strings.end() ? std::string() : it->second;
    }

    bool RegisterModule(IInterface* object) override
    {
        // Null is refused and leaves no entry; the same object registered twice would count twice.
        if (!object) return false;
        registered.push_back(object);
        return true;
    }
    // Reports success but keeps the entry, so the size of registered counts registrations, not
    // objects still registered.
    bool DeregisterModule(IInterface*) override { return true; }
    bool RegisterFormClass(const char*, IFormClass*) override { return true; }
    IFormClass* FindFormClass(const char*) override { return nullptr; }
    ITCP_Service* GetLink(const char*) override { return nullptr; }
    THostItem* GetServerHost(const char*, bool) override { return nullptr; }
    IInterface* FindModule(const char*) override { return nullptr; }
    bool ExecuteModuleCommand(const char*, const char*, int32_t) override { return false; }
    // Answers false even for a key that was set; stored values come back only through GetString or
    // Value.
    bool GetData(const char*, TDataInfo*) override { return false; }
    void GetString(const char* key, IStringSink* out) override
    {
        std::string value = Value(key);
        // For a missing or empty value the sink is not called at all, so it keeps whatever it held
        // before.
        if (!value.empty()) out->SetText(value.data(), int32_t(value.size()));
    }
    void SetData(const char* key, const TDataInfo* value) override
    {
        // Only a record whose Kinds has the string bit is stored. Null or a record without that
        // bit leaves an earlier value under the key unchanged.
        if (value && (value->Kinds & kInfoStr)) strings[key] = std::string(TextOf(value->StrValue));
    }
    // A null value is stored as "", replacing the old text; the key itself must not be null.
    void SetString(const char* key, const char* value) override { strings[key] = value ? value : ""; }
    void ShowInfo(const char*) override {}
    void ShowSuccess(const char*) override {}
    void ShowWarning(const char*) override {}
    void ShowError(const char*) override {}
    int32_t Confirm(const char*, int32_t, const char*, int32_t) override { return 0; }
    // Null text still adds an entry, so the size equals the number of calls.
    void ShowStatusText(const char* text, int32_t) override { statusTexts.push_back(text ? text : ""); }
    void ShowWait(const char*, int32_t) override {}
    void HideWait(bool) override {}
    void ShowPopup(const char*, const char*, IPopupDetail*, bool) override {}
    void ShowPopup2(const char*, bool) override {}
    void ShowPopup3(const char*) override {}
    void LogInfo(const char*) override {}
    void LogError(const char*) override {}
    void LogDebug(const char*) override {}
    int32_t SetProgress(int32_t, int32_t) override { return 0; }
    void GetProgramDir(IStringSink*) override {}
    void GetModulesDir(IStringSink*) override {}
    void GetPluginsDir(IStringSink*) override {}
    void GetUserDir(IStringSink*) override {}
    void GetResourceDir(IStringSink*) override {}
    void GetNewsDir(IStringSink*) override {}
    void GetDataDir(IStringSink*) override {}
    IInterface* Reserved37() override { return nullptr; }
    QApplication* GetApplication() override { return nullptr; }
    QScreen* GetScreen() override { return nullptr; }
    void GetVersionText(IStringSink*) override {}
    IInterface* Reserved41() override { return nullptr; }
    ISkinService* GetSkinService() override { return nullptr; }
    IMessageService* GetMessageService() override { return nullptr; }
    IMainWindowService* GetMainWindowService() override { return nullptr; }
    ISetInModuleService* GetHostService() override { return nullptr; }
    TCFCAAgent* GetCertAgent() override { return nullptr; }
    bool ReCheck() override { return false; }
    double GetTradeTime() override { return 0; }
    void SetTradeTime(double) override {}
    void GetUserText(IStringSink*) override {}
    void SetUserText(const char*) override {}
    void SetConfig(TSystemConfig*) override {}
    TSystemConfig* GetConfig() override { return nullptr; }
    void GetRunParams(TRunParams*) override {}
    void SetRunParams(const TRunParams*) override {}
    void ExecuteAction(const char*) override {}
    intptr_t EnterFullScreen() override { return 0; }
    intptr_t LeaveFullScreen() override { return 0; }
    intptr_t SendMainMessage(intptr_t, intptr_t, uint32_t) override { return 0; }

    void ReportFailure(const char* className, const char* message) override
    {
        // Building a std::string from null is undefined, hence the fallbacks. A
        // std::runtime_error("no page") caught by Guard arrives as the pair "std::runtime_error",
        // "no page".
        failures.emplace_back(className ? className : "", message ? message : "");
    }
};

} // namespace tradeshell::test
