/*
 * Presents the shown entries of a FolderChooserModel as a flat table with two columns: the name
 * with a folder or file icon, and the type text. entries_ holds the chooser's entry numbers of the
 * visible rows in ascending order; rowOf's binary search and insertShown's merging rely on that
 * order. data reads everything else from the chooser on each call. update either rebuilds entries_
 * with a reset, or takes a list of changed entries. It then removes the hidden ones, inserts the
 * newly shown ones, and reports one dataChanged over the span of the changed rows that remain.
 */
#include "ui/platform/folder_rows_model.hpp"

#include "ui/platform/sorvin_look.hpp"

#include <QBrush>
#include <algorithm>
#include <utility>

namespace sorvin {

namespace {

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

FolderRowsModel::FolderRowsModel(const FolderChooserModel& chooser, QIcon folderIcon, QIcon fileIcon,
                                 QObject* parent)
    : QAbstractTableModel(parent), chooser_(chooser), folderIcon_(std::move(folderIcon)),
      fileIcon_(std::move(fileIcon)) {}

int FolderRowsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: no index has children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int FolderRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant FolderRowsModel::data(const QModelIndex& index, int role) const {
    const auto entry = entryAt(index.row());
    if (!entry) return {};
    const auto row = chooser_.entryRow(*entry);
    // An entry the chooser no longer describes shows as an empty row.
    if (!row) return {};
    switch (role) {
    case Qt::DisplayRole:
        return qText(index.column() == 0 ? row->name : FolderChooserModel::typeText(*row));
    case Qt::DecorationRole:
        if (index.column() != 0) return {};
        return row->state == FolderChooserModel::PathState::notFolder ? fileIcon_ : folderIcon_;
    case Qt::ForegroundRole:
        // Rows still waiting for an answer are drawn in the secondary colour; the others keep the
        // default.
        if (!FolderChooserModel::unanswered(row->state)) return {};
        return QBrush(SorvinColor::secondaryText());
    default:
        return {};
    }
}

QVariant FolderRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Every section other than 0 is labelled 種類.
    return section == 0 ? QStringLiteral("名前") : QStringLiteral("種類");
}

std::optional<std::size_t> FolderRowsModel::entryAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= entries_.size()) return std::nullopt;
    return entries_[static_cast<std::size_t>(row)];
}

std::optional<int> FolderRowsModel::rowOf(std::size_t entry) const {
    // Valid only while entries_ stays sorted ascending.
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), entry);
    if (at == entries_.end() || *at != entry) return std::nullopt;
    return static_cast<int>(at - entries_.begin());
}

void FolderRowsModel::update(const FolderChooserModel::RowChanges& changes) {
    if (changes.all) {
        beginResetModel();
        entries_.clear();
        for (std::size_t entry = 0; entry < chooser_.entryCount(); ++entry)
            if (chooser_.entryShown(entry)) entries_.push_back(entry);
        endResetModel();
        return;
    }
    std::vector<std::size_t> appearing, going;
    for (const std::size_t entry : changes.entries) {
        const bool shown = chooser_.entryShown(entry);
        // Only entries whose shown state differs from their presence move. Entry 5, now shown but
        // absent, goes to appearing.
        if (shown != rowOf(entry).has_value()) (shown ? appearing : going).push_back(entry);
    }
    removeHidden(going);
    insertShown(appearing);
    // The rest changed what they say.
    int first = rowCount(), last = -1;
    for (const std::size_t entry : changes.entries) {
        if (const auto row = rowOf(entry)) {
            first = std::min(first, *row);
            last = std::max(last, *row);
        }
    }
    if (last >= 0) Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
}

// Neighbours that appear between the same two rows come in together.
void FolderRowsModel::insertShown(const std::vector<std::size_t>& entries) {
    for (std::size_t from = 0; from < entries.size();) {
        // With entries_ [1, 4, 9] and entries [2, 3, 10]: 2 lands before 4, at row 1, and 3 < 4
        // joins it, so rows 1 to 2 are inserted, giving [1, 2, 3, 4, 9]. Then 10 goes alone at row
        // 5.
        const auto at = std::lower_bound(entries_.begin(), entries_.end(), entries[from]);
        std::size_t to = from + 1;
        while (to < entries.size() && (at == entries_.end() || entries[to] < *at)) ++to;
        const int row = static_cast<int>(at - entries_.begin());
        beginInsertRows({}, row, row + static_cast<int>(to - from) - 1);
        entries_.insert(at, entries.begin() + static_cast<std::ptrdiff_t>(from),
                        entries.begin() + static_cast<std::ptrdiff_t>(to));
        endInsertRows();
        from = to;
    }
}

// Neighbouring rows that go, go together, the last first so that the rows before keep their place.
void FolderRowsModel::removeHidden(const std::vector<std::size_t>& entries) {
    for (std::size_t to = entries.size(); to > 0;) {
        // update passes only entries that have a row, so the dereference holds for its calls.
        const int last = *rowOf(entries[to - 1]);
        std::size_t from = to - 1;
        while (from > 0 && rowOf(entries[from - 1]) == last - static_cast<int>(to - from)) --from;
        const int first = last - static_cast<int>(to - from) + 1;
        beginRemoveRows({}, first, last);
        entries_.erase(entries_.begin() + first, entries_.begin() + last + 1);
        endRemoveRows();
        to = from;
    }
}

} // namespace sorvin
