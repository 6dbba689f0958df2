#pragma once

#include "app/app_state.hpp"
#include "app/app_state_fixture.hpp"
#include "platform/concurrency/background_executor.hpp"
#include "ui/app/app_delegate.hpp"
#include "ui/app/main_window.hpp"
#include "ui/platform/qt_main_queue.hpp"

#include <filesystem>
#include <memory>

namespace sorvin::test {

// The application over the real main queue and thread pool, with its window shown, as the program
// runs it; the folder chooser answers what the test says. Caches and data go under `root`.
struct LiveApplication {
    explicit LiveApplication(const std::filesystem::path& root) {
        AppStateEnvironment environment{queue, *executor, pasteboard};
        environment.folderPanel = &chooser;
        environment.alerts = &alerts;
        environment.folderOpener = &opener;
        environment.cachesRoot = root / "caches";
        environment.applicationSupportDirectory = root / "support";
        environment.legacyApplicationSupportDirectory = root / "legacy";
        state = std::make_unique<AppState>(settings, std::move(environment));
        window = std::make_unique<MainWindow>(*state, delegate, queue);
        window->show();
    }
    // Background work stops before what it reports to goes away.
    ~LiveApplication() {
        state->prepareForTermination();
        window.reset();
        executor.reset();
        state.reset();
    }
    LiveApplication(const LiveApplication&) = delete;
    LiveApplication& operator=(const LiveApplication&) = delete;

    DefaultsStore defaults;
    AppSettings settings{defaults, std::uint64_t{1} << 35};
    QtMainQueue queue;
    std::unique_ptr<ThreadPoolExecutor> executor = std::make_unique<ThreadPoolExecutor>();
    MemoryPasteboard pasteboard;
    ScriptedFolderPanel chooser;
    RecordingAlerts alerts;
    ScriptedFolderOpener opener;
    std::unique_ptr<AppState> state;
    AppDelegate delegate{nullptr};
    std::unique_ptr<MainWindow> window;
};

} // namespace sorvin::test
