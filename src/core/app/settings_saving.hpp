#pragma once

namespace sorvin {

// Where the settings (the preferences file: settings, presets, recent folders) stand once their
// writes have been waited for.
enum class SettingsSaving {
    written,      // every change is in the file
    failed,       // a change is not: its write failed, and it lasts only while the program runs
    stillWriting, // a write was still under way when the wait ran out; it goes on
};

} // namespace sorvin
