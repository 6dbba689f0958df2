#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

namespace sorvin {

// How urgent a piece of background work is: what the user waits for, or analysis that may lag.
enum class TaskPriority { userInitiated, utility };

// The disk a piece of work asks (the device of its file system), or any: an executor that keeps
// disks apart (StallTolerantExecutor) bounds the work of each disk on its own, so that a disk that
// stopped answering holds up the work of no other.
using DiskId = std::uint64_t;
inline constexpr DiskId kAnyDisk = std::numeric_limits<DiskId>::max();

// Where detached background work runs. Injected, so tests decide when the work happens.
class BackgroundExecutor {
public:
    virtual ~BackgroundExecutor() = default;
    virtual void run(TaskPriority priority, std::function<void()> task) = 0;
    // Work that asks one disk; like any other work unless the executor keeps disks apart.
    virtual void runOnDisk(TaskPriority priority, DiskId, std::function<void()> task) {
        run(priority, std::move(task));
    }
    // Work its owner may stop waiting for (an export cancelled while a disk holds it), run as run()
    // runs it. Calling the answer, on any thread and as often as liked, lets the work go: nothing
    // waits for it any more, not even the executor's end. Work let go must reach nothing its owner
    // destroys; it ends by itself, whenever that is. An executor that waits for no work answers a
    // call that does nothing.
    using LetGo = std::function<void()>;
    virtual LetGo runReleasable(TaskPriority priority, std::function<void()> task) {
        run(priority, std::move(task));
        return [] {};
    }
};

// The program's executor: oneTBB arenas, one per priority, shared by everything that runs detached.
// Work held by a disk that stopped answering keeps its thread, never the work handed after it:
// once that waits while the workers do not use the processor, a helper thread runs it.
// Destroying it waits for the work already handed to it: that work reports to objects (the main
// queue above all) that must not go away under it. Cancel long work before, or let it go
// (runReleasable).
// Not StallTolerantExecutor: its places are the processors, for work that uses them; reads that
// may wait on a disk come to it through an OperationQueue, which bounds them per disk.
class ThreadPoolExecutor final : public BackgroundExecutor {
public:
    ThreadPoolExecutor();
    ~ThreadPoolExecutor() override;
    void run(TaskPriority priority, std::function<void()> task) override;
    LetGo runReleasable(TaskPriority priority, std::function<void()> task) override;
    // Waits at most `seconds` for the work handed so far to end, work let go aside; false when
    // some still runs, work let go included.
    bool waitUntilIdle(double seconds);
    // The workers of each priority: one fewer than the machine has cores, at least one.
    static int workerCount();
    // The helper threads there are now, of both priorities.
    static std::size_t helperCount();
    // How long handed work waits for oneTBB to bring workers it has not brought to the pool yet
    // (late on a loaded machine, or while other work of the program holds them) before a helper
    // may take it: helpers stand in for workers held by work, not for workers on their way.
    static constexpr std::chrono::seconds kWorkersComeWithin{3};

private:
    struct Arenas;
    struct Work;
    void hand(TaskPriority priority, std::function<void()> task, std::shared_ptr<Work> work);
    // Shared with the work: work let go may end after the executor.
    std::shared_ptr<Arenas> arenas_;
};

} // namespace sorvin
