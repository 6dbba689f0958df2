/*
 * Checks that an operation queue hands at most its width of operations to an executor at once, in
 * the order they were added, with the width counted separately for each disk, and that
 * cancellation drops work that has not started. Most tests use a manual executor that holds each
 * piece handed to it until the test runs it by position, so the places a queue fills and frees can
 * be counted step by step. The last test runs on a thread pool to check the width under real
 * concurrency.
 */
#include "platform/concurrency/operation_queue.hpp"
#include "support/manual_main_queue.hpp"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvin {
namespace {

// Each operation made by recording appends its number to ran when its work runs, so ran shows the
// order in which the work actually ran.
struct OperationQueueTest : ::testing::Test {
    test::ManualExecutor executor;
    std::vector<int> ran;

    std::shared_ptr<Operation> recording(int number) {
        return Operation::make([this, number](const Operation::Probe&) { ran.push_back(number); });
    }
};

TEST_F(OperationQueueTest, RunsInOrderNeverMoreThanItsWidthAtOnce) {
    OperationQueue queue(executor, "test", 2);
    for (int i = 1; i <= 5; ++i)
        queue.addOperation(recording(i));
    EXPECT_EQ(executor.waiting(), 2u) << "two slots";
    EXPECT_EQ(queue.operationCount(), 5u);

    // Of the two waiting, position 1 is operation 2; once it finishes, operation 3 is handed over
    // in its place, which is why ran later reads 2, 1, 3, 4, 5.
    executor.runAt(1); // the second finishes first and frees its slot for the third
    EXPECT_EQ(executor.waiting(), 2u);
    executor.runAll();
    EXPECT_EQ(ran, (std::vector<int>{2, 1, 3, 4, 5}));
    EXPECT_EQ(queue.operationCount(), 0u);
    EXPECT_EQ(executor.started(), 5u);
}

// Its width bounds each disk's work on its own: reads held by a disk that stopped answering keep
// their places, and another disk's work starts at once beside them. Work of a disk whose places
// are held waits, and is dropped if cancelled before it started.
TEST_F(OperationQueueTest, WorkHeldByOneDiskHoldsOnlyThatDisksPlaces) {
    constexpr DiskId share = 7, local = 8;
    OperationQueue queue(executor, "test", 2);
    for (int i = 1; i <= 3; ++i)
        queue.addOperation(recording(i), share);
    EXPECT_EQ(executor.waiting(), 2u) << "two places for the share";
    queue.addOperation(recording(4), local);
    queue.addOperation(recording(5));
    EXPECT_EQ(executor.waiting(), 4u) << "the local disk and work of no disk start beside the share's";
    // Read 3 never left the queue and is dropped here, while the four already handed over stay
    // with the executor and keep the share's two places until they are run.
    queue.cancelAllOperations();
    queue.addOperation(recording(6), local);
    EXPECT_EQ(executor.waiting(), 5u);
    queue.addOperation(recording(7), share);
    EXPECT_EQ(executor.waiting(), 5u) << "the share's places are still held";
    // Position 4 is operation 6, handed over after the cancellation; the four before it were
    // cancelled before they started, so only its work runs.
    executor.runAt(4);
    EXPECT_EQ(ran, (std::vector<int>{6}));
    executor.runAll();
    EXPECT_EQ(ran, (std::vector<int>{6, 7})) << "the third read was dropped unstarted";
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST_F(OperationQueueTest, CancelledWorkThatHasNotStartedNeverRunsNorTakesASlot) {
    OperationQueue queue(executor, "test", 1);
    auto first = recording(1);
    auto second = recording(2);
    auto third = recording(3);
    queue.addOperation(first);
    queue.addOperation(second);
    queue.addOperation(third);
    // The second is cancelled while it still waits behind the first, so the queue skips it when
    // the first finishes, yet reports it finished without running it.
    second->cancel();
    executor.runAll();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_TRUE(second->isFinished());
    EXPECT_EQ(executor.started(), 2u) << "the cancelled operation was never handed over";
}

TEST_F(OperationQueueTest, CancelAllStopsWaitingAndRunningWork) {
    OperationQueue queue(executor, "test", 1);
    bool sawCancellation = false;
    auto running =
        Operation::make([&](const Operation::Probe& isCancelled) { sawCancellation = isCancelled(); });
    queue.addOperation(running);
    queue.addOperation(recording(2));
    queue.cancelAllOperations();
    EXPECT_EQ(queue.operationCount(), 1u) << "only the one already handed to the executor";
    executor.runAll();
    EXPECT_FALSE(sawCancellation) << "a cancelled operation does not start at all";
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST_F(OperationQueueTest, TheProbeSeesACancellationMadeWhileTheWorkRuns) {
    OperationQueue queue(executor, "test", 1);
    std::shared_ptr<Operation> operation;
    std::vector<bool> answers;
    operation = Operation::make([&](const Operation::Probe& isCancelled) {
        answers.push_back(isCancelled());
        // Cancelling from inside its own work shows that the probe reads the current state at each
        // call, not a value taken when the work began.
        operation->cancel();
        answers.push_back(isCancelled());
    });
    queue.addOperation(operation);
    executor.runAll();
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
}

TEST_F(OperationQueueTest, AProbeOutlivingItsOperationAnswersCancelled) {
    Operation::Probe probe;
    {
        auto operation = Operation::make([](const Operation::Probe&) {});
        probe = operation->cancellationProbe();
        EXPECT_FALSE(probe());
    }
    // Once the operation is destroyed the probe can no longer reach it and answers true, so work
    // that still holds the probe stops instead of going on.
    EXPECT_TRUE(probe());
}

TEST_F(OperationQueueTest, WorkStillRunningWhenTheQueueGoesIsCancelledAndEndsSafely) {
    bool cancelledSeen = false;
    {
        OperationQueue queue(executor, "test", 1);
        queue.addOperation(recording(1));
        // The queue goes away while this one is handed to the executor but not yet run; the
        // executor outlives the queue and runs it later.
        queue.addOperation(
            Operation::make([&](const Operation::Probe& isCancelled) { cancelledSeen = isCancelled(); }));
        executor.runAt(0); // the first finishes, the second is handed over
    }
    executor.runAll();
    EXPECT_FALSE(cancelledSeen) << "the second never started: it was cancelled with the queue";
    EXPECT_EQ(ran, (std::vector<int>{1}));
}

TEST(OperationQueueThreadsTest, AWidthOfTwoHoldsOnRealThreads) {
    ThreadPoolExecutor executor;
    OperationQueue queue(executor, "test", 2);
    constexpr int kCount = 40;
    std::atomic<int> running{0}, peak{0}, finished{0};
    std::promise<void> allDone;
    for (int i = 0; i < kCount; ++i) {
        queue.addOperation(Operation::make([&](const Operation::Probe&) {
            const int now = ++running;
            int seen = peak.load();
            // Raises peak to now unless another thread has already recorded a higher count; a
            // failed exchange reloads seen, and the loop tries again.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            // The volatile sum keeps the loop from being removed, so each operation runs long
            // enough for two to overlap.
            volatile double sink = 0;
            for (int k = 0; k < 20000; ++k)
                sink = sink + k;
            --running;
            // finished reaches the count inside the work, before the queue frees that place, hence
            // the wait on operationCount below.
            if (++finished == kCount) allDone.set_value();
        }));
    }
    allDone.get_future().wait();
    while (queue.operationCount() > 0) // the last one is still leaving its slot
        std::this_thread::yield();
    EXPECT_LE(peak.load(), 2);
    EXPECT_GE(peak.load(), 1);
}

} // namespace
} // namespace sorvin
