// The records that cross the module boundary by address. Their fields, order and widths are
// frozen; every offset is checked below. Text fields are UTF-8 owned by the shell: valid while the
// record lives, changed only on the GUI thread. A module never writes a text field of a record it
// did not build itself.
#pragma once

#include "base.h"

class QWidget;

namespace tradeshell {

// Objects of the shell that a record names but modules do not use.
class TIniFile;
class TWordReplaceClass;
class TLastErrorClass;

// ---------------------------------------------------------------------------------------------
// One typed value of the shared data store. Copies share the two strings and the interface:
// whoever copies takes a reference on each, whoever drops a copy releases them.
inline constexpr uint8_t kInfoInt = 1;  // IntValue valid
inline constexpr uint8_t kInfoStr = 2;  // StrValue valid
inline constexpr uint8_t kInfoObj = 4;  // ObjValue valid; other bits belong to modules

struct TDataInfo {
    ICountedString* InfoName;   // not set by the shell
    uint8_t Kinds;
    uint8_t Reserved1[3];       // zero when the shell builds a record
    int32_t IntValue;
    ICountedString* StrValue;
    void* ObjValue;             // owned elsewhere, never freed by the store
    uint8_t Reserved2[16];      // copied unchanged
    IInterface* IntfValue;      // counted on copy
    uint8_t Reserved3[8];       // copied unchanged
};
static_assert(offsetof(TDataInfo, InfoName) == 0);
static_assert(offsetof(TDataInfo, Kinds) == 8);
static_assert(offsetof(TDataInfo, IntValue) == 12);
static_assert(offsetof(TDataInfo, StrValue) == 16);
static_assert(offsetof(TDataInfo, ObjValue) == 24);
static_assert(offsetof(TDataInfo, Reserved2) == 32);
static_assert(offsetof(TDataInfo, IntfValue) == 48);
static_assert(offsetof(TDataInfo, Reserved3) == 56);
static_assert(sizeof(TDataInfo) == 64);

// ---------------------------------------------------------------------------------------------
// The six command-line parameters as the shell keeps them.
struct TRunParams {
    uint8_t Mode;               // 1 single mode, 2 single market, other none
    const char* Param2;
    const char* Param3;
    const char* StartModule;    // module group to activate first
    int32_t Param5;
    const char* Param6;
};
static_assert(offsetof(TRunParams, Mode) == 0);
static_assert(offsetof(TRunParams, Param2) == 8);
static_assert(offsetof(TRunParams, Param3) == 16);
static_assert(offsetof(TRunParams, StartModule) == 24);
static_assert(offsetof(TRunParams, Param5) == 32);
static_assert(offsetof(TRunParams, Param6) == 40);
static_assert(sizeof(TRunParams) == 48);

// ---------------------------------------------------------------------------------------------
// The installation-wide settings (Config.ini, Custom.ini, the command line).
struct TSystemConfig {
    TIniFile* ConfigFile;       // Config.ini, kept open by the shell
    const char* AppTitle;
    const char* MarketName;
    const char* MarketHttp;
    const char* ProtocolHttp;
    bool SingleMarketFlag;
    bool SingleModeFlag;
    int32_t DefaultLeft;
    int32_t DefaultTop;
    int32_t DefaultHeight;
    int32_t DefaultWidth;
    int32_t Reserved;
    bool LastLoginHostFlag;
    bool AutoLockScreenFlag;
    int32_t LockScreenTime;     // minutes
    bool DispWayFlag;
    const char* DefaultWay;
    IStringList* WayList;       // distinct route names of Network.xml
    TWordReplaceClass* WordReplace;
    int32_t HotKey;
    IStringList* ModuleDirs;    // "ShortName=module folder/" per loaded module with a short name
    bool VisibleIcon;
    uint8_t LoginState;
    TLastErrorClass* ErrorTexts;
    const char* ActiveTradeTypeID;
    const char* ActiveModuleName;
    QWidget* ActiveForm;
    const char* RegisterUrl;
    bool ShowRegisterButton;
    bool DisyAgreementFlag;
    bool DisplayCTPFlag;
};
static_assert(offsetof(TSystemConfig, ConfigFile) == 0);
static_assert(offsetof(TSystemConfig, AppTitle) == 8);
static_assert(offsetof(TSystemConfig, MarketName) == 16);
static_assert(offsetof(TSystemConfig, MarketHttp) == 24);
static_assert(offsetof(TSystemConfig, ProtocolHttp) == 32);
static_assert(offsetof(TSystemConfig, SingleMarketFlag) == 40);
static_assert(offsetof(TSystemConfig, SingleModeFlag) == 41);
static_assert(offsetof(TSystemConfig, DefaultLeft) == 44);
static_assert(offsetof(TSystemConfig, DefaultTop) == 48);
static_assert(offsetof(TSystemConfig, DefaultHeight) == 52);
static_assert(offsetof(TSystemConfig, DefaultWidth) == 56);
static_assert(offsetof(TSystemConfig, Reserved) == 60);
static_assert(offsetof(TSystemConfig, LastLoginHostFlag) == 64);
static_assert(offsetof(TSystemConfig, AutoLockScreenFlag) == 65);
static_assert(offsetof(TSystemConfig, LockScreenTime) == 68);
static_assert(offsetof(TSystemConfig, DispWayFlag) == 72);
static_assert(offsetof(TSystemConfig, DefaultWay) == 80);
static_assert(offsetof(TSystemConfig, WayList) == 88);
static_assert(offsetof(TSystemConfig, WordReplace) == 96);
static_assert(offsetof(TSystemConfig, HotKey) == 104);
static_assert(offsetof(TSystemConfig, ModuleDirs) == 112);
static_assert(offsetof(TSystemConfig, VisibleIcon) == 120);
static_assert(offsetof(TSystemConfig, LoginState) == 121);
static_assert(offsetof(TSystemConfig, ErrorTexts) == 128);
static_assert(offsetof(TSystemConfig, ActiveTradeTypeID) == 136);
static_assert(offsetof(TSystemConfig, ActiveModuleName) == 144);
static_assert(offsetof(TSystemConfig, ActiveForm) == 152);
static_assert(offsetof(TSystemConfig, RegisterUrl) == 160);
static_assert(offsetof(TSystemConfig, ShowRegisterButton) == 168);
static_assert(offsetof(TSystemConfig, DisyAgreementFlag) == 169);
static_assert(offsetof(TSystemConfig, DisplayCTPFlag) == 170);
static_assert(sizeof(TSystemConfig) == 176);

// ---------------------------------------------------------------------------------------------
// Certificate settings from CFCA.ini [Config]; the shell reads none of them.
struct TCFCAAgent {
    TIniFile* ConfigFile;       // CFCA.ini, kept open by the shell
    const char* SubjectDN;
    const char* IssuerDN;
    const char* SerialNum;
    const char* SM2CSPName;
    const char* Algorithm;
    bool CANeed;
    bool Reserved;              // False at creation
    const char* CFCAHttp;
};
static_assert(offsetof(TCFCAAgent, ConfigFile) == 0);
static_assert(offsetof(TCFCAAgent, SubjectDN) == 8);
static_assert(offsetof(TCFCAAgent, IssuerDN) == 16);
static_assert(offsetof(TCFCAAgent, SerialNum) == 24);
static_assert(offsetof(TCFCAAgent, SM2CSPName) == 32);
static_assert(offsetof(TCFCAAgent, Algorithm) == 40);
static_assert(offsetof(TCFCAAgent, CANeed) == 48);
static_assert(offsetof(TCFCAAgent, Reserved) == 49);
static_assert(offsetof(TCFCAAgent, CFCAHttp) == 56);
static_assert(sizeof(TCFCAAgent) == 64);

// ---------------------------------------------------------------------------------------------
// One Host element of Network.xml.
struct THostItem {
    const char* Kind;           // Kind, Name, ShortName, ShowTray and Params come from the entry
    const char* Name;
    const char* ShortName;
    const char* WAY;
    const char* IP;
    const char* URL;
    int32_t Port;
    bool ShowTray;
    bool HostEncrypt;
    int32_t ConnectTimeOut;
    int32_t ReadTimeOut;
    int32_t KeepOnLine;
    int32_t RecvPacketTimeOut;
    const char* Params;
};
static_assert(offsetof(THostItem, Kind) == 0);
static_assert(offsetof(THostItem, Name) == 8);
static_assert(offsetof(THostItem, ShortName) == 16);
static_assert(offsetof(THostItem, WAY) == 24);
static_assert(offsetof(THostItem, IP) == 32);
static_assert(offsetof(THostItem, URL) == 40);
static_assert(offsetof(THostItem, Port) == 48);
static_assert(offsetof(THostItem, ShowTray) == 52);
static_assert(offsetof(THostItem, HostEncrypt) == 53);
static_assert(offsetof(THostItem, ConnectTimeOut) == 56);
static_assert(offsetof(THostItem, ReadTimeOut) == 60);
static_assert(offsetof(THostItem, KeepOnLine) == 64);
static_assert(offsetof(THostItem, RecvPacketTimeOut) == 68);
static_assert(offsetof(THostItem, Params) == 72);
static_assert(sizeof(THostItem) == 80);

// ---------------------------------------------------------------------------------------------
// One server entry of Network.xml: configuration, then the run-time state the links keep.
// The counters are written by link threads with atomic increments; read them as snapshots.
struct TServerItem {
    int32_t Id;                 // position in the file
    const char* Kind;
    const char* Name;
    const char* ShortName;
    bool ShowTray;
    int32_t TryLoginTime;
    const char* Params;
    uint8_t Spare;
    bool HostEncrypt;
    bool RandomMode;
    int32_t RandomTimeOut;
    int32_t RandomWaitTimeOut;
    int32_t SelectMode;
    int32_t AutoConnectTime;
    int32_t ConnectTimeOut;
    int32_t ReadTimeOut;
    int32_t RecvMultiPacketTimeOut;
    int32_t KeepOnLine;
    // run-time
    int32_t Reserved1;
    int32_t ConnectedLinks;     // of the current connect attempt
    int32_t FailedLinks;        // of the current connect attempt
    int32_t Reserved2;
    int32_t HostCount;
    int32_t LastConnectedLink;
    THostItem* Hosts;           // HostCount records
    bool LinkExists;
    bool Connected;
    bool Debug;
    const char* DebugFilter;
    bool Main;
    int32_t MTI;
    uint32_t LastSendTick;
    uint32_t LastRecvTick;
    int32_t PacketsSent;
    int32_t BytesSent;
    int32_t PacketsDispatched;
    int32_t BytesDispatched;
};
static_assert(offsetof(TServerItem, Id) == 0);
static_assert(offsetof(TServerItem, Kind) == 8);
static_assert(offsetof(TServerItem, Name) == 16);
static_assert(offsetof(TServerItem, ShortName) == 24);
static_assert(offsetof(TServerItem, ShowTray) == 32);
static_assert(offsetof(TServerItem, TryLoginTime) == 36);
static_assert(offsetof(TServerItem, Params) == 40);
static_assert(offsetof(TServerItem, Spare) == 48);
static_assert(offsetof(TServerItem, HostEncrypt) == 49);
static_assert(offsetof(TServerItem, RandomMode) == 50);
static_assert(offsetof(TServerItem, RandomTimeOut) == 52);
static_assert(offsetof(TServerItem, RandomWaitTimeOut) == 56);
static_assert(offsetof(TServerItem, SelectMode) == 60);
static_assert(offsetof(TServerItem, AutoConnectTime) == 64);
static_assert(offsetof(TServerItem, ConnectTimeOut) == 68);
static_assert(offsetof(TServerItem, ReadTimeOut) == 72);
static_assert(offsetof(TServerItem, RecvMultiPacketTimeOut) == 76);
static_assert(offsetof(TServerItem, KeepOnLine) == 80);
static_assert(offsetof(TServerItem, Reserved1) == 84);
static_assert(offsetof(TServerItem, ConnectedLinks) == 88);
static_assert(offsetof(TServerItem, FailedLinks) == 92);
static_assert(offsetof(TServerItem, Reserved2) == 96);
static_assert(offsetof(TServerItem, HostCount) == 100);
static_assert(offsetof(TServerItem, LastConnectedLink) == 104);
static_assert(offsetof(TServerItem, Hosts) == 112);
static_assert(offsetof(TServerItem, LinkExists) == 120);
static_assert(offsetof(TServerItem, Connected) == 121);
static_assert(offsetof(TServerItem, Debug) == 122);
static_assert(offsetof(TServerItem, DebugFilter) == 128);
static_assert(offsetof(TServerItem, Main) == 136);
static_assert(offsetof(TServerItem, MTI) == 140);
static_assert(offsetof(TServerItem, LastSendTick) == 144);
static_assert(offsetof(TServerItem, LastRecvTick) == 148);
static_assert(offsetof(TServerItem, PacketsSent) == 152);
static_assert(offsetof(TServerItem, BytesSent) == 156);
static_assert(offsetof(TServerItem, PacketsDispatched) == 160);
static_assert(offsetof(TServerItem, BytesDispatched) == 164);
static_assert(sizeof(TServerItem) == 168);

} // namespace tradeshell
