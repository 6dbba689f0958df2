/*
 * Builds the folder chooser's widgets and keeps them in step with its FolderChooserModel. The
 * model reports changes through a callback that asks refresh_ to run refresh. refresh then copies
 * the field text, places, rows, status and button states from the model. Rows reach
 * FolderRowsModel either as a full reset or in batches gathered over kAnsweredRowsMilliseconds.
 * Selection flows both ways, guarded by showingRows_. User actions only call into the model;
 * accepting ends in acceptNow, or in acceptAction_ when one is set.
 */
#include "ui/platform/folder_chooser_dialog.hpp"

#include "platform/files/mount_watch.hpp"
#include "ui/platform/chooser_icons.hpp"
#include "ui/platform/folder_rows_model.hpp"
#include "ui/platform/sorvin_look.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace sorvin {

namespace {

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

constexpr int kPlacesWidth = 150;
constexpr int kNameColumnWidth = 420;
constexpr int kAnsweredRowsMilliseconds = 50;

// Share, and any value not listed, falls through to the network-drive icon.
QStyle::StandardPixmap placeIcon(FolderChooserModel::PlaceKind kind) {
    switch (kind) {
    case FolderChooserModel::PlaceKind::home:
        return QStyle::SP_DirHomeIcon;
    case FolderChooserModel::PlaceKind::computer:
        return QStyle::SP_ComputerIcon;
    case FolderChooserModel::PlaceKind::volume:
        return QStyle::SP_DriveHDIcon;
    case FolderChooserModel::PlaceKind::share:
        break;
    }
    return QStyle::SP_DriveNetIcon;
}

} // namespace

