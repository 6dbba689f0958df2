// Ctrl+Q at the real program while its settings are still being written: the quit alert comes at
// once, saying so, and has the keyboard, so that a Return pressed then answers the alert and never
// reaches the window behind it; once the write ends, the alert says so. Both with the settings'
// disk holding the write and letting it go later, and with the settings folder on a share that
// answers every call late.

#include "persistence/app_settings.hpp"
#include "platform/files/defaults_store.hpp"
#include "program_session.hpp"
#include "support/held_preference_reads.hpp"
#include "support/slow_share.hpp"

#include <cstdio>

namespace sorvin::test {
namespace {

using namespace std::chrono_literals;

std::string said(RecordSaving records, SettingsSaving settings) {
    return QuitConfirmation::make(records, {}, settings).informativeText;
}

class QuitWhileTheSettingsAreWritten : public ProgramSession {
protected:
    QuitWhileTheSettingsAreWritten() : ProgramSession(&folderPanel) {
        fs::create_directories(root / "photos");
        fs::copy_file(sample("jpeg/nikon_d70s_gps_lens.jpg"), root / "photos" / "a.jpg");
        folderPanel.answer = root / "photos";
    }

    // Ctrl+O, and everything written.
    void openThePhotos() {
        key(Qt::Key_O, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] {
            return state().screen() == AppScreen::select && state().settingsSaving() == SettingsSaving::written;
        }));
    }

    ScriptedFolderPanel folderPanel;
};

// The settings' disk holds their write (every write reads the file first). Return pressed at once
// after Ctrl+Q, before any alert could be read, never reaches the window behind: the alert, up
// already and saying that the settings are still being written, takes the keyboard, its default
// キャンセル. Once the disk lets the write go, the next Ctrl+Q finds everything written and Return
// quits.
class QuitWhileTheSettingsAreHeld : public QuitWhileTheSettingsAreWritten {
protected:
    TemporaryHome home_{root / "home"};
    HeldPreferenceReads settingsDisk{DefaultsStore::domainFile(AppSettings::domain)};
};

TEST_F(QuitWhileTheSettingsAreHeld, TheAlertSaysSoAtOnceAndTakesTheKeys) {
    runProgram([&] {
        openThePhotos();
        settingsDisk.hold();
        key(Qt::Key_G, Qt::ControlModifier); // the grid's setting is written, and the disk holds it
        ASSERT_TRUE(settingsDisk.waitUntilHolding());

        const QuitAsked asked = quitAnsweringWhen([](const std::string&) { return true; }, Qt::Key_Return);
        EXPECT_EQ(asked.turnsWithoutTheAlert, 0) << "the event loop turned before the alert came";
        EXPECT_EQ(asked.first, said(RecordSaving::written, SettingsSaving::stillWriting));
        EXPECT_EQ(asked.pressesBehind, 0) << "Return went to the window behind the alert";
        EXPECT_TRUE(window().isVisible()) << "Return answers キャンセル while the settings are written";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

        settingsDisk.letGo();
        ASSERT_TRUE(waitFor([&] { return state().settingsSaving() == SettingsSaving::written; }));
        ASSERT_TRUE(backAtTheWindow());
        quit();
    });
}

// The settings folder on a share that answers every call half a second late: Ctrl+Q brings the
// alert before the event loop turns, saying that the settings are still being written; it says
// anew once they are, and Return then quits.
class QuitWithTheSettingsOnASlowShare : public QuitWhileTheSettingsAreWritten {
protected:
    SlowShare share_{root / "server", root / "share"};
    TemporaryHome home_{root / "home", root / "share" / "config"};
};

TEST_F(QuitWithTheSettingsOnASlowShare, TheAlertComesAtOnceAndSaysItAnewOnceTheyAreWritten) {
    if (!share_.skipReason().empty()) GTEST_SKIP() << share_.skipReason();
    runProgram([&] {
        openThePhotos();
        share_.answerEachAfter(500ms);
        key(Qt::Key_G, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return state().settingsSaving() == SettingsSaving::stillWriting; }));

        const std::string written = said(RecordSaving::written, SettingsSaving::written);
        const QuitAsked asked = quitAnsweringWhen([&](const std::string& now) { return now == written; });
        EXPECT_EQ(asked.turnsWithoutTheAlert, 0) << "the event loop turned before the alert came";
        EXPECT_EQ(asked.first, said(RecordSaving::written, SettingsSaving::stillWriting));
        EXPECT_EQ(asked.answered, written);
        EXPECT_EQ(asked.pressesBehind, 0);
        std::printf("[ figures  ] the alert said that the settings are written %lld ms after Ctrl+Q\n",
                    static_cast<long long>(asked.answeredMs));
        quitAsked = asked.answered == written;
        share_.answerEachAfter(0ms);
    });
}

} // namespace
} // namespace sorvin::test
