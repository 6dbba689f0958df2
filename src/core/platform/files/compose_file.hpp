#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace sorvin::ComposeFile {

// The keyboard's compose sequences (dead keys, Multi_key) are read by the toolkit's input method
// at the first key typed into a text field, on the main thread, from $XCOMPOSEFILE, else
// $XDG_CONFIG_HOME/XCompose, else ~/.XCompose, else the locale's own file. On a settings or home
// folder that stopped answering, that first key would hold the window for as long. So at start,
// before the window shows, the user's file is read here (given `wait` between the disk's answers)
// and copied into `localFolder` (the runtime folder), or where the user has none, a file that only
// includes the locale's own; $XCOMPOSEFILE then names that copy. Nothing is changed where
// $XCOMPOSEFILE is already set, or where the copy cannot be written. Gives the copy's path.
std::optional<std::filesystem::path> pinLocally(const std::filesystem::path& localFolder,
                                                std::chrono::steady_clock::duration wait);

// The user's own compose file's text, or none when the user has none; read from the folders the
// toolkit would read it from, in its order. Throws std::system_error when a folder does not answer.
std::optional<std::string> userFileText();

} // namespace sorvin::ComposeFile