// rows_ and the up button take their icons from ChooserIcons, so they get the pre-drawn copies
// only if load ran earlier.
FolderChooserDialog::FolderChooserDialog(QWidget* parent, FolderProbe& probe, MountWatch* mounts,
                                         const std::filesystem::path& home, const std::filesystem::path& start,
                                         FolderChooserOptions options)
    : QDialog(parent), model_(probe, home, [this] { refresh_.request(); }, options.listsFiles),
      refresh_(this, [this] { refresh(); }), mounts_(mounts), listsFiles_(options.listsFiles),
      up_(new QToolButton(this)), field_(new QLineEdit(this)), places_(new QListWidget(this)),
      list_(new QTreeView(this)),
      rows_(new FolderRowsModel(model_, ChooserIcons::of(*style(), QStyle::SP_DirIcon),
                                ChooserIcons::of(*style(), QStyle::SP_FileIcon), this)),
      status_(new QLabel(this)),
      cancel_(new QPushButton(QStringLiteral("キャンセル"), this)), choose_(new QPushButton(options.acceptLabel, this)),
      answeredRowsTimer_(new QTimer(this)) {
    // The timer is single-shot and showRows starts it only when idle. A batch therefore waits at
    // most 50 ms after its first answer, instead of being pushed back by each later one.
    answeredRowsTimer_->setSingleShot(true);
    answeredRowsTimer_->setInterval(kAnsweredRowsMilliseconds);
    connect(answeredRowsTimer_, &QTimer::timeout, this, [this] { showAnsweredRows(); });
    setWindowTitle(options.title);
    resize(760, 480);

    up_->setIcon(ChooserIcons::of(*style(), QStyle::SP_FileDialogToParent));
    up_->setToolTip(QStringLiteral("上のフォルダへ"));
    auto* fieldLabel = new QLabel(QStringLiteral("ディレクトリ:"), this);
    fieldLabel->setBuddy(field_);
    auto* top = new QHBoxLayout();
    top->addWidget(up_);
    top->addWidget(fieldLabel);
    top->addWidget(field_, 1);

    places_->setFixedWidth(kPlacesWidth);

    list_->setModel(rows_);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->header()->resizeSection(0, kNameColumnWidth);
    list_->header()->setStretchLastSection(true);
    auto* middle = new QHBoxLayout();
    middle->addWidget(places_);
    middle->addWidget(list_, 1);

    status_->setTextFormat(Qt::PlainText);
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, SorvinColor::secondaryText());
    status_->setPalette(palette);

    // Return belongs to the path field and the lists, never to a button.
    for (QPushButton* button : {cancel_, choose_}) button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(status_, 1);
    buttons->addWidget(cancel_);
    buttons->addWidget(choose_);

    // column_ is the dialog's own layout. addRow inserts above its last item, the button row, so
    // the button row must stay last.
    column_ = new QVBoxLayout(this);
    if (!options.message.isEmpty()) {
        auto* message = new QLabel(options.message, this);
        message->setTextFormat(Qt::PlainText);
        column_->addWidget(message);
    }
    column_->addLayout(top);
    column_->addLayout(middle, 1);
    column_->addLayout(buttons);

    connect(up_, &QToolButton::clicked, this, [this] { model_.goUp(); });
    // A text field keeps Backspace for itself; Alt+Up goes up from anywhere.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::ALT | Qt::Key_Up)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { model_.goUp(); });
    }
    // textEdited, unlike textChanged, does not fire for setText in refresh, so the model's own
    // text is never echoed back into it.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.edit(text.toStdString()); });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        // With an accept action, Return runs that action, unless the field stands for a typed
        // path; that path is entered first, as in the plain chooser.
        if (acceptAction_ && !model_.standsForTypedPath()) {
            acceptAction_();
            return;
        }
        model_.enter();
        // Without an action, entering may leave the model accepted, and the dialog then closes at
        // once.
        if (!acceptAction_ && model_.accepted()) acceptNow();
    });
    const auto openPlace = [this](QListWidgetItem* item) {
        model_.openFolder(item->data(Qt::UserRole).toString().toStdString());
    };
    connect(places_, &QListWidget::itemClicked, this, openPlace);
    connect(places_, &QListWidget::itemActivated, this, openPlace);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { rowChosen(); });
    // A row whose index maps to no entry is ignored.
    connect(list_, &QTreeView::activated, this, [this](const QModelIndex& index) {
        if (const auto entry = rows_->entryAt(index.row())) model_.openEntry(*entry);
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(choose_, &QPushButton::clicked, this, [this] {
        if (acceptAction_) {
            acceptAction_();
            return;
        }
        model_.accept();
        // When the model declines to accept, the dialog stays open and refresh shows the model's
        // status.
        if (model_.accepted()) acceptNow();
    });

    if (mounts_) {
        model_.setMounts(mounts_->table());
        // The mount watch calls back into this dialog. stopWatchingMounts clears that callback in
        // done and in the destructor, so it never reaches a closed or destroyed dialog.
        mounts_->setChanged([this] { model_.setMounts(mounts_->table()); });
    }
    model_.openFolder(start);
    startNote_ = options.startNote;
    // Taken from the model after openFolder, so the start note is compared against the folder the
    // model actually shows.
    startFolder_ = model_.folder();
    // Called directly so the widgets are filled before the first show. The dialog is not visible
    // yet, so the accepted check in refresh cannot close it here.
    refresh();
    field_->setFocus();
}

FolderChooserDialog::~FolderChooserDialog() {
    stopWatchingMounts();
}

// A dialog that closed asks nothing more and follows the mounts no more, whenever it goes.
void FolderChooserDialog::done(int result) {
    // done runs for accept, reject and closing alike, so every way out drops the pending
    // questions.
    model_.stopAsking();
    stopWatchingMounts();
    QDialog::done(result);
}

QModelIndex FolderChooserDialog::rowNamed(const QString& name) const {
    for (int row = 0; row < rows_->rowCount(); ++row)
        if (rows_->index(row, 0).data().toString() == name) return rows_->index(row, 0);
    return {};
}

void FolderChooserDialog::stopWatchingMounts() {
    // Nulling mounts_ after clearing the callback makes a second call (done, then the destructor)
    // do nothing.
    if (mounts_) mounts_->setChanged(nullptr);
    mounts_ = nullptr;
}

void FolderChooserDialog::addRow(QWidget* row) {
    // count() - 1 is the button row, so each added row lands just above the buttons, in the order
    // added.
    column_->insertWidget(column_->count() - 1, row);
}

void FolderChooserDialog::setAcceptAction(std::function<void()> action) {
    acceptAction_ = std::move(action);
    // Refreshing at once switches the choose button to the rule for an accept action.
    refresh();
}

void FolderChooserDialog::acceptNow() {
    // The path is copied before accept() ends the dialog, so chosen() holds it afterwards.
    chosen_ = model_.accepted();
    accept();
}

void FolderChooserDialog::refresh() {
    // A model that became accepted closes the dialog through the refresh that follows. This
    // happens only without an accept action, and only once the dialog is visible.
    if (!acceptAction_ && model_.accepted() && isVisible()) {
        acceptNow();
        return;
    }
    // The field is left alone while it holds what the user typed.
    if (field_->text() != qText(model_.fieldText())) field_->setText(qText(model_.fieldText()));
    showPlaces();
    showRows();
    // The start note goes once another folder is shown; the model's own word comes first.
    if (model_.folder() != startFolder_) startNote_.clear();
    const QString status = qText(model_.status());
    status_->setText(status.isEmpty() ? startNote_ : status);
    up_->setEnabled(model_.canGoUp());
    // With an action, choose is enabled only while the listing shown is a folder; otherwise the
    // model's canAccept decides.
    choose_->setEnabled(acceptAction_ ? model_.listingState() == FolderChooserModel::PathState::folder
                                      : model_.canAccept());
}

void FolderChooserDialog::showPlaces() {
    // An unchanged places list is not rebuilt, which keeps its current item and scroll position.
    if (model_.places() == placesShown_) return;
    // The blocker keeps clearing and refilling from emitting any of the list's signals.
    const QSignalBlocker blocker(places_);
    // The current place is remembered by its path, so it is selected again after the rebuild if it
    // is still listed.
    const QString current = places_->currentItem() ? places_->currentItem()->data(Qt::UserRole).toString() : QString();
    places_->clear();
    for (const FolderChooserModel::Place& place : model_.places()) {
        auto* item = new QListWidgetItem(ChooserIcons::of(*style(), placeIcon(place.kind)), qText(place.label), places_);
        item->setData(Qt::UserRole, qText(place.path.string()));
        item->setToolTip(qText(place.path.string()));
        if (item->data(Qt::UserRole).toString() == current) places_->setCurrentItem(item);
    }
    placesShown_ = model_.places();
}

// A new listing fills the list at once; the entries that answered change their own rows, all
// that answered within a moment in one step, so that a folder of thousands of links answering one
// by one costs the list no more than a few layouts a second.
void FolderChooserDialog::showRows() {
    // The changes are taken, so each call sees only those made since the last call.
    FolderChooserModel::RowChanges changes = model_.takeRowChanges();
    // A full change drops the pending batch, because the reset rereads every entry anyway.
    if (changes.all) {
        answeredRows_.clear();
        answeredRowsTimer_->stop();
        // Raised so that the selection changes caused by the reset are not reported back as a
        // choice through rowChosen.
        const QScopedValueRollback quiet(showingRows_, true);
        rows_->update(changes);
    } else if (!changes.entries.empty()) {
        // Repeats are allowed here; showAnsweredRows removes them.
        answeredRows_.insert(answeredRows_.end(), changes.entries.begin(), changes.entries.end());
        if (!answeredRowsTimer_->isActive()) answeredRowsTimer_->start();
    }
    showSelection();
}

void FolderChooserDialog::showAnsweredRows() {
    // FolderRowsModel merges entries in ascending order, so the batch is sorted and deduplicated:
    // [7, 3, 7] becomes [3, 7].
    std::sort(answeredRows_.begin(), answeredRows_.end());
    answeredRows_.erase(std::unique(answeredRows_.begin(), answeredRows_.end()), answeredRows_.end());
    {
        const QScopedValueRollback quiet(showingRows_, true);
        // std::exchange hands the batch over and leaves answeredRows_ empty for the next one.
        rows_->update({.all = false, .entries = std::exchange(answeredRows_, {})});
    }
    showSelection();
}

void FolderChooserDialog::showSelection() {
    const QScopedValueRollback quiet(showingRows_, true);
    const std::optional<std::size_t> selected = model_.selectedEntry();
    // A selected entry that has no row gives index(-1, 0), which is invalid, so the selection is
    // cleared.
    const QModelIndex wanted = selected ? rows_->index(rows_->rowOf(*selected).value_or(-1), 0) : QModelIndex();
    const QModelIndexList shown = list_->selectionModel()->selectedRows();
    // When the wanted row is already shown, or both are none, nothing is touched, so the list does
    // not jump back to it.
    if (wanted == (shown.isEmpty() ? QModelIndex() : shown.first())) return;
    if (wanted.isValid()) {
        list_->setCurrentIndex(wanted);
        list_->scrollTo(wanted);
    } else {
        list_->clearSelection();
    }
}

void FolderChooserDialog::rowChosen() {
    // Ignores selection changes made by showRows, showAnsweredRows and showSelection themselves.
    if (showingRows_) return;
    const QModelIndexList chosen = list_->selectionModel()->selectedRows();
    const std::optional<std::size_t> entry = chosen.isEmpty() ? std::nullopt : rows_->entryAt(chosen.first().row());
    model_.selectEntry(entry);
    if (!entry) return;
    const auto row = model_.entryRow(*entry);
    // Only a row whose state says it is not a folder is passed to fileChosen_, by its name.
    if (row && row->state == FolderChooserModel::PathState::notFolder && fileChosen_) fileChosen_(row->name);
}

} // namespace sorvin
