/*
 * Implements page allocation, a lock with a condition, a worker thread, and thread priority and
 * CPU time twice: on the Windows API, or on POSIX and the standard library. Guard and WorkerThread
 * keep their system objects in a Native struct that each branch defines for itself, so the shared
 * constructors and destructors at the end serve both. A thread that calls Wait or Unlock must
 * already hold the Guard through Lock.
 */
#include "System.h"

#include <utility>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <process.h>
#include <windows.h>
#else
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#endif

namespace tivaro {

#ifdef _WIN32

void* AllocatePages(size_t bytes) { return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

void FreePages(void* pages, size_t)
{
    if (pages != nullptr)
        VirtualFree(pages, 0, MEM_RELEASE);
}

struct Guard::Native {
    SRWLOCK Srw = SRWLOCK_INIT;
    CONDITION_VARIABLE Changed = CONDITION_VARIABLE_INIT;
};

void Guard::Lock() { AcquireSRWLockExclusive(&Os->Srw); }
void Guard::Unlock() { ReleaseSRWLockExclusive(&Os->Srw); }
// Sleeping releases the lock and waking takes it again. A wake can be spurious, so the caller has
// to test its condition again in a loop.
void Guard::Wait() { SleepConditionVariableSRW(&Os->Changed, &Os->Srw, INFINITE, 0); }
void Guard::Wake() { WakeAllConditionVariable(&Os->Changed); }

struct WorkerThread::Native {
    HANDLE Thread = nullptr;

    static unsigned __stdcall Entry(void* work)
    {
        // Takes over the pointer that Start let go of, so the work is destroyed on this thread,
        // after it has run.
        const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
        (*owned)();
        return 0;
    }
};

bool WorkerThread::Start(std::function<void()> work)
{
    // On the heap, because the entry point receives a single pointer and the work must outlive
    // this call.
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    // _beginthreadex, not CreateThread: the worker uses the C run-time.
    Os->Thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Native::Entry, owned.get(), 0, nullptr));
    // Here `owned` still holds the work and frees it.
    if (Os->Thread == nullptr)
        return false;
    owned.release(); // the thread's now
    return true;
}

bool WorkerThread::Running() const { return Os->Thread != nullptr; }

void WorkerThread::Detach()
{
    // Closing the handle does not stop the thread. Running turns false even while the work goes
    // on.
    CloseHandle(Os->Thread);
    Os->Thread = nullptr;
}

void LowerThisThreadsPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE); }

int64_t ThisThreadsCpuMicroseconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0;
    auto ticks = [](const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime); };
    // FILETIME counts units of 100 nanoseconds, ten to the microsecond.
    return static_cast<int64_t>((ticks(kernel) + ticks(user)) / 10);
}

#else

void* AllocatePages(size_t bytes)
{
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void FreePages(void* pages, size_t bytes)
{
    if (pages != nullptr)
        munmap(pages, bytes);
}

struct Guard::Native {
    std::mutex Mutex;
    std::condition_variable Changed;
};

void Guard::Lock() { Os->Mutex.lock(); }
void Guard::Unlock() { Os->Mutex.unlock(); }
void Guard::Wait()
{
    // The caller has locked the mutex already, so it is adopted; locking it a second time would be
    // undefined behaviour.
    std::unique_lock<std::mutex> held(Os->Mutex, std::adopt_lock);
    Os->Changed.wait(held);
    // Lets go without unlocking: otherwise the destructor of `held` would unlock a mutex the
    // caller still counts on holding.
    held.release();
}
void Guard::Wake() { Os->Changed.notify_all(); }

struct WorkerThread::Native {
    std::thread Thread;
};

bool WorkerThread::Start(std::function<void()> work)
{
    try {
        Os->Thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// True from Start until Detach, even when the work has already ended.
bool WorkerThread::Running() const { return Os->Thread.joinable(); }
void WorkerThread::Detach() { Os->Thread.detach(); }

void LowerThisThreadsPriority()
{
#ifdef SCHED_IDLE
    // SCHED_IDLE requires a priority of 0. The result is ignored: if refused, the thread keeps its
    // old scheduling.
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
#endif
}

int64_t ThisThreadsCpuMicroseconds()
{
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    return int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

#endif

Guard::Guard() : Os(std::make_unique<Native>()) {}
Guard::~Guard() = default;

WorkerThread::WorkerThread() : Os(std::make_unique<Native>()) {}
// Defined where Native is complete, as unique_ptr's deleter requires. With std::thread, destroying
// one still joinable ends the program, hence Detach first.
WorkerThread::~WorkerThread() = default;

} // namespace tivaro
