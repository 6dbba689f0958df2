#pragma once

#include "export/export_result.hpp"
#include "export/exporter.hpp"
#include "platform/concurrency/background_executor.hpp"
#include "platform/concurrency/main_queue.hpp"

#include <functional>
#include <memory>

namespace sorvin {

// Runs a batch export off the main thread: the export on the executor at user-initiated priority,
// each progress step and then the result posted to the main queue. The callbacks run on the main
// thread; they should hold what they update weakly (the sheet may be gone by then). The main
// queue must outlive the export, unless it was let go.
struct ExportRunner {
    // The export started. Letting it go (a cancel that shows its result at once, the sheet going)
    // ends its posts to the main queue and the executor's wait for it: a disk may hold it for as
    // long as it likes, and the program may end meanwhile.
    class Running {
    public:
        Running() = default;
        void letGo() const;

    private:
        friend struct ExportRunner;
        struct Link;
        std::shared_ptr<Link> link_;
        BackgroundExecutor::LetGo letGo_;
    };

    static Running start(ExportRequest request, BackgroundExecutor& executor, MainQueue& mainQueue,
                         std::function<void(int done)> progress, std::function<void(ExportResult)> finished);
};

} // namespace sorvin
