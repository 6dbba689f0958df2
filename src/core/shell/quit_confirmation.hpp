#pragma once

#include "app/app_state.hpp"
#include "app/record_saving.hpp"
#include "app/settings_saving.hpp"

#include <string>

namespace sorvin {

// The alert that asks before quitting, and says plainly where the records and the settings stand:
// a quit's comes at once and says anew once they are written; a close's once they were written or
// waiting for them ran out. When a write failed, quitting loses the unsaved changes; when one is
// still going on, quitting closes the window and waits for it at most AppState::kQuitWritesWait,
// and loses what is not written by then. Either way the user should read it, so "キャンセル" is
// the default.
struct QuitConfirmation {
    std::string message;
    std::string informativeText;
    std::string quitButton;
    std::string cancelButton;
    bool cancelIsDefault = false; // also shown as a warning rather than for information

    // keptBeside: the name of the file the record went to instead, for RecordSaving::keptBeside.
    static QuitConfirmation make(RecordSaving saving, const std::string& keptBeside = {},
                                 SettingsSaving settings = SettingsSaving::written) {
        std::string said;
        switch (saving) {
        case RecordSaving::keptBeside:
            said = "ハートや現像設定は、記録に合わせられなかったため「" + keptBeside +
                   "」に保存しました。次にこのフォルダを開くときに記録に合わせます。";
            break;
        case RecordSaving::written:
            said = "ハートや現像設定は保存済みです。";
            break;
        case RecordSaving::failed:
            said = "ハートや現像設定を保存できませんでした。";
            break;
        case RecordSaving::stillWriting:
            said = "ハートや現像設定をまだ保存しています。";
            break;
        }
        if (settings == SettingsSaving::failed) said += "設定やプリセットを保存できませんでした。";
        if (settings == SettingsSaving::stillWriting) said += "設定やプリセットをまだ保存しています。";
        if (saving == RecordSaving::stillWriting || settings == SettingsSaving::stillWriting)
            said += "終了すると、ウインドウを閉じて保存が終わるのを最大" +
                    std::to_string(static_cast<int>(AppState::kQuitWritesWait)) +
                    "秒待ちます。それまでに保存できなかった変更は失われます。";
        else if (saving == RecordSaving::failed || settings == SettingsSaving::failed)
            said += "終了すると、保存されていない変更は失われます。";
        const bool allWritten = saving == RecordSaving::written && settings == SettingsSaving::written;
        return {"Sorvinを終了しますか？", said, "終了", "キャンセル", !allWritten};
    }

    bool operator==(const QuitConfirmation&) const = default;
};

} // namespace sorvin
