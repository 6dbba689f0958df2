/*
 * Checks CommandCheatSheet's labels over a preset store, with and without presets. It checks that
 * each key in its table is unique and drawn on the keyboard. It also checks where
 * CommandCheatSheetMetrics places the key caps and how it scales the keyboard to fit a frame.
 */
#include "persistence/parameter_preset_store.hpp"
#include "platform/files/defaults_store.hpp"
#include "shell/command_cheat_sheet.hpp"

#include <gtest/gtest.h>
#include <set>

namespace sorvin {
namespace {

// Only each preset's name is set, and the store is saved before the labels are read, so they come
// from the saved presets.
std::map<std::string, std::string> labelsWithPresets(const std::vector<std::string>& names) {
    DefaultsStore defaults;
    ParameterPresetStore store(defaults);
    std::vector<ParameterPreset> presets;
    for (const auto& name : names) {
        ParameterPreset preset;
        preset.name = name;
        presets.push_back(preset);
    }
    store.save(presets);
    return CommandCheatSheet::visibleLabels(store);
}

TEST(CommandCheatSheetTest, WithoutPresetsTheDigitKeysOneToEightAreBlank) {
    const auto labels = labelsWithPresets({});
    // With no presets, 26 keys carry a label, and digits 1 to 8 are among the unlabelled.
    EXPECT_EQ(labels.size(), 26u);
    for (const char* key : {"1", "2", "3", "4", "5", "6", "7", "8"})
        EXPECT_FALSE(labels.contains(key)) << key;
    EXPECT_EQ(labels.at("9"), "枠を縮小");
    EXPECT_EQ(labels.at("0"), "枠を拡大");
    EXPECT_EQ(labels.at(","), "設定");
    for (const auto& arrow : CommandCheatSheet::arrowKeys())
        EXPECT_TRUE(labels.contains(std::string(arrow)));
    // The keys the table leaves unlabelled.
    for (const char* key : {"W", "T", "Y", "A", "H", ";", "X", "N", ".", "/"})
        EXPECT_FALSE(labels.contains(key)) << key;
}

TEST(CommandCheatSheetTest, PresetsLabelTheirKeysWithTheirFirstFourCharacters) {
    // Ten presets but eight keys: "ninth" and "tenth" get none, and 9 and 0 keep their own labels.
    const auto labels =
        labelsWithPresets({"風景ふうけい", "Po", "c", "d", "e", "f", "g", "h", "ninth", "tenth"});
    // The cut is by characters, not bytes: four multi-byte characters remain, and "Po", shorter
    // than four, stays whole.
    EXPECT_EQ(labels.at("1"), "風景ふう");
    EXPECT_EQ(labels.at("2"), "Po");
    EXPECT_EQ(labels.at("8"), "h");
    EXPECT_EQ(labels.at("9"), "枠を縮小");
    EXPECT_EQ(labels.at("0"), "枠を拡大");
}

TEST(CommandCheatSheetTest, TableKeysAreUniqueAndOnTheKeyboard) {
    // The keys drawn are the arrow keys plus every row's keys; each table key must be among them.
    std::set<std::string_view> onKeyboard(CommandCheatSheet::arrowKeys().begin(),
                                          CommandCheatSheet::arrowKeys().end());
    for (const auto& row : CommandCheatSheet::rows())
        onKeyboard.insert(row.begin(), row.end());
    std::set<std::string_view> seen;
    for (const auto& entry : CommandCheatSheet::labels()) {
        // insert reports false for a key already seen, which flags a duplicate.
        EXPECT_TRUE(seen.insert(entry.key.key).second) << entry.key.key;
        EXPECT_TRUE(onKeyboard.contains(entry.key.key)) << entry.key.key;
    }
}

TEST(CommandCheatSheetTest, KeyCapsSitOnTheStaggeredGrid) {
    using M = CommandCheatSheetMetrics;
    EXPECT_EQ(M::keyOrigin(0, 0), (M::Origin{0, 0}));
    EXPECT_EQ(M::keyOrigin(1, 2), (M::Origin{122, 50}));
    EXPECT_EQ(M::keyOrigin(3, 9), (M::Origin{505, 150}));
    // The arrows sit 50 apart on one line, with the first one above the third.
    EXPECT_EQ(M::arrowKeyOrigin(0), (M::Origin{605, 100}));
    EXPECT_EQ(M::arrowKeyOrigin(1), (M::Origin{555, 150}));
    EXPECT_EQ(M::arrowKeyOrigin(2), (M::Origin{605, 150}));
    EXPECT_EQ(M::arrowKeyOrigin(3), (M::Origin{655, 150}));
    // The last cap of every row and the right arrow end inside the frame.
    EXPECT_LE(M::arrowKeyOrigin(3).x + M::keySize, M::keyboardWidth);
    EXPECT_LE(M::keyOrigin(3, 9).y + M::keySize, M::keyboardHeight);
}

TEST(CommandCheatSheetTest, TheKeyboardFitsByTheTighterSide) {
    // Wide and low: the height decides.
    auto fit = CommandCheatSheetMetrics::fit(2000, 194 + 24);
    EXPECT_DOUBLE_EQ(fit.scale, 1.0);
    EXPECT_DOUBLE_EQ(fit.y, 12);
    EXPECT_DOUBLE_EQ(fit.x, 12 + (2000 - 24 - 699) / 2.0);
    // Tall and narrow: the width decides, and the keyboard is centred vertically.
    fit = CommandCheatSheetMetrics::fit(699 / 2.0 + 24, 1000);
    EXPECT_DOUBLE_EQ(fit.scale, 0.5);
    EXPECT_DOUBLE_EQ(fit.x, 12);
    EXPECT_DOUBLE_EQ(fit.y, 12 + (1000 - 24 - 97) / 2.0);
}

} // namespace
} // namespace sorvin
