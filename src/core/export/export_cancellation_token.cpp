/*
 * Holds the cancel flag, the file being written and the result an export has reached, under one
 * lock, so a cancel can at once remove a half-written file and answer that result. The export
 * brackets each write with beginWriting and completeWriting, calls record after each step, and
 * brackets giving a final name with beginNaming and endNaming.
 */
#include "export/export_cancellation_token.hpp"

#include <utility>

namespace sorvin {

bool ExportCancellationToken::isCancelled() const {
    std::lock_guard guard(lock_);
    return cancelled_;
}

void ExportCancellationToken::cancel() {
    std::optional<std::filesystem::path> writing;
    {
        std::lock_guard guard(lock_);
        // Only the first cancel, arriving while a name that replaces a file is being given, keeps
        // the named result.
        if (!cancelled_ && naming_ && namingReplaces_) recorded_ = naming_;
        cancelled_ = true;
        // The path is copied under the lock and the file removed outside it.
        writing = currentOutput_;
    }
    if (!writing) return;
    const auto remove = [file = std::move(*writing)] {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    };
    if (remover_)
        remover_->run(TaskPriority::userInitiated, remove);
    else
        remove();
}

bool ExportCancellationToken::beginWriting(const std::filesystem::path& file) {
    std::lock_guard guard(lock_);
    if (cancelled_) return false;
    currentOutput_ = file;
    return true;
}

bool ExportCancellationToken::completeWriting(const std::filesystem::path& file) {
    std::lock_guard guard(lock_);
    // A mismatch leaves the record as it was; a match clears it even when cancelled.
    if (!currentOutput_ || *currentOutput_ != file) return false;
    currentOutput_.reset();
    return !cancelled_;
}

std::optional<std::filesystem::path> ExportCancellationToken::currentOutput() const {
    std::lock_guard guard(lock_);
    return currentOutput_;
}

void ExportCancellationToken::record(ExportResult soFar) {
    std::lock_guard guard(lock_);
    if (!cancelled_) recorded_ = std::move(soFar);
}

bool ExportCancellationToken::beginNaming(ExportResult named, bool replaces) {
    std::lock_guard guard(lock_);
    if (cancelled_) return false;
    naming_ = std::move(named);
    namingReplaces_ = replaces;
    return true;
}

bool ExportCancellationToken::endNaming(bool given) {
    std::lock_guard guard(lock_);
    // The naming is cleared even when a cancel came meanwhile; a name not given leaves the result
    // recorded before it.
    auto named = std::exchange(naming_, std::nullopt);
    if (cancelled_) return false;
    if (given && named) recorded_ = std::move(named);
    return true;
}

std::optional<ExportResult> ExportCancellationToken::resultAtCancel() const {
    std::lock_guard guard(lock_);
    if (!cancelled_) return std::nullopt;
    return recorded_;
}

} // namespace sorvin
