#pragma once

#include <filesystem>

namespace sorvin::XdgFolders {

// The XDG base folders: the variable when it holds an absolute path, otherwise the default
// below $HOME (~/.config, ~/.local/share, ~/.cache).
std::filesystem::path configHome();
std::filesystem::path dataHome();
std::filesystem::path cacheHome();
// The user's runtime folder ($XDG_RUNTIME_DIR when it holds an absolute path), else /tmp: local,
// for files that live as long as the session.
std::filesystem::path runtimeDir();

} // namespace sorvin::XdgFolders
