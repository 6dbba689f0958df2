#include "platform/concurrency/background_executor.hpp"

#include "platform/concurrency/parallel_for.hpp"
#include "platform/concurrency/thread_priority.hpp"
#include "platform/concurrency/thread_state.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <tbb/info.h>
#include <tbb/task_arena.h>
#include <tbb/task_scheduler_observer.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace sorvin {

namespace {

// How long handed work may wait, while fewer workers work than the arena has, before a helper
// thread takes it; how often that is looked at; how long a helper that ran out of work stays for
// more (the steps of one task come one after the other: a folder's scan, then its record); and the
// share of a look's time a thread that is not runnable at a look must have used the processor for
// to count as busy.
constexpr auto kLongestWait = std::chrono::milliseconds(300);
constexpr auto kLookEvery = std::chrono::milliseconds(150);
constexpr auto kHelperStays = std::chrono::seconds(2);
constexpr double kWorkingShare = 0.1;
constexpr std::size_t kMostHelpers = 64;

// A thread that runs the work of one priority, with its processor time as last looked at: another
// thread can read that time for as long as the thread is known here.
struct WatchedThread {
    pid_t id = 0;
    clockid_t clock{};
    double processorSeconds = 0;
    std::chrono::steady_clock::time_point lookedAt;
    int idleLooks = 0; // the looks in a row that found it neither runnable nor using the processor
    bool working = true;
    bool helper = false; // started by the pool, not one of oneTBB's workers

    static WatchedThread ofCallingThread() {
        WatchedThread thread;
        thread.id = ::gettid();
        ::pthread_getcpuclockid(::pthread_self(), &thread.clock);
        thread.processorSeconds = thread.processorTime();
        thread.lookedAt = std::chrono::steady_clock::now();
        return thread;
    }
    double processorTime() const {
        timespec time{};
        if (::clock_gettime(clock, &time) != 0) return processorSeconds;
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
    }
    // A thread works while it runs or waits for a processor, however little of a loaded machine it
    // gets; one that sleeps at two looks in a row and barely used the processor since waits: for a
    // disk, a lock, or work it gave to others (one look may find a worker taking the next work
    // under a lock). One known for less than half a look has not been seen long enough.
    void look(std::chrono::steady_clock::time_point now) {
        const double seconds = std::chrono::duration<double>(now - lookedAt).count();
        if (seconds < std::chrono::duration<double>(kLookEvery).count() / 2) return;
        const double used = processorTime();
        const bool busy =
            isThreadRunnable(id).value_or(false) || used - processorSeconds >= kWorkingShare * seconds;
        idleLooks = busy ? 0 : idleLooks + 1;
        working = idleLooks < 2;
        processorSeconds = used;
        lookedAt = now;
    }
};

// The work of one priority: its arena, the work handed to it and not yet started, and the threads
// running it now.
struct Line {
    struct Waiting {
        std::function<void()> work;
        std::chrono::steady_clock::time_point since;
    };
    explicit Line(tbb::task_arena::priority priority)
        : arena(ThreadPoolExecutor::workerCount(), 0, priority) {}
    tbb::task_arena arena;
    std::deque<Waiting> waiting;
    std::map<pid_t, WatchedThread> present;
    std::size_t helpers = 0;
    std::condition_variable workForHelpers;
};

// Keeps the threads of a line known while they are in its arena, and runs the workers below the
// main thread (see runBelowMainThread). oneTBB hands the observer to its workers inside libtbb,
// unseen by the thread sanitizer: the hand-off makes what was set up before it visible to them.
class LineObserver final : public tbb::task_scheduler_observer {
public:
    LineObserver(Line& line, std::mutex& mutex)
        : tbb::task_scheduler_observer(line.arena), line_(line), mutex_(mutex) {
        handoff_.handOver();
        observe(true);
    }
    ~LineObserver() override { observe(false); }
    void on_scheduler_entry(bool isWorker) override {
        handoff_.takeOver();
        if (isWorker) runBelowMainThread();
        const std::lock_guard lock(mutex_);
        line_.present[::gettid()] = WatchedThread::ofCallingThread();
    }
    void on_scheduler_exit(bool) override {
        handoff_.takeOver();
        const std::lock_guard lock(mutex_);
        line_.present.erase(::gettid());
    }

private:
    Line& line_;
    std::mutex& mutex_;
    ParallelHandoff handoff_;
};

// The arenas with their observers, one pair for the whole program and never taken down: an
// observer switched off while a worker is still leaving its arena can lose oneTBB's record of it
// (the sanitizer saw it leak when a program was started twice in one process).
//
// An arena has as many workers as the machine has cores but one (a single one on two cores), and a
// worker waiting on a disk that stopped answering holds its place: work handed after it would wait
// for that disk, whatever disk it asks. So a watching thread looks at the workers while work waits:
// once work has waited a while, every worker of oneTBB is held by work, and fewer threads of its
// line work (run, or wait for a processor) than the arena has places, a helper thread takes the
// waiting work, one after the other, until none has come for a while. Work that keeps the workers busy is never joined by helpers, however
// loaded the machine; work that waits on a disk holds its own thread, never the work behind it.
struct ProgramArenas {
    std::mutex mutex;
    std::condition_variable workCame; // the watcher waits on it only while no work waits
    Line userInitiated{tbb::task_arena::priority::normal};
    Line utility{tbb::task_arena::priority::low};
    LineObserver userInitiatedObserver{userInitiated, mutex};
    LineObserver utilityObserver{utility, mutex};

