// The photo folder on a share that dies while the window shows it (a FUSE share whose process
// ended: every call answers ENOTCONN). What is changed afterwards reaches the fallback in the data
// folder at the next save, the window says so, the save looks at a bounded number of names, and a
// record never lands in the bare mount point the share leaves once it is unmounted, and a quit then
// ends the program. A recent folder on the dead share keeps its row.

#include "persistence/preference_key.hpp"
#include "persistence/selection_store.hpp"
#include "shell/quit_confirmation.hpp"
#include "support/held_writes.hpp"
#include "support/slow_share.hpp"
#include "ui/app/root_view.hpp"
#include "ui/browsing/select_view.hpp"
#include "ui/home/home_view.hpp"
#include "ui/home/recent_folder_row.hpp"
#include "ui_test_fixture.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace sorvin::test {
namespace {

namespace fs = std::filesystem;

// How long the share's death may take to show in the fallback: seconds at most, stretched for a
// busy machine. Only a save that never ends runs out.
constexpr int kFallbackPatience = 20'000;

// The photo folder is the share's root, mounted where the tests keep their photos, as a user's
// sshfs mount; its records are written by threads of their own.
class DeadShareWindowTest : public MainWindowTest {
protected:
    DeadShareWindowTest() {
        recordFiles = &files;
        recordExecutor = &recordWriter;
    }
    ~DeadShareWindowTest() override { files.release(); }

    void SetUp() override {
        if (!share.skipReason().empty()) GTEST_SKIP() << share.skipReason();
        openAtTheWindow();
        heart(); // the folder's own record holds the first photo
        recordWriter.joinAll();
        settle();
        ASSERT_TRUE(fs::exists(root / "server" / "sorvin.json"));
        ASSERT_EQ(heartsIn(root / "server" / "sorvin.json"), hearted);
        ASSERT_FALSE(state().usesFallbackStore());
    }

    // Space on the current photo, and its save let go. The photos go in the order the window
    // sorts them in: what was hearted is taken from the window.
    void heart() {
        heartWithTheSaveDue();
        queue.advance(AppState::kSaveDelay + 0.1);
    }
    void heartWithTheSaveDue() {
        ASSERT_NE(state().library()->currentPhoto(), nullptr);
        ASSERT_TRUE(hearted.insert(state().library()->currentPhoto()->relativePath).second) << "hearted already";
        type(&window(), Qt::Key_Space);
    }
    void next() {
        type(&window(), Qt::Key_Down);
        settle();
    }

    fs::path fallback() const {
        return support / (SelectionStore::folderHash(SelectionStore::standardized(photos()).string()) + ".json");
    }
    // What a record file holds, read as the program reads a folder's record.
    SelectionLoadResult recordIn(const fs::path& file) {
        std::error_code missing;
        const fs::path folder = root / "reading" / std::to_string(++reads_);
        fs::create_directories(folder);
        if (!fs::copy_file(file, folder / "sorvin.json", missing)) return {};
        return SelectionStore(folder, root / "reading-support", root / "legacy-support").load();
    }
    std::set<std::string> heartsIn(const fs::path& file) { return recordIn(file).hearts; }
    std::string current() { return state().library()->currentPhoto()->relativePath; }
    // The save ends with the hearts in the fallback, and the window says where the record went.
    [[nodiscard]] bool fallbackHolds(const std::set<std::string>& hearts) {
        return turnEventsUntil(
            [&] {
                queue.runPending();
                return state().usesFallbackStore() && heartsIn(fallback()) == hearts;
            },
            kFallbackPatience);
    }
    void expectTheBanner() {
        QApplication::processEvents();
        const QLabel* line = window().rootView()->selectView()->warningLine();
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), QStringLiteral("⚠ 元フォルダに書き込めないため、記録を別の場所に保存しています"));
    }
    // The calls the share answered since it died: a search for a free name that took every name for
    // taken would ask without end.
    void expectFewCallsOnTheShare() {
        EXPECT_LT(share.calls().size(), 500u) << "the dead share was asked again and again";
    }

    std::set<std::string> hearted; // the photos given a heart so far
    HeldWrites files;
    ThreadExecutor recordWriter; // after the files: joined while they are there
    // Unmounted before the writer is joined, so that a write looping on it ends with the test.
    SlowShare share{root / "server", photos()};

private:
    int reads_ = 0;
};

// A heart given after the share died is saved at once into the fallback, with the window's
// warning; the folder's record is left as it was.
TEST_F(DeadShareWindowTest, AChangeDueWhenTheShareDiesGoesToTheFallback) {
    const std::set<std::string> inTheFolder = hearted;
    share.die();
    share.clearCallLog();
    next();
    heart();
    EXPECT_TRUE(fallbackHolds(hearted));
    expectTheBanner();
    expectFewCallsOnTheShare();

    // The next change goes there too, as fast.
    next();
    heart();
    EXPECT_TRUE(fallbackHolds(hearted));
    expectFewCallsOnTheShare();
    share.revive();
    EXPECT_EQ(heartsIn(root / "server" / "sorvin.json"), inTheFolder);
}

