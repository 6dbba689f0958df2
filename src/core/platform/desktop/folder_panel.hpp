#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sorvin {

// The dialog in which the user picks one existing folder; the UI implements it. Runs modally on
// the main thread and gives none when the user cancels. A start note says why it starts where it
// does, when that is not where the user left off (the last folder did not answer).
class FolderPanel {
public:
    virtual ~FolderPanel() = default;
    virtual std::optional<std::filesystem::path> chooseFolder(const std::filesystem::path& startFolder,
                                                              const std::string& startNote) = 0;
    // The folder an export writes into: the same dialog, saying what it is for.
    virtual std::optional<std::filesystem::path> chooseExportDestination(const std::filesystem::path& startFolder) {
        return chooseFolder(startFolder, {});
    }
};

} // namespace sorvin