    static ProgramArenas& shared() {
        static ProgramArenas* arenas = [] {
            auto* made = new ProgramArenas();
            try {
                std::thread([made] { made->watch(); }).detach();
            } catch (const std::system_error&) {
                // No thread to spare at the start: the workers alone run the work, as they can.
            }
            return made;
        }();
        return *arenas;
    }

    Line& lineOf(TaskPriority priority) {
        return priority == TaskPriority::utility ? utility : userInitiated;
    }

    // The work handed to each line is taken in turn by the tasks enqueued in its arena, which carry
    // nothing themselves: a task finds its work through this lock, which the thread sanitizer sees,
    // rather than through oneTBB's queue, which it cannot. A task whose work a helper took does
    // nothing.
    void hand(TaskPriority priority, std::function<void()> work) {
        Line& line = lineOf(priority);
        bool helped = false;
        {
            const std::lock_guard lock(mutex);
            line.waiting.push_back({std::move(work), std::chrono::steady_clock::now()});
            helped = line.helpers > 0;
        }
        workCame.notify_one();
        if (helped) line.workForHelpers.notify_one();
        line.arena.enqueue([&line] { shared().runNext(line); });
    }

    void runNext(Line& line) {
        std::function<void()> work;
        {
            const std::lock_guard lock(mutex);
            if (line.waiting.empty()) return;
            work = std::move(line.waiting.front().work);
            line.waiting.pop_front();
        }
        work();
    }

    [[noreturn]] void watch() {
        std::unique_lock lock(mutex);
        for (;;) {
            workCame.wait(lock,
                          [this] { return !userInitiated.waiting.empty() || !utility.waiting.empty(); });
            lock.unlock();
            std::this_thread::sleep_for(kLookEvery);
            lock.lock();
            look(std::chrono::steady_clock::now());
        }
    }

    void look(std::chrono::steady_clock::time_point now) {
        // oneTBB's workers, of both lines: those it has free it brings to waiting work itself, late
        // on a loaded machine, so a helper stands in only once every one is held by work.
        std::size_t workers = 0;
        for (Line* line : {&userInitiated, &utility}) {
            for (auto& [thread, watched] : line->present) {
                watched.look(now);
                workers += watched.helper ? 0 : 1;
            }
        }
        for (Line* line : {&userInitiated, &utility})
            if (needsHelper(*line, now, workers)) addHelper(*line);
    }

