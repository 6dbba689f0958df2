#pragma once

#include "platform/concurrency/background_executor.hpp"
#include "platform/concurrency/main_queue.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace sorvin::test {

// A main queue whose clock moves only when the test says so. Posted tasks run in order on
// runPending(); delayed ones once advance() has moved the clock past them. Any thread may post, as
// a worker of the program does; the rest belongs to the test's thread.
class ManualMainQueue final : public MainQueue {
public:
    void post(Task task) override {
        const std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
    }
    double now() const override { return now_; }

    // Runs everything posted so far, and what those tasks post in turn.
    void runPending() {
        for (;;) {
            Task task;
            {
                const std::lock_guard lock(mutex_);
                if (posted_.empty()) return;
                task = std::move(posted_.front());
                posted_.pop_front();
            }
            task();
        }
    }

    // Moves the clock forward, running the delayed tasks that fall due in time order, and the
    // posted tasks as they come.
    void advance(double seconds) {
        const double target = now_ + seconds;
        runPending();
        for (;;) {
            auto next = std::min_element(timers_.begin(), timers_.end(),
                                         [](const auto& a, const auto& b) { return a.due < b.due; });
            if (next == timers_.end() || next->due > target) break;
            now_ = std::max(now_, next->due);
            Task task = std::move(next->task);
            timers_.erase(next);
            task();
            runPending();
        }
        now_ = target;
    }

    std::size_t pendingCount() const {
        const std::lock_guard lock(mutex_);
        return posted_.size();
    }

protected:
    void schedule(double seconds, Task task) override {
        timers_.push_back({now_ + seconds, std::move(task)});
    }

private:
    struct Delayed {
        double due;
        Task task;
    };
    double now_ = 0;
    mutable std::mutex mutex_;
    std::deque<Task> posted_;
    std::vector<Delayed> timers_;
};

// Background work that waits until the test runs it, in any order the test chooses.
class ManualExecutor final : public BackgroundExecutor {
public:
    struct Job {
        TaskPriority priority;
        std::function<void()> task;
        DiskId disk = kAnyDisk;
        // Handed by runReleasable: whether its owner has let it go (nothing waits for it any more).
        std::shared_ptr<std::atomic<bool>> letGo;
    };

    ManualExecutor() = default;
    // Work of no disk in particular then runs at once where it is handed over, and is not counted:
    // the walks of the folder probe wait here only for the calls to their disks.
    explicit ManualExecutor(bool runsWorkOfNoDiskAtOnce) : runsWorkOfNoDiskAtOnce_(runsWorkOfNoDiskAtOnce) {}

    void run(TaskPriority priority, std::function<void()> task) override {
        runOnDisk(priority, kAnyDisk, std::move(task));
    }
    void runOnDisk(TaskPriority priority, DiskId disk, std::function<void()> task) override {
        if (disk == kAnyDisk && runsWorkOfNoDiskAtOnce_) return task();
        jobs_.push_back({priority, std::move(task), disk, nullptr});
        ++started_;
    }

    LetGo runReleasable(TaskPriority priority, std::function<void()> task) override {
        auto letGo = std::make_shared<std::atomic<bool>>(false);
        jobs_.push_back({priority, std::move(task), kAnyDisk, letGo});
        ++started_;
        return [letGo] { *letGo = true; };
    }

    std::size_t waiting() const { return jobs_.size(); }
    // How many jobs were ever handed over.
    std::size_t started() const { return started_; }
    const Job& job(std::size_t index) const { return jobs_.at(index); }

    void runAt(std::size_t index) { take(index).task(); }
    // The job, no longer waiting here: the test runs it where it likes (on a thread of its own).
    Job take(std::size_t index) {
        Job job = std::move(jobs_.at(index));
        jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(index));
        return job;
    }
    void runAll() {
        while (!jobs_.empty())
            runAt(0);
    }

private:
    bool runsWorkOfNoDiskAtOnce_ = false;
    std::vector<Job> jobs_;
    std::size_t started_ = 0;
};

} // namespace sorvin::test
