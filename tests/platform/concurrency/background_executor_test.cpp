#include "platform/concurrency/background_executor.hpp"
#include "platform/concurrency/thread_state.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sched.h>
#include <sys/resource.h>
#include <tbb/task_arena.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sorvin {
namespace {

constexpr int kLowestPriority = 19; // the largest niceness

int threadNiceness() {
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

// Off the calling thread, below its priority and as batch work, so that the main thread is never
// kept waiting for a processor by background work; only two steps of nice below, so that other
// programs do not take the machine from it. Tests started at the lowest priority there is (nice 19)
// or a step above it find the workers as low as there is.
TEST(ThreadPoolExecutorTest, RunsWorkOfBothPrioritiesOffTheCallingThreadAndBelowItsPriority) {
    ThreadPoolExecutor executor;
    for (const TaskPriority priority : {TaskPriority::userInitiated, TaskPriority::utility}) {
        struct Worker {
            std::thread::id thread;
            int niceness;
            int policy;
        };
        std::promise<Worker> ranOn;
        auto future = ranOn.get_future();
        executor.run(priority, [&ranOn] {
            ranOn.set_value({std::this_thread::get_id(), threadNiceness(), ::sched_getscheduler(0)});
        });
        const Worker worker = future.get();
        EXPECT_NE(worker.thread, std::this_thread::get_id());
        EXPECT_EQ(worker.niceness, std::min(kLowestPriority, threadNiceness() + 2));
        EXPECT_EQ(worker.policy, SCHED_BATCH);
    }
}

TEST(ThreadPoolExecutorTest, GoingAwayWaitsForTheWorkHandedToIt) {
    std::atomic<bool> finished = false;
    std::promise<void> started;
    std::promise<void> release;
    std::thread releaser;
    {
        ThreadPoolExecutor executor;
        executor.run(TaskPriority::utility, [&, proceed = release.get_future().share()] {
            started.set_value();
            proceed.wait();
            finished = true;
        });
        started.get_future().wait();
        // Let the work go on only once the executor has begun to go away (or soon after).
        releaser = std::thread([&release] { release.set_value(); });
    }
    EXPECT_TRUE(finished);
    releaser.join();
}

// Work held as by a disk that stopped answering: a gate, which uses no processor either.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int held = 0;
    int passed = 0;
    int ran = 0;
    std::vector<pid_t> ranOn;

    // Hands the executor, or an arena of oneTBB's own, `count` pieces of work that wait until the
    // gate opens.
    void hold(ThreadPoolExecutor& executor, TaskPriority priority, int count) {
        for (int i = 0; i < count; ++i) executor.run(priority, heldWork());
    }
    void hold(tbb::task_arena& arena, int count) {
        for (int i = 0; i < count; ++i) arena.enqueue(heldWork());
    }
    std::function<void()> heldWork() {
        return [this] {
            std::unique_lock lock(mutex);
            ++held;
            changed.notify_all();
            changed.wait(lock, [&] { return open; });
            ++passed;
            changed.notify_all();
        };
    }
    void openUp() {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// Work held by a disk that stopped answering holds its own thread, never the work handed after
// it, however many workers it holds, of either priority; and no work runs twice for it.
TEST(ThreadPoolExecutorTest, WorkHandedWhileEveryWorkerWaitsOnADiskStillRuns) {
    using namespace std::chrono_literals;
    Gate gate;
    const int workers = ThreadPoolExecutor::workerCount();
    ThreadPoolExecutor executor;
    int handed = 0;
    for (const TaskPriority priority : {TaskPriority::userInitiated, TaskPriority::utility}) {
        handed += workers + 1;
        gate.hold(executor, priority, workers + 1);
        {
            std::unique_lock lock(gate.mutex);
            EXPECT_TRUE(gate.changed.wait_for(lock, 20s, [&] { return gate.held >= handed - 1; }));
        }
        executor.run(priority, [&gate] {
            const std::lock_guard lock(gate.mutex);
            ++gate.ran;
            gate.changed.notify_all();
        });
        std::unique_lock lock(gate.mutex);
        EXPECT_TRUE(gate.changed.wait_for(lock, 20s, [&] { return gate.ran == 1; }))
            << "work waited for the held workers";
        gate.ran = 0;
    }
    gate.openUp();
    EXPECT_TRUE(executor.waitUntilIdle(20));
    EXPECT_EQ(gate.held, handed);
}

// Helpers that ran out of work leave after a while; a test that counts threads waits for that.
bool helpersLeft() {
    for (int look = 0; look < 400 && ThreadPoolExecutor::helperCount() > 0; ++look)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ThreadPoolExecutor::helperCount() == 0;
}

double threadProcessorSeconds() {
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

// On a machine loaded by other programs far beyond its cores, busy workers get a small share of a
// processor each; they still work, waiting for a processor rather than for a disk, and no helper
// joins them: the work never runs on more threads at once than the pool has places.
TEST(ThreadPoolExecutorTest, BusyWorkOnALoadedMachineRunsOnNoMoreThreadsThanPlaces) {
    ASSERT_TRUE(helpersLeft());
    std::atomic<bool> loaded = true;
    std::vector<std::thread> load;
    for (unsigned i = 0; i < 8 * std::max(1u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&loaded] {
            while (loaded.load(std::memory_order_relaxed)) {
            }
        });
    const int workers = ThreadPoolExecutor::workerCount();
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    {
        ThreadPoolExecutor executor;
        for (int i = 0; i < 3 * workers; ++i)
            executor.run(TaskPriority::userInitiated, [&] {
                const int now = ++running;
                for (int seen = most; seen < now && !most.compare_exchange_weak(seen, now);) {
                }
                // A fixed amount of processor time, however long the machine takes to give it.
                const double start = threadProcessorSeconds();
                while (threadProcessorSeconds() - start < 0.03) {
                }
                --running;
            });
        EXPECT_TRUE(executor.waitUntilIdle(120));
    }
    loaded = false;
    for (std::thread& thread : load) thread.join();
    EXPECT_LE(most, workers);
}

// oneTBB brings its workers to waiting work itself, late on a loaded machine or once other work
// of the program lets them go: work handed while every one is held in an arena of oneTBB's own
// (here above both of the pool's) waits for them, and no helper takes it before
// kWorkersComeWithin, although no thread of the pool works. Helpers stand in for workers held by
// the pool's own work, never for workers on their way.
TEST(ThreadPoolExecutorTest, NoHelperTakesWorkBeforeOneTBBHadTimeToBringItsWorkers) {
    using namespace std::chrono_literals;
    ASSERT_TRUE(helpersLeft());
    const int workers = ThreadPoolExecutor::workerCount();
    Gate elsewhere;
    tbb::task_arena arena(workers, 0, tbb::task_arena::priority::high);
    // The workers go back to oneTBB before the gate goes, however the test ends.
    const struct Opener {
        Gate& gate;
        int count;
        ~Opener() {
            gate.openUp();
            std::unique_lock lock(gate.mutex);
            gate.changed.wait(lock, [this] { return gate.passed == count; });
        }
    } opener{elsewhere, workers};
    elsewhere.hold(arena, workers);
    {
        std::unique_lock lock(elsewhere.mutex);
        ASSERT_TRUE(elsewhere.changed.wait_for(lock, 20s, [&] { return elsewhere.held == workers; }));
    }
    ThreadPoolExecutor executor;
    std::atomic<bool> ran = false;
    const auto handed = std::chrono::steady_clock::now();
    executor.run(TaskPriority::userInitiated, [&ran] { ran = true; });
    // Past the pool's longest wait for a worker held by work, while oneTBB's wait still runs.
    for (auto waited = 0ms; waited < ThreadPoolExecutor::kWorkersComeWithin / 2;) {
        const bool helped = ThreadPoolExecutor::helperCount() > 0;
        waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - handed);
        if (helped) {
            EXPECT_GE(waited, ThreadPoolExecutor::kWorkersComeWithin)
                << "a helper came while oneTBB's workers were on their way";
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    elsewhere.openUp();
    EXPECT_TRUE(executor.waitUntilIdle(20));
    EXPECT_TRUE(ran);
}

// A helper that ran out of work stays a while for more: the next step of the same work (a folder's
// record after its scan) does not wait for a new helper. The gate holds every worker.
TEST(ThreadPoolExecutorTest, AHelperStaysForTheWorkThatComesAfterItRanOut) {
    using namespace std::chrono_literals;
    Gate gate;
    const int workers = ThreadPoolExecutor::workerCount();
    ThreadPoolExecutor executor;
    // Opened before the executor waits for the work it holds, however the test ends.
    const struct Opener {
        Gate& gate;
        ~Opener() { gate.openUp(); }
    } opener{gate};
    gate.hold(executor, TaskPriority::userInitiated, workers);
    {
        std::unique_lock lock(gate.mutex);
        ASSERT_TRUE(gate.changed.wait_for(lock, 20s, [&] { return gate.held == workers; }));
    }
    // The thread that ran a step; none when it did not run.
    const auto step = [&]() -> std::optional<pid_t> {
        executor.run(TaskPriority::userInitiated, [&gate] {
            const std::lock_guard lock(gate.mutex);
            gate.ranOn.push_back(::gettid());
            gate.changed.notify_all();
        });
        std::unique_lock lock(gate.mutex);
        if (!gate.changed.wait_for(lock, 20s, [&] { return !gate.ranOn.empty(); })) return std::nullopt;
        return std::exchange(gate.ranOn, {}).front();
    };
    const auto helper = step();
    ASSERT_TRUE(helper) << "the first step ran";
    // The helper has gone back to waiting for work, or has left: asleep at two looks, or gone.
    for (int asleep = 0, look = 0; asleep < 2 && look < 2000; ++look) {
        const auto runnable = isThreadRunnable(*helper);
        if (!runnable) break;
        asleep = *runnable ? 0 : asleep + 1;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(step(), helper) << "a new helper ran the second step";
}

} // namespace
} // namespace sorvin
