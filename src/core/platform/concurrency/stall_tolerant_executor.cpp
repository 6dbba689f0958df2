#include "platform/concurrency/stall_tolerant_executor.hpp"

#include "platform/concurrency/disk_queues.hpp"
#include "platform/concurrency/thread_priority.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <list>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace sorvin {

using Clock = std::chrono::steady_clock;

struct StallTolerantExecutor::Shared : std::enable_shared_from_this<Shared> {
    using Threads = std::list<std::optional<Clock::time_point>>;

    explicit Shared(Setup given)
        : setup(std::move(given)), disks(setup.maxPerDisk, setup.maxThreads),
          stallAfter(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(setup.stallAfter))) {}

    Setup setup;
    std::mutex mutex;
    std::condition_variable workWaits;
    std::condition_variable supervisorWakes;
    DiskQueues<std::function<void()>> disks;
    Clock::duration stallAfter;
    // For each thread, when it started the work it is busy with; none while it waits for work.
    Threads threads;
    std::size_t idle = 0;
    // A waiting thread was woken for work and has not taken any yet: work that comes meanwhile wakes
    // nobody else, and the thread that takes work wakes the next if more waits. The thread that
    // hands work over, often the main thread, then rarely has to wake one.
    bool waking = false;
    // The supervisor sleeps until work waits, rather than looking every stall time.
    bool supervisorSleeps = false;
    bool closed = false;

    // Threads that will take work soon: waiting for it, or busy for less than the stall time.
    std::size_t freeSoon(Clock::time_point now) const {
        return static_cast<std::size_t>(std::count_if(threads.begin(), threads.end(), [&](const auto& since) {
            return !since || now - *since < stallAfter;
        }));
    }
    std::size_t startable() const { return disks.startable(); }
    std::size_t wanted() const { return std::min(setup.workers, startable()); }

    // False at the bound (past it only for a disk no thread serves, one thread for each disk at
    // most), or when the system has no thread to give: the work then waits for a thread that comes
    // back, or for the supervisor's next look. The lock is held by the caller.
    bool startThread() {
        if (threads.size() >= setup.maxThreads &&
            (!disks.unservedDiskWaits() || threads.size() >= setup.maxThreads + disks.diskCount()))
            return false;
        threads.emplace_back();
        ++idle;
        const auto me = std::prev(threads.end());
        if (!setup.startThread([self = shared_from_this(), me] { self->work(me); })) {
            --idle;
            threads.erase(me);
            return false;
        }
        return true;
    }

    // More work may start than threads wait for it: another thread, unless enough are busy for
    // less than the stall time (the supervisor sees to those that stall). True when a waiting
    // thread is to be woken for it, once the lock is let go.
    bool queued() {
        if (startable() > idle && freeSoon(Clock::now()) < setup.workers) startThread();
        if (supervisorSleeps) supervisorWakes.notify_one();
        return wakeOne();
    }

    // Whether a waiting thread is to be woken for the work that may start: not while another is
    // already on its way to it.
    bool wakeOne() {
        if (waking || idle == 0 || startable() == 0) return false;
        waking = true;
        return true;
    }

    void work(Threads::iterator me) {
        runBelowMainThread();
        std::unique_lock lock(mutex);
        for (;;) {
            while (!closed && startable() == 0) {
                workWaits.wait(lock);
                waking = false;
            }
            if (closed) break;
            auto [disk, task] = *disks.start();
            --idle;
            *me = Clock::now();
            waking = false;
            const bool wakeNext = wakeOne();
            lock.unlock();
            if (wakeNext) workWaits.notify_one();
            task();
            task = nullptr; // what the work holds goes before the thread takes more
            lock.lock();
            me->reset();
            disks.ended(disk);
            // A thread started while others stalled leaves once enough wait without it.
            if (startable() == 0 && idle >= setup.workers) {
                threads.erase(me);
                return;
            }
            ++idle;
        }
        --idle;
        threads.erase(me);
    }

    // While work may start: after each stall time, a thread for each one that stalled meanwhile.
    void supervise() {
        std::unique_lock lock(mutex);
        while (!closed) {
            if (startable() == 0) {
                supervisorSleeps = true;
                supervisorWakes.wait(lock, [&] { return closed || startable() > 0; });
                supervisorSleeps = false;
                continue;
            }
            supervisorWakes.wait_for(lock, stallAfter);
            if (closed) break;
            std::size_t free = freeSoon(Clock::now());
            while (free < wanted() && startThread()) ++free;
            if (startable() > 0 && idle > 0) workWaits.notify_all();
        }
    }
};

bool StallTolerantExecutor::startSystemThread(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

StallTolerantExecutor::StallTolerantExecutor() : StallTolerantExecutor(Setup{}) {}

StallTolerantExecutor::StallTolerantExecutor(Setup setup) {
    setup.workers = std::max<std::size_t>(1, setup.workers);
    setup.maxThreads = std::max(setup.workers, setup.maxThreads);
    if (!setup.startThread) setup.startThread = startSystemThread;
    shared_ = std::make_shared<Shared>(std::move(setup));
    std::thread([shared = shared_] { shared->supervise(); }).detach();
}

StallTolerantExecutor::~StallTolerantExecutor() {
    std::vector<std::function<void()>> dropped;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
        dropped = shared_->disks.takeWaiting();
    }
    shared_->workWaits.notify_all();
    shared_->supervisorWakes.notify_all();
}

void StallTolerantExecutor::run(TaskPriority priority, std::function<void()> task) {
    runOnDisk(priority, kAnyDisk, std::move(task));
}

void StallTolerantExecutor::runOnDisk(TaskPriority, DiskId disk, std::function<void()> task) {
    bool wake = false;
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->closed) return;
        shared_->disks.push(disk, std::move(task));
        wake = shared_->queued();
    }
    if (wake) shared_->workWaits.notify_one();
}

std::size_t StallTolerantExecutor::threadCount() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->threads.size();
}

} // namespace sorvin
