/*
 * Runs Operations on a BackgroundExecutor, bounded per disk by DiskQueues. addOperation queues
 * work under the lock, then pump moves each startable operation into `running` and hands it to the
 * executor's runOnDisk. Each finished task removes itself, gives its disk place back and pumps
 * again, so the queue refills itself without a thread of its own. Every task holds Shared by
 * shared_ptr, so the lock and queues outlive the OperationQueue while work runs.
 */
#include "platform/concurrency/operation_queue.hpp"

#include "platform/concurrency/disk_queues.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

namespace sorvin {

std::shared_ptr<Operation> Operation::make(Body body) {
    return std::make_shared<Operation>(std::move(body));
}

Operation::Operation(Body body) : body_(std::move(body)) {}

Operation::Probe Operation::cancellationProbe() const {
    // The probe holds only a weak_ptr to the state, so once the state is gone it answers true.
    return [weakState = std::weak_ptr<const State>(state_)] {
        const auto state = weakState.lock();
        return !state || state->cancelled.load(std::memory_order_acquire);
    };
}

void Operation::run() {
    try {
        if (!isCancelled() && body_) body_(cancellationProbe());
    } catch (...) {
        // Work must not take its slot, or the executor's thread, down with it.
    }
    // The body's captures (images, caches) go now, not when the last handle of the operation does.
    body_ = nullptr;
    // Set only after the body and its captures are gone; the release pairs with the acquire in
    // isFinished.
    state_->finished.store(true, std::memory_order_release);
}

// Outlives the queue while work it started is still running.
struct OperationQueue::Shared {
    BackgroundExecutor& executor;
    const int width;
    const TaskPriority priority;
    mutable std::mutex lock;
    DiskQueues<std::shared_ptr<Operation>> waiting;
    std::vector<std::shared_ptr<Operation>> running;

    Shared(BackgroundExecutor& executor, int width, TaskPriority priority)
        : executor(executor), width(width), priority(priority),
          waiting(static_cast<std::size_t>(width), static_cast<std::size_t>(width)) {}

    // Hands waiting work to the executor while its disks have places. Called without the lock held.
    static void pump(const std::shared_ptr<Shared>& shared) {
        std::vector<std::pair<DiskId, std::shared_ptr<Operation>>> starting;
        {
            std::lock_guard guard(shared->lock);
            while (auto next = shared->waiting.start()) {
                // An operation cancelled while waiting is marked finished and its disk place given
                // back at once, so it never takes an executor thread.
                if (next->second->isCancelled()) {
                    next->second->state_->finished.store(true, std::memory_order_release);
                    shared->waiting.ended(next->first);
                    continue;
                }
                // Kept in `running` so that cancelAllOperations can raise the flag of work already
                // handed to the executor.
                shared->running.push_back(next->second);
                starting.push_back(std::move(*next));
            }
        }
        for (auto& [disk, operation] : starting) {
            // Capturing `shared` keeps the queue state alive even if the OperationQueue is
            // destroyed before this task runs.
            shared->executor.runOnDisk(shared->priority, disk, [shared, on = disk, operation = operation] {
                operation->run();
                {
                    std::lock_guard guard(shared->lock);
                    std::erase(shared->running, operation);
                    // The disk place is freed before pumping, so the pump below can start the next
                    // operation of that disk.
                    shared->waiting.ended(on);
                }
                pump(shared);
            });
        }
    }
};

OperationQueue::OperationQueue(BackgroundExecutor& executor, std::string name,
                               int maxConcurrentOperationCount, TaskPriority priority)
    : name_(std::move(name)),
      shared_(std::make_shared<Shared>(executor, std::max(1, maxConcurrentOperationCount), priority)) {}

OperationQueue::~OperationQueue() {
    cancelAllOperations();
}

int OperationQueue::maxConcurrentOperationCount() const {
    return shared_->width;
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation, DiskId disk) {
    if (!operation) return;
    {
        std::lock_guard guard(shared_->lock);
        shared_->waiting.push(disk, std::move(operation));
    }
    Shared::pump(shared_);
}

void OperationQueue::cancelAllOperations() {
    std::vector<std::shared_ptr<Operation>> dropped;
    {
        std::lock_guard guard(shared_->lock);
        dropped = shared_->waiting.takeWaiting();
        for (const auto& operation : shared_->running)
            operation->cancel();
    }
    // Dropped operations are marked finished outside the lock, after their flag is raised.
    for (const auto& operation : dropped) {
        operation->cancel();
        operation->state_->finished.store(true, std::memory_order_release);
    }
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard guard(shared_->lock);
    return shared_->waiting.waitingCount() + shared_->running.size();
}

} // namespace sorvin
