// The main window with the real status bar (TMainStatusBar): the real module service with the
// status fixture module loaded (tests/shell/fixtures/), the real network service over a Network.xml
// in the temporary program folder, the Qt mailbox and a capturing debug sink. The tests steer the
// fixture through its exports and drive the window by object names.
#pragma once

#include "MainWindowTestSupport.h"

#include "net/NetworkService.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"
#include "shell/LockState.h"
#include "shell/MainStatusBar.h"
#include "startup/TickClock.h"

#include <tradeshell/services.h>

#include <dlfcn.h>

#include <QTimer>

#include <string>
#include <vector>

namespace tradeshell::test {

// The fixture library's exports, from the copy the module service loaded.
struct TStatusFixture {
    void* handle = nullptr;
    void Set(const char* key, const char* value) const
    {
        reinterpret_cast<void (*)(const char*, const char*)>(dlsym(handle, "StatusFixtureSet"))(key, value);
    }
    int Count(const char* what) const
    {
        return reinterpret_cast<int (*)(const char*)>(dlsym(handle, "StatusFixtureCount"))(what);
    }
    std::string Journal() const { return reinterpret_cast<const char* (*)()>(dlsym(handle, "StatusFixtureJournal"))(); }
    IInterface* Object() const { return reinterpret_cast<IInterface* (*)()>(dlsym(handle, "StatusFixtureObject"))(); }
    void RegisterForms(const char* prefix, bool askPrice) const
    {
        reinterpret_cast<void (*)(const char*, bool)>(dlsym(handle, "StatusFixtureRegisterForms"))(prefix, askPrice);
    }
};

// Records the notices the message service hands to its listeners.
class TNoticeListener final : public IMailReceiver {
public:
    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        notices.push_back({message, wParam, lParam});
        return 0;
    }
    struct TNotice {
        uint32_t message;
        intptr_t wParam, lParam;
    };
    std::vector<TNotice> notices;
};

class StatusBarTest : public MainWindowTest {
protected:
    StatusBarTest()
    {
        m_statusPart.SetActivePageSource([this] { return TActivePage{m_pageActive ? m_fixture.Object() : nullptr, m_pageHidesTexts}; });
        m_statusPart.SetLockRunner([this](std::string_view startedBy) {
            m_locks.emplace_back(startedBy);
            if (m_duringLock) {
                TLockState::Instance().Begin(startedBy);
                m_duringLock();
                TLockState::Instance().End();
            }
        });
    }
    ~StatusBarTest() override
    {
        SetTickOffsetForTesting(0);
        if (m_listenerHandle) {
            m_messageService.RemoveListener(m_listenerHandle);
            m_mailbox.Unregister(m_listenerHandle);
        }
        m_window.reset();
        if (m_modules) m_modules->SetNetworkService(nullptr);
        m_network.reset();
    }

    // [System] lines in Config.ini and Custom.ini (which overrides the mode and lock settings).
    void Settings(const std::string& lines)
    {
        Config(lines);
        Custom(lines);
    }

    // The services with the fixture module loaded and Network.xml (when given) read.
    TModuleService& Loaded(const std::string& networkXml = "")
    {
        TModuleService& modules = Services();
        if (m_fixture.handle) return modules;
        if (!networkXml.empty()) {
            m_dir.WriteGbk("Network.xml", networkXml);
            m_network = std::make_unique<TNetworkService>(&m_pool);
            m_network->Load(m_dir.PathOf("Network.xml"), modules.ConfigHolder(), modules.DataStore());
            modules.SetNetworkService(m_network.get());
        }
        EXPECT_TRUE(modules.LoadModule(STATUS_FIXTURE, "Dll", false)) << modules.LastError();
        m_fixture.handle = dlopen(STATUS_FIXTURE, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(m_fixture.handle, nullptr);
        if (m_fixture.handle) {
            dlclose(m_fixture.handle); // the module service keeps it loaded
            reinterpret_cast<void (*)()>(dlsym(m_fixture.handle, "StatusFixtureReset"))();
        }
        return modules;
    }

    // The window with the real status bar.
    Tfrm_Main& Bar()
    {
        if (m_window) return *m_window;
        Loaded();
        m_window = std::make_unique<Tfrm_Main>(TMainWindowParams{*m_modules, *m_skins, m_network.get(), &m_pages,
                                                                 &m_statusPart, nullptr, [](std::string_view) {}});
        return *m_window;
    }

    template <typename T = QObject>
    T* Find(const char* name)
    {
        T* child = Bar().findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QVariant Property(const char* object, const char* property) { return Find(object)->property(property); }
    QTimer& Timer(const char* name) { return *Find<QTimer>(name); }

    void ListenForKeys()
    {
        m_listenerHandle = m_mailbox.Register(&m_listener);
        m_messageService.AddListener(m_listenerHandle, kNoticeKeyDown);
    }

    // The tick clock moved on by ms from the test's base.
    void AdvanceTicks(uint32_t ms)
    {
        m_tickOffset += ms;
        SetTickOffsetForTesting(m_tickOffset);
    }
    uint32_t Now() const { return GetTickCount(); }

    TMainStatusBar m_statusPart;
    TStatusFixture m_fixture;
    TPacketPool m_pool;
    std::unique_ptr<TNetworkService> m_network;
    TNoticeListener m_listener;
    TMailHandle m_listenerHandle = 0;
    bool m_pageActive = true;
    bool m_pageHidesTexts = false;
    std::vector<std::string> m_locks;
    std::function<void()> m_duringLock;
    uint32_t m_tickOffset = 0;
};

} // namespace tradeshell::test
