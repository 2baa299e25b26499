#pragma once
// What the models ask of the system itself, for Linux and for Windows: memory
// given back whole, a worker thread with its lock, and the worker's priority
// and CPU time. mingw-w64's g++ with win32 threads has no std::thread or
// std::mutex: there they come from Windows itself.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace tivaro {

// Zeroed memory straight from the system (VirtualAlloc, mmap), each block
// given back whole when freed: a large table once freed does not linger in
// the heap of the thread that used it. Null when there is no more to give.
void* AllocatePages(size_t bytes);
// `bytes` as given to AllocatePages; null is ignored.
void FreePages(void* pages, size_t bytes);

// A lock with one condition to wait for while holding it.
class Guard {
public:
    Guard();
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    void Lock();
    void Unlock();
    // Held: lets go until woken, then holds again.
    void Wait();
    void Wake();

private:
    struct Native;
    std::unique_ptr<Native> Os;
};

class Locked {
public:
    explicit Locked(Guard& guard) : Held(guard) { Held.Lock(); }
    ~Locked() { Held.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Guard& Held;
};

// A thread, detached before this object goes. The work is owned by the
// thread, so the work itself may delete this object once detached.
class WorkerThread {
public:
    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // False when the system gives no thread.
    bool Start(std::function<void()> work);
    bool Running() const;
    void Detach();

private:
    struct Native;
    std::unique_ptr<Native> Os;
};

// Idle work: the calling thread runs only when nothing else wants the core.
void LowerThisThreadsPriority();
// CPU time the calling thread has used, in microseconds; 0 when unknown.
int64_t ThisThreadsCpuMicroseconds();

} // namespace tivaro
