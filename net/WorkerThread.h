// TWorkerThread: a named worker thread with a terminate flag. TInterfaceThread: one that offers
// interfaces without counting references, as the links do.
#pragma once

#include <tradeshell/helpers.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tradeshell {

class TWorkerThread {
public:
    // name: what the system shows for the thread, cut to 15 bytes.
    explicit TWorkerThread(std::string name);
    // Terminates the thread and waits for it. A derived class whose Execute uses its own members
    // stops the thread in its own destructor first.
    virtual ~TWorkerThread();

    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    // Runs Execute on a new thread; once only.
    void Start();
    bool Started() const { return m_thread.joinable() || m_joined; }
    // Asks Execute to end: Terminated() turns true and OnTerminate wakes its waits. Any thread.
    void Terminate();
    bool Terminated() const { return m_terminated.load(std::memory_order_acquire); }
    // Waits until Execute has returned; not from the thread itself.
    void WaitFor();

    const std::string& Name() const { return m_name; }

    // Names the calling thread, cut to 15 bytes at a character boundary.
    static void SetCurrentThreadName(std::string_view name);

protected:
    virtual void Execute() = 0;
    virtual void OnTerminate() {}

private:
    std::string m_name;
    std::atomic<bool> m_terminated{false};
    std::thread m_thread;
    bool m_joined = false;
    std::mutex m_joinMutex;
};

// A worker thread offering interfaces. It counts no references: AddRef and Release return -1, so
// interface references never decide the object's life.
template <class... Interfaces>
class TInterfaceThread : public TWorkerThread, public Interfaces... {
    static_assert(sizeof...(Interfaces) > 0, "an interface thread implements at least one interface");

public:
    using TWorkerThread::TWorkerThread;

    int32_t QueryInterface(const TGuid& iid, void** object) override
    {
        return QueryInterfaceOf<Interfaces...>(this, iid, object);
    }
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }
};

} // namespace tradeshell
