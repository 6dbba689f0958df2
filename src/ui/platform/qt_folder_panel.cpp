/*
 * Both public choosers fill a FolderChooserOptions and hand it to choose, which runs a
 * FolderChooserDialog modally over parent_ with the panel's long-lived probe and returns the
 * dialog's chosen folder only when it is accepted. A mount watch given through setMountWatch is
 * borrowed as it is; otherwise choose makes a system QtMountWatch for that one showing, which is
 * destroyed when choose returns.
 */
#include "ui/platform/qt_folder_panel.hpp"

#include "ui/platform/folder_chooser_dialog.hpp"
#include "ui/platform/qt_mount_watch.hpp"

#include <QDir>
#include <memory>

namespace sorvin {

std::optional<std::filesystem::path> QtFolderPanel::chooseFolder(const std::filesystem::path& startFolder,
                                                                 const std::string& startNote) {
    FolderChooserOptions options;
    options.startNote = QString::fromStdString(startNote);
    return choose(startFolder, options);
}

std::optional<std::filesystem::path> QtFolderPanel::chooseExportDestination(const std::filesystem::path& startFolder) {
    FolderChooserOptions options;
    options.message = QStringLiteral("ハートを付けた写真の書き出し先を選んでください");
    options.acceptLabel = QStringLiteral("ここに書き出す");
    // An empty start folder falls back to the user's home directory; chooseFolder passes its start
    // on unchanged.
    return choose(startFolder.empty() ? std::filesystem::path(QDir::homePath().toStdString()) : startFolder, options);
}

std::optional<std::filesystem::path> QtFolderPanel::choose(const std::filesystem::path& startFolder,
                                                           const FolderChooserOptions& options) {
    std::unique_ptr<QtMountWatch> systemMounts;
    // The system watch exists only while the dialog runs, so mounts are followed only while it is
    // up.
    if (!mounts_) systemMounts = std::make_unique<QtMountWatch>();
    FolderChooserDialog dialog(parent_, probe_, mounts_ ? mounts_ : systemMounts.get(), QDir::homePath().toStdString(),
                               startFolder, options);
    // Any result but Accepted, such as Esc or closing the window, gives nullopt without asking the
    // dialog for a folder.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.chosen();
}

} // namespace sorvin