    bool needsHelper(const Line& line, std::chrono::steady_clock::time_point now, std::size_t workers) const {
        const std::size_t places = static_cast<std::size_t>(ThreadPoolExecutor::workerCount());
        if (line.waiting.empty() || line.helpers >= kMostHelpers) return false;
        const auto waited = now - line.waiting.front().since;
        if (waited < kLongestWait || (workers < places && waited < ThreadPoolExecutor::kWorkersComeWithin))
            return false;
        const auto working = std::count_if(line.present.begin(), line.present.end(),
                                           [](const auto& thread) { return thread.second.working; });
        return static_cast<std::size_t>(working) < places;
    }

    void addHelper(Line& line) {
        ++line.helpers;
        try {
            std::thread([this, &line] { help(line); }).detach();
        } catch (const std::system_error&) {
            --line.helpers; // the system has no thread for now: tried again at the next look
        }
    }

    void help(Line& line) {
        runBelowMainThread();
        std::unique_lock lock(mutex);
        const pid_t self = ::gettid();
        line.present[self] = WatchedThread::ofCallingThread();
        line.present[self].helper = true;
        while (line.workForHelpers.wait_for(lock, kHelperStays, [&line] { return !line.waiting.empty(); })) {
            std::function<void()> work = std::move(line.waiting.front().work);
            line.waiting.pop_front();
            lock.unlock();
            work();
            lock.lock();
        }
        line.present.erase(self);
        --line.helpers;
    }
};

} // namespace

// One piece of work handed to the executor: waited for until it ends or is let go.
struct ThreadPoolExecutor::Work {
    bool waitedFor = true;
    bool ended = false;
};

struct ThreadPoolExecutor::Arenas {
    // An arena does not wait for its enqueued work; the executor counts its own.
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t pending = 0; // waited for
    std::size_t letGo = 0;   // let go, still running

    void letGoOf(Work& work) {
        const std::lock_guard lock(mutex);
        if (!work.waitedFor || work.ended) return;
        work.waitedFor = false;
        ++letGo;
        if (--pending == 0) idle.notify_all();
    }
    void ended(Work& work) {
        const std::lock_guard lock(mutex);
        work.ended = true;
        if (!work.waitedFor)
            --letGo;
        else if (--pending == 0)
            idle.notify_all();
    }
};

ThreadPoolExecutor::ThreadPoolExecutor() : arenas_(std::make_shared<Arenas>()) {}

// No slot is kept for the calling thread: enqueued work is the workers' alone, so it runs even
// where the machine has a single core. oneTBB has one worker fewer than the machine has cores and
// warns when an arena asks for more.
int ThreadPoolExecutor::workerCount() {
    return std::max(1, tbb::info::default_concurrency() - 1);
}

std::size_t ThreadPoolExecutor::helperCount() {
    ProgramArenas& arenas = ProgramArenas::shared();
    const std::lock_guard lock(arenas.mutex);
    return arenas.userInitiated.helpers + arenas.utility.helpers;
}

ThreadPoolExecutor::~ThreadPoolExecutor() {
    std::unique_lock lock(arenas_->mutex);
    arenas_->idle.wait(lock, [this] { return arenas_->pending == 0; });
}

bool ThreadPoolExecutor::waitUntilIdle(double seconds) {
    std::unique_lock lock(arenas_->mutex);
    const bool idle =
        arenas_->idle.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return arenas_->pending == 0; });
    return idle && arenas_->letGo == 0;
}

void ThreadPoolExecutor::run(TaskPriority priority, std::function<void()> task) {
    hand(priority, std::move(task), std::make_shared<Work>());
}

BackgroundExecutor::LetGo ThreadPoolExecutor::runReleasable(TaskPriority priority, std::function<void()> task) {
    auto work = std::make_shared<Work>();
    hand(priority, std::move(task), work);
    return [arenas = arenas_, work] { arenas->letGoOf(*work); };
}

void ThreadPoolExecutor::hand(TaskPriority priority, std::function<void()> task, std::shared_ptr<Work> work) {
    {
        const std::lock_guard lock(arenas_->mutex);
        ++arenas_->pending;
    }
    ProgramArenas::shared().hand(priority, [arenas = arenas_, work = std::move(work), task = std::move(task)] {
        struct Done {
            Arenas& arenas;
            Work& work;
            ~Done() { arenas.ended(work); }
        } done{*arenas, *work};
        task();
    });
}

} // namespace sorvin
