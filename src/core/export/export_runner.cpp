#include "export/export_runner.hpp"

#include <mutex>

namespace sorvin {

// The way from the export to the main thread, cut when the export is let go. The lock is held only
// to hand a report to the queue; the callbacks are the main thread's alone.
struct ExportRunner::Running::Link {
    std::mutex mutex;
    MainQueue* mainQueue = nullptr;
    std::function<void(int)> progress;
    std::function<void(ExportResult)> finished;

    void post(std::function<void()> report) {
        const std::lock_guard lock(mutex);
        if (mainQueue) mainQueue->post(std::move(report));
    }
};

void ExportRunner::Running::letGo() const {
    if (!link_) return;
    {
        const std::lock_guard lock(link_->mutex);
        link_->mainQueue = nullptr;
    }
    link_->progress = nullptr;
    link_->finished = nullptr;
    letGo_();
}

ExportRunner::Running ExportRunner::start(ExportRequest request, BackgroundExecutor& executor, MainQueue& mainQueue,
                                          std::function<void(int)> progress,
                                          std::function<void(ExportResult)> finished) {
    Running running;
    auto link = running.link_ = std::make_shared<Running::Link>();
    link->mainQueue = &mainQueue;
    link->progress = std::move(progress);
    link->finished = std::move(finished);
    request.progress = [link](int done, int) {
        link->post([link, done] {
            if (const auto told = link->progress) told(done);
        });
    };
    running.letGo_ = executor.runReleasable(TaskPriority::userInitiated, [request = std::move(request), link] {
        ExportResult result = Exporter::exportPhotos(request);
        link->post([link, result = std::move(result)]() mutable {
            // A copy: the callback may let the export go, which drops it.
            if (const auto told = link->finished) told(std::move(result));
        });
    });
    return running;
}

} // namespace sorvin
