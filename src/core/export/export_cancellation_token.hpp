#pragma once

#include "export/export_result.hpp"
#include "platform/concurrency/background_executor.hpp"

#include <filesystem>
#include <mutex>
#include <optional>

namespace sorvin {

// Cancellation of a running export, shared by the sheet (or the application quitting) and the
// export thread. It also knows the file being written at the moment, so that a cancel removes a
// half-written file at once, and a write that finishes after a cancel is never kept; and the
// result the export has come to, so that a cancel answers it at once, whatever a disk holds the
// export on. The lock guards only the fields; files are removed outside it.
class ExportCancellationToken {
public:
    // The removal of a cancel runs on `remover` when one is given: a disk that holds the write
    // holds the removal as long, and the main thread must not wait for it. Without one it runs on
    // the cancelling thread.
    explicit ExportCancellationToken(BackgroundExecutor* remover = nullptr) : remover_(remover) {}
    ExportCancellationToken(const ExportCancellationToken&) = delete;
    ExportCancellationToken& operator=(const ExportCancellationToken&) = delete;

    bool isCancelled() const;

    // Sets the flag (for good), keeps the result recorded at this moment (resultAtCancel) and
    // removes the file being written, if any; errors are ignored.
    void cancel();

    // Records the file the export has just created and is writing; false, recording nothing, when
    // already cancelled (the writer then removes it). Only a file the export created itself is
    // ever recorded, so a cancel never removes anybody else's file of that name.
    bool beginWriting(const std::filesystem::path& file);

    // Hands a written file back. False when it is not the recorded file (nothing changes) or when
    // the export was cancelled during the write: cancel() has then removed the file and the
    // caller must discard the write. Clears the record otherwise.
    bool completeWriting(const std::filesystem::path& file);

    std::optional<std::filesystem::path> currentOutput() const;

    // The result the export gives were it stopped at this moment, recorded after each of its
    // steps; nothing changes it once cancelled.
    void record(ExportResult soFar);

    // Before the export gives a file its final name: false once cancelled (it then gives none).
    // `named` is the result once the name is given. A cancel while the name is being given keeps
    // `named` when the name replaces a file (nothing can take that back), else the result before
    // it: the export takes a new name back when it was given after all.
    bool beginNaming(ExportResult named, bool replaces);
    // The name was given or not: false when a cancel came meanwhile.
    bool endNaming(bool given);

    // The result kept at the cancel; none before it, or when nothing was recorded.
    std::optional<ExportResult> resultAtCancel() const;

private:
    BackgroundExecutor* remover_;
    mutable std::mutex lock_;
    bool cancelled_ = false;
    std::optional<std::filesystem::path> currentOutput_;
    std::optional<ExportResult> recorded_;
    // The result once the name being given is given, and whether it replaces a file.
    std::optional<ExportResult> naming_;
    bool namingReplaces_ = false;
};

} // namespace sorvin
