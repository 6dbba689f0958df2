#pragma once

#include "export/exporter_destination.hpp"
#include "platform/files/file_path.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

namespace sorvin::test {

// A view of the photo folder (a FUSE pass-through, sshfs of this machine) that answers the
// destination checks at once until they look for their check file through it: from the moment a
// check has made its file in the folder it checks until it removes it, every question asked of a
// place under the view waits, as the view's calls would. A view that stopped answering holds them
// until answerAgain() (or 30 s at most, so that a test that waits on it fails late instead of
// hanging), or until a second check file is made: the check is made again; one that answers late
// holds each `late` long. The waits of the checks are shortened
// meanwhile (a second and a half for any disk, `photoFolderWait` for the photo folder before
// writing), so that a check gives up on the view within seconds.
class HeldViewQuestions {
public:
    enum class Kind { stopped, stoppedUntilCheckedAgain, late };

    static constexpr std::chrono::milliseconds kDiskWait{1500};

    HeldViewQuestions(const std::filesystem::path& view, Kind kind, std::chrono::milliseconds late = kDiskWait * 2,
                      std::chrono::milliseconds photoFolderWait = std::chrono::seconds(20))
        : shared_(std::make_shared<Shared>()) {
        Exporter::setAnswerWaitsForTesting(kDiskWait, photoFolderWait);
        Exporter::setMountQuestionHookForTesting(
            [shared = shared_, at = FilePath::standardized(view), kind, late](const std::filesystem::path& place) {
                const auto where = FilePath::standardized(place);
                std::unique_lock lock(shared->mutex);
                if (place.filename().string().find("folder-check") != std::string::npos &&
                    where != at && !FilePath::isInside(where, at)) {
                    // Made, then removed: each check file made is counted once.
                    if (!shared->checkFileOut) ++shared->checkFilesMade;
                    shared->checkFileOut = !shared->checkFileOut;
                    if (kind == Kind::stoppedUntilCheckedAgain && shared->checkFilesMade >= 2) shared->answering = true;
                    shared->changed.notify_all();
                    return;
                }
                if (!shared->checkFileOut || (where != at && !FilePath::isInside(where, at))) return;
                ++shared->held;
                shared->changed.notify_all();
                const auto wait = kind == Kind::late ? late : std::chrono::milliseconds(30'000);
                shared->changed.wait_for(lock, wait, [&] { return shared->answering; });
            });
    }
    ~HeldViewQuestions() {
        Exporter::setMountQuestionHookForTesting({});
        Exporter::setAnswerWaitsForTesting(Exporter::kDiskAnswerWait, Exporter::kPhotoFolderAnswerWait);
        answerAgain();
    }
    HeldViewQuestions(const HeldViewQuestions&) = delete;
    HeldViewQuestions& operator=(const HeldViewQuestions&) = delete;

    // The view answers every question held, and every later one, at once.
    void answerAgain() {
        const std::lock_guard lock(shared_->mutex);
        shared_->answering = true;
        shared_->changed.notify_all();
    }

    // How many check files the checks have made in the folders they checked.
    int checkFilesMade() const {
        const std::lock_guard lock(shared_->mutex);
        return shared_->checkFilesMade;
    }

    // How many questions to the view were held.
    int held() const {
        const std::lock_guard lock(shared_->mutex);
        return shared_->held;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool checkFileOut = false;
        bool answering = false;
        int checkFilesMade = 0;
        int held = 0;
    };
    std::shared_ptr<Shared> shared_;
};

} // namespace sorvin::test