// The share dies while a save is under way (held before its write): that save and the next go to
// the fallback.
TEST_F(DeadShareWindowTest, ASaveUnderWayWhenTheShareDiesEndsInTheFallback) {
    files.hold();
    next();
    heart();
    ASSERT_TRUE(files.waitUntilWriteStarted());
    share.die();
    share.clearCallLog();
    files.release();
    EXPECT_TRUE(fallbackHolds(hearted));
    expectTheBanner();
    next();
    heart();
    EXPECT_TRUE(fallbackHolds(hearted));
    expectFewCallsOnTheShare();
}

// Once the dead share is unmounted (`umount -l`), its mount point is an empty folder of the disk
// below: not the folder opened, so it gets no record, and the changes go on to the fallback.
TEST_F(DeadShareWindowTest, TheBareMountPointLeftByTheDeadShareGetsNoRecord) {
    share.die();
    ASSERT_TRUE(share.unmountLazily());
    ASSERT_TRUE(fs::is_empty(photos()));
    next();
    heart();
    EXPECT_TRUE(fallbackHolds(hearted));
    expectTheBanner();
    recordWriter.joinAll();
    EXPECT_TRUE(fs::is_empty(photos())) << "something was written into the bare mount point";
}

// Ctrl+Q with a change due after the share died: the quit's save ends in the fallback, the alert
// says everything is saved once it has, and 終了 ends the program.
TEST_F(DeadShareWindowTest, QuittingWithAChangeDueOnTheDeadShareSavesItAndQuits) {
    share.die();
    next();
    heartWithTheSaveDue();
    std::vector<std::string> asked; // what the quit's alerts said when answered
    const int code = runUntilQuit(
        [&](int) {
            auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (alert && !saysStillWriting(*alert)) {
                asked.push_back(alert->informativeText().toStdString());
                for (QAbstractButton* button : alert->buttons())
                    if (button->text() == QStringLiteral("終了")) button->click();
            }
            // The save's end, once its thread posts it: a save that never ends runs out of turns.
            for (int wait = 0; wait < 15 && queue.pendingCount() == 0; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            queue.runPending();
        },
        [this] { type(&window(), Qt::Key_Q, Qt::ControlModifier); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(asked, std::vector<std::string>{QuitConfirmation::make(RecordSaving::written).informativeText});
    EXPECT_FALSE(window().isVisible());
    recordWriter.joinAll();
    EXPECT_EQ(heartsIn(fallback()), hearted);
}

// Back home, the share dies. Its recent folder, clicked, keeps its row (in the preferences too)
// and the toast says it does not answer.
TEST_F(DeadShareWindowTest, ARecentFolderOnTheDeadShareKeepsItsRow) {
    state().cancelLoading(); // home, the share's folder the last and a recent one
    activate();
    share.die();
    HomeView* home = window().rootView()->homeView();
    QApplication::processEvents();
    ASSERT_EQ(home->rows().size(), 1u);
    RecentFolderRow* row = home->rows()[0];
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, row->height() / 2));
    QApplication::processEvents();
    settle();
    EXPECT_EQ(state().toastText(), std::optional<std::string>("フォルダが応答しません"));
    EXPECT_EQ(state().screen(), AppScreen::home);
    EXPECT_EQ(state().recentFolders().size(), 1u);
    EXPECT_EQ(defaults.stringArray(PreferenceKey::recentFolders).value_or(std::vector<std::string>{}).size(), 1u);
}

// The share dies right as a save's record takes its name (made, its answer lost): the folder may
// hold that record or the one before, and that save and the next go to the fallback. A heart taken
// off again afterwards stays off when the folder is opened again with the share back, at the photo
// shown last.
TEST_F(DeadShareWindowTest, AShareThatDiesAsTheRecordLandsUndoesNoLaterChange) {
    share.dieAfterPlacing("sorvin.json");
    next();
    const std::string second = current();
    heart();
    EXPECT_TRUE(fallbackHolds(hearted));
    EXPECT_EQ(heartsIn(root / "server" / "sorvin.json"), hearted) << "the record landed";

    type(&window(), Qt::Key_Space); // the heart off again
    hearted.erase(second);
    queue.advance(AppState::kSaveDelay + 0.1);
    EXPECT_TRUE(fallbackHolds(hearted));
    next();
    const std::string third = current();
    queue.advance(AppState::kSaveDelay + 0.1);
    EXPECT_TRUE(turnEventsUntil(
        [&] {
            queue.runPending();
            return recordIn(fallback()).cursor == third;
        },
        kFallbackPatience));

    share.revive();
    folderPanel.answer = photos();
    type(&window(), Qt::Key_O, Qt::ControlModifier);
    settle();
    ASSERT_EQ(state().screen(), AppScreen::select);
    const SharedPathSet& shown = state().library()->hearts();
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()), hearted);
    EXPECT_EQ(current(), third);
}

} // namespace
} // namespace sorvin::test
