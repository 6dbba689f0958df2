/*
 * Builds the settings window: two pacing sliders with a restore button, the version with an update
 * check, and release notes that fold open, all in a scroll area whose window height follows the
 * form. Each Row binds a PacingSetting to its value label and slider. showValue keeps the label,
 * the slider and Row::shown in step, and a slider move is snapped, written through the setting and
 * shown as write returns it. showEvent shows the stored values each time the window appears, and
 * again once the defaults store has been refreshed. fitHeight runs once the form is built and
 * again whenever the notes open or close.
 */
#include "ui/settings/settings_view.hpp"

#include "persistence/app_settings.hpp"
#include "platform/desktop/app_identity.hpp"
#include "shell/pacing_settings.hpp"
#include "shell/release_notes.hpp"
#include "ui/app/app_delegate.hpp"
#include "ui/platform/dialog_placement.hpp"
#include "ui/platform/sorvin_look.hpp"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace sorvin {

namespace {

// Converts a UTF-8 view using its explicit length, so the view need not end in a null character;
// the length is narrowed to int.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// PlainText keeps Qt from taking a string that looks like markup as rich text, so every label made
// here shows its text verbatim.
QLabel* plainLabel(const QString& content, QWidget* parent) {
    auto* label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

SettingsView::SettingsView(AppSettings& settings, AppDelegate& delegate, QWidget* parent)
    // A dialog of the main window: the window manager keeps it above that window.
    : QWidget(parent, Qt::Dialog), settings_(settings), delegate_(delegate) {
    setWindowTitle(QStringLiteral("設定"));
    setFixedWidth(kWidth);
    // Settings must be bound before the loop below builds a row for each entry, because settingRow
    // dereferences row.setting.
    rows_[0].setting = &PacingSetting::holdAdvanceRate;
    rows_[1].setting = &PacingSetting::scrollPointsPerStep;
    // Esc and Ctrl+W close the window, also where no window manager gives it a close button.
    auto* close = new QAction(this);
    close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    // WindowShortcut lets the keys act anywhere in this window, whichever child has focus.
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    scroll_ = new QScrollArea(this);
    // The scroll area stretches form_ to its own width; there is no horizontal bar because the
    // window's width is fixed at kWidth.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    // Made without a parent: setWidget at the end of the constructor gives it to the scroll area.
    form_ = new QWidget;
    auto* column = new QVBoxLayout(form_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* operation = new QGroupBox(QStringLiteral("操作"), form_);
    auto* operationLayout = new QVBoxLayout(operation);
    operationLayout->setSpacing(12);
    for (Row& row : rows_)
        operationLayout->addWidget(settingRow(row, operation));
    auto* restoreLine = new QHBoxLayout;
    restoreLine->addStretch(1);
    restore_ = new QPushButton(QStringLiteral("既定に戻す"), operation);
    restoreLine->addWidget(restore_);
    operationLayout->addLayout(restoreLine);
    connect(restore_, &QPushButton::clicked, this, [this] {
        // Defaults are stored first; each row then shows its default, and because showValue sets
        // row.shown before moving the slider, the slider's handler sees an equal value and writes
        // nothing more.
        PacingSetting::restoreDefaults(settings_);
        for (Row& row : rows_)
            showValue(row, row.setting->defaultValue);
    });
    column->addWidget(operation);

    auto* updates = new QGroupBox(QStringLiteral("アップデート"), form_);
    auto* updatesLayout = new QVBoxLayout(updates);
    auto* versionLine = new QHBoxLayout;
    versionLine->addWidget(plainLabel(QStringLiteral("現在のバージョン"), updates));
    versionLine->addStretch(1);
    versionLine->addWidget(plainLabel(QString::fromStdString(AppIdentity::version()), updates));
    updatesLayout->addLayout(versionLine);
    check_ = new QPushButton(QStringLiteral("アップデートを確認"), updates);
    // The button's enabled state starts from the delegate and then follows its change signal.
    check_->setEnabled(delegate_.canCheckForUpdates());
    connect(&delegate_, &AppDelegate::canCheckForUpdatesChanged, check_, &QPushButton::setEnabled);
    connect(check_, &QPushButton::clicked, this, [this] {
        // The click checks the delegate again, so it does nothing when checks are not possible at
        // that moment.
        if (!delegate_.canCheckForUpdates()) return;
        if (QWidget* window = QApplication::activeWindow()) window->raise();
        delegate_.checkForUpdates();
    });
    updatesLayout->addWidget(check_, 0, Qt::AlignLeft);

    notesToggle_ = new QToolButton(updates);
    notesToggle_->setText(QStringLiteral("更新履歴"));
    notesToggle_->setCheckable(true);
    notesToggle_->setChecked(false);
    notesToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    notesToggle_->setArrowType(Qt::RightArrow);
    notesToggle_->setAutoRaise(true);
    updatesLayout->addWidget(notesToggle_, 0, Qt::AlignLeft);
    notes_ = new QWidget(updates);
    auto* notesLayout = new QVBoxLayout(notes_);
    notesLayout->setSpacing(12);
    // One block per release note: a demi-bold heading, then one word-wrapped bullet label per
    // item.
    for (const ReleaseNote& note : ReleaseNotesData::all()) {
        auto* block = new QVBoxLayout;
        block->setSpacing(6);
        auto* heading = plainLabel(QString::fromStdString(note.heading()), notes_);
        heading->setFont(SorvinLook::font(SorvinLook::bodyPixelSize, QFont::DemiBold));
        block->addWidget(heading);
        for (const std::string& item : note.items) {
            auto* line = plainLabel(QStringLiteral("• ") + QString::fromStdString(item), notes_);
            line->setWordWrap(true);
            block->addWidget(line);
        }
        notesLayout->addLayout(block);
    }
    // Hidden to match the toggle, which starts unchecked with its right arrow.
    notes_->setVisible(false);
    updatesLayout->addWidget(notes_);
    connect(notesToggle_, &QToolButton::toggled, this, [this](bool open) {
        notesToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        notes_->setVisible(open);
        // Showing or hiding the notes changes the form's natural height, so the window is fitted
        // again.
        fitHeight();
    });
    column->addWidget(updates);
    column->addStretch(1);
    scroll_->setWidget(form_);
    // First fit, once every widget is in the form, since the height depends on all of them.
    fitHeight();
}

QWidget* SettingsView::settingRow(Row& row, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* titleLine = new QHBoxLayout;
    titleLine->addWidget(plainLabel(text(row.setting->title), holder));
    titleLine->addStretch(1);
    row.value = plainLabel(QString(), holder);
    row.value->setFont(SorvinLook::equalWidthFont(SorvinLook::bodyPixelSize));
    // A fixed width with right alignment in an equal-width font keeps the title line from shifting
    // as value texts of different lengths appear.
    row.value->setFixedWidth(62);
    row.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    titleLine->addWidget(row.value);
    layout->addLayout(titleLine);
    row.slider = new QSlider(Qt::Horizontal, holder);
    row.slider->setMinimumWidth(360);
    // Range and step come from the setting; page and tick steps equal the single step, so keyboard
    // paging also moves in whole steps.
    row.slider->setRange(row.setting->minimum, row.setting->maximum);
    row.slider->setSingleStep(row.setting->sliderStep);
    row.slider->setPageStep(row.setting->sliderStep);
    row.slider->setTickInterval(row.setting->sliderStep);
    layout->addWidget(row.slider);
    // Shown as stored (clamped); nothing is written until the user moves the slider.
    showValue(row, row.setting->read(settings_));
    // row is captured by reference; it is an element of the member rows_, so it lives as long as
    // the view and the connection.
    connect(row.slider, &QSlider::valueChanged, this, [this, &row](int value) {
        // Equal to row.shown means the change came from showValue, not from the user, so nothing
        // is written.
        if (value == row.shown) return;
        // The slider moves in whole steps of its preference.
        const int step = row.setting->sliderStep;
        // Rounds to the nearest step counted from the minimum: with minimum 1, step 5 and value
        // 13, round(12 / 5) is 2, giving 11.
        const double snapped =
            row.setting->minimum + std::round(double(value - row.setting->minimum) / step) * step;
        // The value shown is the one write returns, so whatever storing changes reaches both the
        // label and the slider.
        showValue(row, row.setting->write(settings_, snapped));
    });
    return holder;
}

void SettingsView::showEvent(QShowEvent* event) {
    // Reads each setting again and shows it; showValue leaves a slider alone where it already
    // holds the value.
    const auto showStored = [this] {
        for (Row& row : rows_)
            showValue(row, row.setting->read(settings_));
    };
    // The values stored so far are shown at once, before the refresh completes.
    showStored();
    // Values another copy of the program stored since the window was last open, once read off the
    // main thread.
    settings_.defaults().refresh();
    // The QPointer makes the callback do nothing if the view is gone by then, and nothing is shown
    // while it is hidden; the outcome passed in is ignored.
    settings_.defaults().whenWritten(
        [window = QPointer<SettingsView>(this), showStored](std::optional<std::error_code>) {
            if (window && window->isVisible()) showStored();
        });
    QWidget::showEvent(event);
}

// row.shown is set before the slider moves so that the slider handler recognises the change as its
// own.
void SettingsView::showValue(Row& row, int value) {
    row.shown = value;
    row.value->setText(QString::fromStdString(row.setting->valueText(value)));
    // Skipped when the slider already holds the value, which avoids a redundant valueChanged.
    if (row.slider->value() != value) row.slider->setValue(value);
}

void SettingsView::fitHeight() {
    // The release notes wrap: the form's height is the one it takes at the window's width.
    QLayout* layout = form_->layout();
    // activate makes the layout compute its geometry now, so the heights read next reflect whether
    // the notes are visible.
    layout->activate();
    // A layout with height-for-width, as with the wrapped notes, is asked its height at kWidth;
    // otherwise the form's size hint gives it.
    const int natural = layout->hasHeightForWidth() ? layout->totalHeightForWidth(kWidth) : form_->sizeHint().height();
    // A height of zero or less leaves the window as it is.
    if (natural <= 0) return;
    // Lower where the screen has less room (DialogPlacement): the form scrolls then.
    setMaximumHeight(std::min(natural, kMaximumHeight));
    // The window takes the capped height, then DialogPlacement places it again.
    resize(kWidth, maximumHeight());
    DialogPlacement::fitAgain(*this);
}

} // namespace sorvin
