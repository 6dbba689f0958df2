/*
 * The export sheet's state and rules without any widget: it loads its settings from the
 * preferences, works out which hearted rows would be exported and the notices about them, and
 * builds the ExportRequest. Starting an export takes three calls in order: beginExport on the main
 * thread, checkDestination off it, then checkEnded back on the main thread. Only a passing check
 * moves the stage to copying and writes the settings back. After that, exportProgressed,
 * exportFinished and cancel drive the copying and result stages. ExportResultSummary turns an
 * ExportResult into the lines of the result stage.
 */
#include "export/export_sheet_model.hpp"

#include "export/export_long_edge.hpp"
#include "export/export_manifest_store.hpp"
#include "export/exporter_destination.hpp"
#include "library/photo_library.hpp"
#include "persistence/app_settings.hpp"
#include "persistence/preference_key.hpp"
#include "platform/files/file_path.hpp"
#include "platform/text/white_space_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <set>

namespace sorvin {

namespace fs = std::filesystem;
namespace K = PreferenceKey;

namespace {

constexpr const char* kRawKeptAsJpeg = "RAW は書き出せないため、JPEG で保存します";
constexpr const char* kNoFormat = "出力形式を1つ以上選んでください";

// The notices under the target count: the count they read and the text after "うち N".
struct TargetNotice {
    // A pointer to a TargetCounts member, so one loop in targetNotices can read each count; the
    // array's order is the order the notices show in.
    int ExportSheetModel::TargetCounts::*count;
    const char* text;
};
constexpr TargetNotice kTargetNotices[] = {
    {&ExportSheetModel::TargetCounts::raw,
     "枚は RAW です。RAW は書き出せないため、選んだ形式に変換して保存します"},
    {&ExportSheetModel::TargetCounts::rawSource, "枚は RAW を元に書き出します（無劣化のコピーになりません）"},
    {&ExportSheetModel::TargetCounts::rotation,
     "枚は回転を適用して保存し直します（画角がわずかに狭くなります）"},
    {&ExportSheetModel::TargetCounts::parameter,
     "枚は明るさなどを変えて保存し直します（無劣化のコピーになりません）"},
};

// True only when the path has a copy-B retouch entry with its heart set; a path without an entry
// counts as not hearted.
bool isHeartedCopyB(const PhotoLibrary& library, const std::string& path) {
    const auto found = library.retouchesB().find(path);
    return found != library.retouchesB().end() && found->second.heart;
}

// The source a row is developed from: a lone RAW file counts as RAW.
PhotoSource rowSource(const PhotoLibrary& library, const PhotoListRow& row) {
    // Without a RAW companion there is no stored choice, so the file's own format decides.
    if (!row.photo.hasRawCompanion())
        return row.photo.fileFormat == PhotoFileFormat::raw ? PhotoSource::raw : PhotoSource::jpeg;
    // at() cannot miss here, because targetRows makes B rows only for paths that isHeartedCopyB
    // found in retouchesB.
    if (row.slot == RetouchSlot::b) return library.retouchesB().at(row.photo.relativePath).source;
    // An A row with no recorded source is developed from the JPEG.
    const auto found = library.sources().find(row.photo.relativePath);
    return found != library.sources().end() ? found->second : PhotoSource::jpeg;
}

// Accepts only an optional sign followed by ASCII digits, with no spaces (the caller trims). For
// example "+300" gives 300, while "", "-" and "3e2" give none.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t magnitude = 0;
    // A run of digits too long for 64 bits makes from_chars report an error, which gives none
    // rather than a wrapped value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // The negative side allows one more than the positive side. "-9223372036854775808" has
    // magnitude 2^63, and 0 - magnitude wraps in unsigned arithmetic to the same bit pattern,
    // which the cast reads as INT64_MIN.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (magnitude > limit) return std::nullopt;
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

} // namespace

ExportSheetModel::ExportSheetModel(const AppSettings& settings) {
    const DefaultsStore& defaults = settings.defaults();
    destinationPath = defaults.string(K::lastExportFolder).value_or("");
    burnInOrientation = defaults.boolValue(K::burnInOrientation);
    saveOriginals = defaults.boolValue(K::saveOriginals);
    formatMode = settings.exportFormatMode();
    exportJpeg = defaults.boolValue(K::exportJpeg);
    exportHeif = defaults.boolValue(K::exportHeif);
    splitFolders = defaults.boolValue(K::exportSplitFolders);
    longEdgeMode = settings.exportLongEdgeMode();
    longEdgeValue = settings.exportLongEdgeValue();
    // The text field starts as the stored value, so commitLongEdgeValue always has a valid value
    // to fall back to.
    longEdgeText = std::to_string(longEdgeValue);
    conflictMode = settings.exportConflictMode();
}

std::vector<Photo> ExportSheetModel::targetPhotos(const PhotoLibrary* library) {
    std::vector<Photo> photos;
    if (!library) return photos;
    // Library order is kept. A photo qualifies once even when both its A row and its copy B are
    // hearted.
    for (const auto& photo : library->photos())
        if (library->hearts().contains(photo.relativePath) || isHeartedCopyB(*library, photo.relativePath))
            photos.push_back(photo);
    return photos;
}

std::vector<PhotoListRow> ExportSheetModel::targetRows(const PhotoLibrary* library) {
    std::vector<PhotoListRow> rows;
    if (!library) return rows;
    // One photo can give two rows, so the row count can exceed targetPhotos().size().
    for (const auto& photo : targetPhotos(library)) {
        if (library->hearts().contains(photo.relativePath)) rows.push_back({photo, RetouchSlot::a});
        if (isHeartedCopyB(*library, photo.relativePath)) rows.push_back({photo, RetouchSlot::b});
    }
    return rows;
}

ExportSheetModel::TargetCounts ExportSheetModel::counts(const PhotoLibrary* library) {
    TargetCounts counts;
    if (!library) return counts;
    // Every count except rows is per row, so a photo exported as both A and B counts twice.
    for (const auto& row : targetRows(library)) {
        ++counts.rows;
        const PhotoSource source = rowSource(*library, row);
        // raw counts lone RAW files, since rowSource only returns the file's format when there is
        // no companion; rawSource also counts RAW+JPEG pairs developed from the RAW.
        if (row.photo.fileFormat == PhotoFileFormat::raw) ++counts.raw;
        if (source == PhotoSource::raw) ++counts.rawSource;
        if (std::fabs(library->rotation(row.photo, row.slot)) >= PhotoRotation::kNoRotation)
            ++counts.rotation;
        const PhotoParameters parameters = library->parameters(row.photo, row.slot, source);
        // Any non-empty adjustment value or any mask counts the row as changed.
        if (!parameters.values.isEmpty() || !parameters.masks.empty()) ++counts.parameter;
    }
    return counts;
}

ExportFormatOptions ExportSheetModel::formatOptions() const {
    return ExportFormatOptions{formatMode, exportJpeg, exportHeif, splitFolders};
}

bool ExportSheetModel::isCopyDisabled(const PhotoLibrary* library) const {
    // The button is off without a destination, without any hearted photo, or when formats are
    // specified but neither JPEG nor HEIF is ticked.
    return destinationPath.empty() || targetPhotos(library).empty() ||
           (formatMode == ExportFormatMode::specify && !exportJpeg && !exportHeif);
}

std::optional<std::pair<std::string, bool>>
ExportSheetModel::formatNotice(const PhotoLibrary* library) const {
    // The bool is false here because this line is informational; it shows only in keep mode when
    // at least one lone RAW file is among the targets.
    if (formatMode == ExportFormatMode::keep && counts(library).raw >= 1)
        return std::pair{kRawKeptAsJpeg, false};
    if (formatMode == ExportFormatMode::specify && !exportJpeg && !exportHeif)
        return std::pair{kNoFormat, true};
    return std::nullopt;
}

std::string ExportSheetModel::targetText(const TargetCounts& counts) {
    return fmt::format("対象: {}枚", counts.rows);
}

std::vector<std::string> ExportSheetModel::targetNotices(const TargetCounts& counts) {
    std::vector<std::string> lines;
    // A zero count drops its line. For example, counts with raw 2 and all others 0 give the single
    // line "うち 2枚は RAW です。…".
    for (const auto& notice : kTargetNotices)
        if (const int count = counts.*notice.count; count >= 1)
            lines.push_back(fmt::format("うち {}{}", count, notice.text));
    return lines;
}

void ExportSheetModel::commitLongEdgeValue() {
    // The text is trimmed first, so "  4000 " is accepted. A value like "99999" is clamped to
    // kMaximum.
    const auto value = decimalInteger(WhiteSpaceText::trimmed(longEdgeText));
    if (value)
        longEdgeValue = static_cast<int>(
            std::clamp<std::int64_t>(*value, ExportLongEdge::kMinimum, ExportLongEdge::kMaximum));
    // The text is rewritten in every case, so invalid input such as "abc" goes back to the last
    // valid value.
    longEdgeText = std::to_string(longEdgeValue);
}

std::optional<fs::path> ExportSheetModel::chooserStartFolder() const {
    if (destinationPath.empty()) return std::nullopt;
    // The panel gets the same expanded path the export would write to, not the raw typed text.
    return expandedDestination(destinationPath);
}

void ExportSheetModel::destinationChosen(const fs::path& folder, AppSettings& settings) {
    destinationPath = folder.string();
    validationError.reset();
    // A chosen folder is stored at once, unlike a typed path, which checkEnded stores only when a
    // check passes.
    settings.defaults().set(K::lastExportFolder, destinationPath);
}

void ExportSheetModel::destinationTyped(std::string path) {
    destinationPath = std::move(path);
    // A stale refusal would describe the previous path, so it is cleared.
    validationError.reset();
}

fs::path ExportSheetModel::expandedDestination(const std::string& path) {
    std::string expanded = path;
    // Only "~" alone or "~/…" is expanded. "~name" stays as typed, and so does "~" when HOME is
    // unset or empty.
    if (!expanded.empty() && expanded.front() == '~' && (expanded.size() == 1 || expanded[1] == '/')) {
        const char* home = std::getenv("HOME");
        if (home && *home) expanded = std::string(home) + expanded.substr(1);
    }
    return FilePath::standardized(expanded);
}

std::optional<ExportRequest> ExportSheetModel::beginExport(const std::optional<fs::path>& sourceFolder,
                                                           const PhotoLibrary* library) {
    // While checking is set, a second press returns none, so two checks never run at once.
    if (!sourceFolder || !library || checking) return std::nullopt;
    // Committing first makes a long edge that was typed but never confirmed reach the request.
    commitLongEdgeValue();
    const auto rows = targetRows(library);
    ExportRequest request;
    request.photos = targetPhotos(library);
    request.rotations = library->rotations();
    request.crops = library->crops();
    request.brightness = library->brightness();
    request.params = library->parameters();
    request.paramsRaw = library->parametersRaw();
    request.sources = library->sources();
    request.retouchesB = library->retouchesB();
    Exporter::SelectedSlots slots;
    // Exporter::SelectedSlots records which of A and B to write for each photo path; a photo with
    // two target rows gets both slots.
    for (const auto& row : rows)
        slots[row.photo.relativePath].insert(row.slot);
    request.selectedSlots = std::move(slots);
    request.destination = expandedDestination(destinationPath);
    request.sourceFolder = *sourceFolder;
    request.burnInOrientation = burnInOrientation;
    request.saveOriginals = saveOriginals;
    request.formatOptions = formatOptions();
    // When longEdgeMode is not specify, maximumLongEdge is left as the request's default.
    if (longEdgeMode == ExportLongEdgeMode::specify) request.maximumLongEdge = longEdgeValue;
    request.conflictMode = conflictMode;
    // Every original file in the library is protected, not only the targets, so the export cannot
    // write over any of them.
    for (const auto& photo : library->photos())
        for (const auto& file : photo.originalFiles())
            request.protectedSourceURLs.push_back(file.url);
    request.cancellation = cancellation;
    request.applicationSupportRoot = ExportManifestStore::defaultApplicationSupportRoot();
    // The progress total counts rows rather than photos, matching what the export reports per row.
    total = static_cast<int>(rows.size());
    processed = 0;
    checking = true;
    validationError.reset();
    return request;
}

ExportSheetModel::DestinationCheck ExportSheetModel::checkDestination(const ExportRequest& request) {
    const fs::path& destination = request.destination;
    // The folders the scan found photos in, where a mount may show the destination too.
    std::set<fs::path> listed;
    // The set removes folders listed more than once and orders them, so each photo folder is
    // checked once.
    for (const auto& file : request.protectedSourceURLs)
        listed.insert(file.parent_path());
    DestinationCheck check;
    check.mounts = MountTable::read();
    // The three validators run in order, and each runs only when the ones before it passed, so the
    // refusal is always the first failing check.
    check.refusal = Exporter::validate(destination, request.sourceFolder.value_or(fs::path()),
                                       std::vector<fs::path>(listed.begin(), listed.end()), &check.unansweredMounts);
    if (!check.refusal) check.refusal = Exporter::validateOriginalsDestination(destination, request.saveOriginals);
    if (!check.refusal)
        check.refusal = Exporter::validateFormatDestinations(destination, request.photos, request.formatOptions);
    return check;
}

std::string ExportSheetModel::uncheckedMountsText(const Exporter::UnansweredMounts& mounts) {
    const bool sourceItself = Exporter::sourceItselfUnanswered(mounts);
    std::string names;
    for (const auto& mount : mounts)
        if (!mount.empty()) names += (names.empty() ? "" : "、") + mount;
    // When the source itself did not answer, or no mount has a name, the message falls back to
    // naming the whole source folder.
    return unansweredSourceDescription(sourceItself || names.empty() ? "元のフォルダ" : "元のフォルダの中の " + names + " ");
}

std::optional<ExportRequest> ExportSheetModel::checkEnded(ExportRequest request, DestinationCheck check,
                                                          AppSettings& settings) {
    checking = false;
    if (check.refusal) {
        // On a refusal the stage stays at settings and no setting is saved.
        validationError = check.refusal->errorDescription();
        return std::nullopt;
    }
    uncheckedMountsNote.reset();
    if (!check.unansweredMounts.empty()) uncheckedMountsNote = uncheckedMountsText(check.unansweredMounts);
    // The mounts are moved into the request, while unansweredMounts is copied because the note
    // above has already read it.
    request.destinationChecked.emplace(std::move(check.mounts), check.unansweredMounts);
    // Recording a "before start" result in the token comes before the stage moves to copying, so a
    // cancel that arrives before the export reports still has a result to show.
    request.cancellation->record(Exporter::resultBeforeStart(request));
    settings.defaults().setValues({
        {std::string(K::lastExportFolder), request.destination.string()},
        {std::string(K::burnInOrientation), burnInOrientation},
        {std::string(K::saveOriginals), saveOriginals},
        {std::string(K::exportFormatMode), std::string(rawValue(formatMode))},
        {std::string(K::exportJpeg), exportJpeg},
        {std::string(K::exportHeif), exportHeif},
        {std::string(K::exportSplitFolders), splitFolders},
        {std::string(K::exportLongEdgeMode), std::string(rawValue(longEdgeMode))},
        {std::string(K::exportLongEdgeValue), longEdgeValue},
        {std::string(K::exportConflictMode), std::string(rawValue(conflictMode))},
    });
    stage = Stage::copying;
    return request;
}

void ExportSheetModel::exportFinished(ExportResult exportResult) {
    // After a cancel has shown its result, a late result from the export is dropped, so the shown
    // result never changes.
    if (stage == Stage::result) return;
    result = std::move(exportResult);
    stage = Stage::result;
}

void ExportSheetModel::cancel() {
    cancellation->cancel();
    // In the settings stage a cancel only marks the token. When the token holds no result, an
    // empty ExportResult is shown.
    if (stage == Stage::copying) exportFinished(cancellation->resultAtCancel().value_or(ExportResult{}));
}

std::string ExportSheetModel::progressText() const {
    return fmt::format("{} / {}", processed, total);
}

double ExportSheetModel::progressFraction() const {
    // A total of 0 divides by 1, giving 0 rather than NaN; for example 3 of 12 gives 0.25.
    return static_cast<double>(processed) / static_cast<double>(std::max(total, 1));
}

std::vector<ExportResultLine> ExportResultSummary::lines(const ExportResult& r) {
    using Style = ExportResultLine::Style;
    std::vector<ExportResultLine> lines;
    // The title line and the copied, output-file and destination lines always show; the other
    // lines show only for counts of at least 1 or flags that are set.
    lines.push_back({r.cancelled ? "書き出しを中断しました" : "書き出しが終わりました", Style::title});
    lines.push_back({fmt::format("書き出し   {}枚", r.copiedCount)});
    if (r.overwrittenCount >= 1) lines.push_back({fmt::format("上書き    {}枚", r.overwrittenCount)});
    if (r.skippedCount >= 1)
        lines.push_back({fmt::format("スキップ  {}枚    前回から変更なし", r.skippedCount)});
    lines.push_back({fmt::format("出力ファイル   {}個", r.outputFileCount)});
    if (r.renamedCount >= 1) {
        // The first name stands for the others: "など" only when there are others.
        std::string renamed = fmt::format("別名     {}枚", r.renamedCount);
        // With a count of 1 and no name, nothing follows the count. With several renames and no
        // name, the separator is still added before " など".
        if (r.firstRenamedFileName || r.renamedCount > 1)
            renamed += "    " + r.firstRenamedFileName.value_or("");
        if (r.renamedCount > 1) renamed += " など";
        lines.push_back({std::move(renamed)});
    }
    // The originals lines show only when originals were saved; a failure count is not shown
    // otherwise.
    if (r.savedOriginals) {
        lines.push_back({fmt::format("元データ  {}枚    originals フォルダ", r.originalCopiedCount)});
        if (r.originalFailureCount >= 1)
            lines.push_back(
                {fmt::format("元データの保存に失敗   {}枚", r.originalFailureCount), Style::warning});
    }
    if (r.recordFailure)
        lines.push_back({fmt::format("書き出したファイルを記録できませんでした（{}）。次にここへ書き出すと、"
                                     "同じ写真をもう一度書き出します",
                                     *r.recordFailure),
                         Style::warning});
    // Only the number of failures is shown here; failureLines gives the details.
    if (!r.failures.empty()) lines.push_back({fmt::format("失敗     {}枚", r.failures.size())});
    lines.push_back({"書き出し先: " + r.destination.string()});
    return lines;
}

std::vector<std::string> ExportResultSummary::failureLines(const ExportResult& result) {
    std::vector<std::string> lines;
    for (const auto& failure : result.failures)
        lines.push_back(failure.fileName + ": " + failure.reason);
    return lines;
}

} // namespace sorvin
