/*
 * Turns keyboard and menu commands into calls on AppState. keyContext and menuState take snapshots
 * of the state that key dispatch and the menus decide from. run(KeyCommand) visits the command
 * variant and makes the one matching AppState call, passing hold-to-advance to the repeater.
 * run(MenuCommand) handles choosing a folder itself and returns false for the items its caller
 * handles. For the rest it checks the item again against a fresh snapshot, then either acts
 * directly or turns the item into the key command it shares with the keyboard, so menu and keys go
 * through one path.
 */
#include "shell/shell_commands.hpp"

#include "app/app_state.hpp"
#include "model/parameter_panel_pages.hpp"
#include "persistence/preference_key.hpp"
#include "platform/text/random_generator.hpp"

#include <type_traits>

namespace sorvin {

namespace {

// Merges several lambdas into one callable so std::visit can pick the overload that matches each
// alternative; the deduction guide below lets it be built from a plain brace list.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// True only when a library is open and it has a current photo; without a library it is false
// without asking for a photo.
bool hasCurrentPhoto(const AppState& state) {
    return state.library() && state.library()->currentPhoto();
}

// Each shortcut maps to one AppState call; the toggles without their own call read the present
// value and write its opposite.
void runShortcut(SelectShortcutAction action, AppState& state, RandomGenerator& random) {
    using A = SelectShortcutAction;
    switch (action) {
    case A::presentExport:
        state.presentExport();
        break;
    case A::presentCurrentPhotoExport:
        state.presentCurrentPhotoExport();
        break;
    case A::copyExifText:
        state.copyExifText();
        break;
    case A::copyCurrentImage:
        state.copyCurrentImage();
        break;
    case A::toggleFilter:
        state.toggleFilter();
        break;
    case A::toggleGrid:
        state.setShowGrid(!state.showGrid());
        break;
    case A::toggleClippingWarning:
        state.setClippingWarning(!state.clippingWarning());
        break;
    case A::randomizeParameters:
        state.randomizeCurrentParameters(random);
        break;
    case A::resetCrop:
        state.resetCurrentCrop();
        break;
    case A::toggleSource:
        state.toggleCurrentSource();
        break;
    case A::toggleSortKey:
        state.toggleSortKey();
        break;
    case A::toggleSortDirection:
        // Only the direction flips; the present sort key is passed back unchanged.
        state.setSort(state.sortKey(), !state.sortAscending());
        break;
    case A::createDuplicate:
        state.createRetouchDuplicate();
        break;
    case A::deleteDuplicate:
        state.deleteRetouchDuplicate();
        break;
    case A::togglePanels:
        state.togglePanels();
        break;
    }
}

} // namespace

// Gathers everything key dispatch decides from, including which key the repeater is holding, so a
// key-up can be matched to the hold it ends.
KeyDispatchContext ShellCommands::keyContext(const AppState& state, bool fieldFocused,
                                             const HoldAdvanceRepeater& repeater) {
    KeyDispatchContext context;
    context.fieldFocused = fieldFocused;
    context.modalUp = state.isModalExportPresented();
    context.hasCurrentPhoto = hasCurrentPhoto(state);
    context.isFiltered = state.library() && state.library()->isFiltered();
    context.currentPhotoIsRaw = state.currentPhotoIsRaw();
    context.editTarget = state.editTarget();
    context.holdAdvanceKeyCode = repeater.heldKeyCode();
    std::optional<MaskKind> maskKind;
    // The mask kind is found only when the edit target names a mask and a library is open, and the
    // index lies inside the current photo's mask list: with two masks, index 2 or -1 leaves it
    // empty.
    if (const auto index = state.editTarget().maskIndex(); index && state.library()) {
        const PhotoParameters parameters = state.library()->currentParameters();
        if (*index >= 0 && static_cast<std::size_t>(*index) < parameters.masks.size())
            maskKind = parameters.masks[static_cast<std::size_t>(*index)].kind;
    }
    // The slots the page's keys act on depend on the page, the edit target, the mask kind, whether
    // the photo is raw and how far raw development is supported.
    context.pageSlots =
        ParameterPanelPages::parameters(state.parameterPage(), state.editTarget(), maskKind,
                                        context.currentPhotoIsRaw, state.currentRawDevelopmentSupport());
    return context;
}

void ShellCommands::run(const KeyCommand& command, AppState& state, HoldAdvanceRepeater& repeater,
                        RandomGenerator& random) {
    namespace K = KeyCommands;
    // Each alternative of the command makes exactly one call; the overload set must cover every
    // alternative of KeyCommand or std::visit does not compile.
    std::visit(Overloaded{
                   [&](const K::AdjustParameter& c) { state.adjustCurrentParameter(c.parameter, c.by); },
                   [&](const K::ResetParameter& c) { state.resetCurrentParameter(c.parameter); },
                   [&](const K::SelectCurveChannel& c) { state.selectCurveChannel(c.channel); },
                   [&](const K::ParameterClipboard& c) { state.performParameterClipboardAction(c.action); },
                   [&](const K::ApplyPreset& c) { state.applyPreset(c.index); },
                   [&](const K::Shortcut& c) { runShortcut(c.action, state, random); },
                   [&](const K::AutoStraighten&) { state.autoStraightenCurrent(); },
                   [&](const K::ResetRotation&) { state.resetCurrentRotation(); },
                   [&](const K::Rotate& c) { state.rotateCurrent(c.degrees); },
                   [&](const K::JumpToStart&) { state.jumpToStart(); },
                   [&](const K::JumpToEnd&) { state.jumpToEnd(); },
                   [&](const K::MoveCrop& c) { state.moveCurrentCrop(c.direction); },
                   [&](const K::ToggleCropInsideOnly&) { state.setCropInsideOnly(!state.cropInsideOnly()); },
                   [&](const K::ResizeCrop& c) { state.resizeCurrentCrop(c.by); },
                   [&](const K::SelectParameterTab& c) { state.selectParameterTab(c.page); },
                   [&](const K::ToggleHeart&) { state.toggleHeart(); },
                   [&](const K::DisableFilter&) { state.disableFilter(); },
                   [&](const K::StartHoldAdvance& c) {
                       // The repeater keeps these lambdas past this call, so they capture a
                       // pointer to the state rather than the lambda's own reference capture.
                       AppState* target = &state;
                       repeater.start(
                           c.keyCode, c.direction,
                           [target] {
                               // The rate is read again at every step, so a changed setting takes
                               // effect during a hold; it is clamped to the repeater's 2-30 per
                               // second, with the default when unset.
                               return target->settings().clampedInteger(
                                   PreferenceKey::holdAdvanceRate, defaultHoldAdvanceRate,
                                   HoldAdvanceRepeater::minimumRate, HoldAdvanceRepeater::maximumRate);
                           },
                           [target](int by) { return target->move(by); });
                   },
                   [&](const K::StopHoldAdvance&) { repeater.stop(); },
                   [&](const K::HoldOriginalPreview& c) { state.holdOriginalPreviewKey(c.held); },
               },
               command);
}

// The three flags the state cannot know are passed in; the library's fields keep their defaults
// when no library is open.
MenuStateSnapshot ShellCommands::menuState(const AppState& state, bool canCheckForUpdates, bool canUndo,
                                           bool canRedo) {
    MenuStateSnapshot s;
    switch (state.screen()) {
    case AppScreen::home:
        s.screen = MenuStateSnapshot::Screen::home;
        break;
    case AppScreen::loading:
        s.screen = MenuStateSnapshot::Screen::loading;
        break;
    case AppScreen::select:
        s.screen = MenuStateSnapshot::Screen::select;
        break;
    }
    s.isModalExportPresented = state.isModalExportPresented();
    s.adjustmentInputIsFocused = state.adjustmentInputIsFocused();
    s.canCheckForUpdates = canCheckForUpdates;
    s.canUndo = canUndo;
    s.canRedo = canRedo;
    // Without a library, hasLibrary, hasCurrentPhoto and isFiltered stay false and rotation, crop
    // and zoom keep their default values.
    if (const PhotoLibrary* library = state.library()) {
        s.hasLibrary = true;
        s.hasCurrentPhoto = library->currentPhoto() != nullptr;
        s.isFiltered = library->isFiltered();
        s.currentRotation = library->currentRotation();
        s.currentCrop = library->currentCrop();
        s.zoomScale = library->zoomState().scale;
    }
    s.isSingleExportInProgress = state.isSingleExportInProgress();
    s.isImageCopyInProgress = state.isImageCopyInProgress();
    s.sortKey = state.sortKey();
    s.sortAscending = state.sortAscending();
    s.showGrid = state.showGrid();
    s.clippingWarning = state.clippingWarning();
    s.lowMemoryMode = state.lowMemoryMode();
    s.rightPanelCollapsed = state.rightPanelCollapsed();
    s.bottomPanelCollapsed = state.bottomPanelCollapsed();
    return s;
}

namespace {

// The key command a menu item shares with the keyboard, if any; toggles only when the item's new
// state differs from the present one.
std::optional<KeyCommand> keyCommand(MenuCommand command, const MenuStateSnapshot& s, bool checked) {
    using C = MenuCommand;
    using A = SelectShortcutAction;
    namespace K = KeyCommands;
    // A checkable item gives a toggle only when its new checked state differs from the present
    // one: with the grid shown, checked true gives nothing and checked false gives toggleGrid.
    // Repeating a menu action that reports an unchanged state therefore never flips it back.
    const auto toggle = [&](bool current, A action) -> std::optional<KeyCommand> {
        if (checked == current) return std::nullopt;
        return K::Shortcut{action};
    };
    switch (command) {
    case C::exportHearted:
        return K::Shortcut{A::presentExport};
    case C::exportCurrentPhoto:
        return K::Shortcut{A::presentCurrentPhotoExport};
    case C::copyExif:
        return K::Shortcut{A::copyExifText};
    case C::copyImage:
        return K::Shortcut{A::copyCurrentImage};
    case C::heartsOnly:
        // Without a library the filter counts as off, so checking the item then asks for a toggle.
        return toggle(s.hasLibrary && s.isFiltered, A::toggleFilter);
    case C::sortKey:
        return K::Shortcut{A::toggleSortKey};
    case C::sortDirection:
        return K::Shortcut{A::toggleSortDirection};
    case C::firstPhoto:
        return K::JumpToStart{};
    case C::lastPhoto:
        return K::JumpToEnd{};
    case C::rotateClockwiseHalf:
        return K::Rotate{0.5};
    case C::rotateCounterclockwiseHalf:
        return K::Rotate{-0.5};
    case C::rotateClockwise90:
        return K::Rotate{90};
    case C::rotateCounterclockwise90:
        return K::Rotate{-90};
    case C::resetRotation:
        return K::ResetRotation{};
    case C::autoStraighten:
        return K::AutoStraighten{};
    case C::cropSmaller:
        return K::ResizeCrop{-1};
    case C::cropLarger:
        return K::ResizeCrop{1};
    case C::resetCrop:
        return K::Shortcut{A::resetCrop};
    case C::grid:
        return toggle(s.showGrid, A::toggleGrid);
    case C::clippingWarning:
        return toggle(s.clippingWarning, A::toggleClippingWarning);
    case C::maximizePhoto:
        // Maximized counts as on only when both panels are collapsed: with only the right one
        // collapsed, checking the item toggles the panels.
        return toggle(s.rightPanelCollapsed && s.bottomPanelCollapsed, A::togglePanels);
    // Menu commands without a keyboard twin give nothing and run no action.
    default:
        return std::nullopt;
    }
}

} // namespace

// Returns false only for the items its caller must carry out itself; true means the command was
// dealt with here, including when it was refused.
bool ShellCommands::run(MenuCommand command, AppState& state, bool checked) {
    using C = MenuCommand;
    switch (command) {
    case C::chooseFolder:
        // Checked again at the moment of the action: a shortcut may arrive while a sheet is up.
        if (state.isModalExportPresented() || state.adjustmentInputIsFocused()) return true;
        // A folder still loading is cancelled before a new one is chosen.
        if (state.screen() == AppScreen::loading) state.cancelLoading();
        state.chooseSourceFolder();
        return true;
    // These are left to the caller, which owns windows, undo and the application's lifetime.
    case C::about:
    case C::checkForUpdates:
    case C::settings:
    case C::quit:
    case C::undo:
    case C::redo:
    case C::fullScreen:
    case C::minimize:
        return false;
    default:
        break;
    }
    // Disabled items do not run, but a shortcut may arrive in the same turn as the change that
    // disabled its item, so each action checks its own state again.
    const MenuStateSnapshot snapshot = menuState(state, false, false, false);
    // A refused command still returns true, so the caller does not try to run it as one of its
    // own.
    if (!MenuCommandTable::itemState(command, snapshot).enabled) return true;
    if (command == C::lowMemoryMode) {
        state.setLowMemoryMode(checked);
    } else if (command == C::resetZoom) {
        // The zoom goes back to its default, then the full-resolution request is brought in line
        // with it; with no library only the request is updated.
        if (PhotoLibrary* library = state.library()) library->setZoomState(ZoomState{});
        state.updateFullResolutionRequest();
    } else if (const auto key = keyCommand(command, snapshot, checked)) {
        // No menu item walks through the photos or develops at random, so neither the repeater
        // nor a random source is involved.
        HoldAdvanceRepeater idle{HoldAdvanceScheduler{}};
        // The repeater gets an empty scheduler, so nothing is ever scheduled, and the generator
        // always yields 0; neither is reached by the commands a menu item maps to.
        RandomGenerator none([] { return RandomGenerator::result_type{0}; });
        run(*key, state, idle, none);
    }
    // Also reached when the item maps to no action, which is handled by doing nothing.
    return true;
}

} // namespace sorvin
