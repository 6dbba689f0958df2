// The real program quits while the share that holds its photo folder and its settings folder has
// stopped answering (a server gone away): the quit alert says that the records and the settings are
// still being written; once 終了 is chosen, or a signal came, the program ends within its bound
// however long the share stays stopped, also when a thread holds a stream on it and what runs after
// the program's object waits on it. A share that answers again while the alert asks has both
// written, and the alert then says so. The program runs as a child of the test, which owns the share.

#include "app/app_state.hpp"
#include "persistence/preference_key.hpp"
#include "persistence/selection_store.hpp"
#include "shell/quit_confirmation.hpp"
#include "support/child_program.hpp"
#include "support/slow_share.hpp"
#include "ui/app/main_window.hpp"
#include "ui/app/sorvin_application.hpp"
#include "ui/ui_test_fixture.hpp"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <thread>

namespace sorvin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kPhotosSetting = "SORVIN_TEST_PHOTOS";
// A file on the share that a thread of the program holds open, for kStreamHeldPastTheProgram.
constexpr const char* kHeldFileSetting = "SORVIN_TEST_HELD_FILE";
constexpr std::chrono::seconds kChildTime{90}; // for a start, ample under sanitizers
// The share's stop ends by itself only long after the program must have ended.
constexpr std::chrono::seconds kStopped{150};
// From 終了 to the end of the process: the quit's bound for the writes and the time a sanitized
// program takes to end, on a loaded machine. Far below kStopped.
constexpr std::chrono::seconds kEndTime{static_cast<int>(AppState::kQuitWritesWait) + 50};
// From a signal: the wait before the quit as well.
constexpr std::chrono::seconds kSignalEndTime{static_cast<int>(AppState::kFinishSavingWait) + kEndTime.count()};

// Ctrl+Q; the alert says both are still being written; 終了.
constexpr const char* kQuitHeldForGood = "quit-held-for-good";
// Ctrl+Q; the alert says both are still being written; the share answers again, and the alert says
// both are written; 終了.
constexpr const char* kQuitAnsweredAgain = "quit-answered-again";
// Nothing more: a signal comes.
constexpr const char* kSignalHeldForGood = "signal-held-for-good";
// The folder and the settings elsewhere, so that the program's own end waits for nothing; a thread
// reads a file on the share through a C stream, as the image loader's EXIF reader does, and the
// share holds the read, and with it the stream; a signal comes; once the program's object is gone,
// what still runs waits for that thread.
constexpr const char* kStreamHeldPastTheProgram = "stream-held-past-the-program";

bool turnUntil(const std::function<bool()>& condition) {
    return turnEventsUntil(condition, static_cast<int>(std::chrono::milliseconds(kChildTime).count()));
}

std::string said(RecordSaving records, SettingsSaving settings) {
    return QuitConfirmation::make(records, {}, settings).informativeText;
}

// This program started by a test below: the window opens the folder with Ctrl+O and reports once
// its settings are written; told that the share stopped, it hearts the photo with Space and hides
// the grid with Ctrl+G, then quits as its role says. It ends with its own code, or with one that
// says which step failed.
class QuittingProgram : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string role = childRole();
        // The roles of the other programs of this binary are theirs.
        if (role != kQuitHeldForGood && role != kQuitAnsweredAgain && role != kSignalHeldForGood &&
            role != kStreamHeldPastTheProgram)
            return;
        ScriptedFolderPanel chooser;
        chooser.answer = childSetting(kPhotosSetting);
        const std::string heldFile = childSetting(kHeldFileSetting);
        std::FILE* held = heldFile.empty() ? nullptr : std::fopen(heldFile.c_str(), "rb");
        if (!heldFile.empty() && !held) ::_exit(9);
        std::thread reader;
        int code = 3;
        {
            SorvinApplication program(application(), &chooser);
            QTimer::singleShot(0, [&] {
                const auto key = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
                    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
                };
                if (!turnUntil([&] { return QApplication::focusWidget() != nullptr; })) ::_exit(4);
                key(Qt::Key_O, Qt::ControlModifier);
                if (!turnUntil([&] {
                        return program.state().screen() == AppScreen::select &&
                               program.state().settingsSaving() == SettingsSaving::written;
                    }))
                    ::_exit(5);
                reportToParent();
                if (!awaitParent(kChildTime)) ::_exit(6); // the share stopped
                key(Qt::Key_Space);
                key(Qt::Key_G, Qt::ControlModifier);
                if (held) {
                    reader = std::thread([held] {
                        char bytes[4096];
                        (void)!std::fread(bytes, 1, sizeof bytes, held);
                    });
                    // The reader holds the stream once it reads.
                    if (!turnUntil([&] {
                            if (::ftrylockfile(held) != 0) return true;
                            ::funlockfile(held);
                            return false;
                        }))
                        ::_exit(10);
                }
                if (role == kSignalHeldForGood || role == kStreamHeldPastTheProgram) {
                    reportToParent();
                    return;
                }
                // The alert, answered from within its own loop.
                QTimer answer;
                int step = 0;
                QObject::connect(&answer, &QTimer::timeout, [&] {
                    auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (!alert) return;
                    const std::string text = alert->informativeText().toStdString();
                    if (step == 0) {
                        if (text != said(RecordSaving::stillWriting, SettingsSaving::stillWriting)) ::_exit(7);
                        reportToParent();
                        step = 1;
                        if (role == kQuitAnsweredAgain) {
                            if (!awaitParent(kChildTime)) ::_exit(8); // the share answers again
                            return;
                        }
                    } else if (text != said(RecordSaving::written, SettingsSaving::written)) {
                        return; // until the alert says so
                    }
                    answer.stop();
                    for (QPushButton* button : alert->findChildren<QPushButton*>())
                        if (button->text() == QStringLiteral("終了")) button->click();
                });
                answer.start(20);
                key(Qt::Key_Q, Qt::ControlModifier);
            });
            code = program.run(); // as the program's own main runs it
        }
        // As a destructor that waits for its thread would. (A thread of the program in a call the
        // share holds keeps the process until the share answers, whatever ends it: this waits for
        // one from outside.)
        if (held) reader.join();
        ::_exit(code);
    }
};

[[maybe_unused]] const auto* const childEnvironment =
    ::testing::AddGlobalTestEnvironment(new QuittingProgram);

class QuitOnAStoppedShare : public ::testing::Test {
protected:
    QuitOnAStoppedShare() : share(root / "server", root / "share") {
        if (!share.skipReason().empty()) return;
        fs::create_directories(photos());
        fs::create_directories(config());
        fs::copy_file(sample("jpeg/nikon_d70s_gps_lens.jpg"), photos() / "a.jpg");
    }
    fs::path photos() const { return root / "share" / "photos"; }
    fs::path config() const { return root / "share" / "config"; }

    // The program with its folder and its settings on the share, playing a role, once it has
    // opened the folder and the share has stopped. Or given a file on the share to hold, with its
    // folder and settings at home.
    std::unique_ptr<ChildProgram> startAndStop(const char* role, const fs::path& heldFile = {}) {
        const fs::path home = root / "home";
        const fs::path folder = heldFile.empty() ? photos() : home / "photos";
        if (!heldFile.empty()) {
            fs::create_directories(folder);
            fs::copy_file(photos() / "a.jpg", folder / "a.jpg");
        }
        auto program = std::make_unique<ChildProgram>(
            role, std::vector<std::string>{std::string(kPhotosSetting) + "=" + folder.string(),
                                           std::string(kHeldFileSetting) + "=" + heldFile.string(), "HOME=" + home.string(),
                                           "XDG_CONFIG_HOME=" + (heldFile.empty() ? config() : home / "config").string(),
                                           "XDG_DATA_HOME=" + (home / "data").string(),
                                           "XDG_CACHE_HOME=" + (home / "cache").string()});
        if (!program->awaitReport(kChildTime)) {
            ADD_FAILURE() << "the program never opened the folder";
            return nullptr;
        }
        share.stop(kStopped);
        program->tell();
        return program;
    }
    // The program ended by itself, with its own exit code.
    static void expectQuit(ChildProgram& program) {
        const int ended = program.exitStatus();
        EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0)
            << "ended by " << (WIFSIGNALED(ended) ? ::strsignal(WTERMSIG(ended)) : "exit code")
            << (WIFEXITED(ended) ? " " + std::to_string(WEXITSTATUS(ended)) : std::string());
    }
    // Whether the program ended itself within the time, and then, once the share answers again,
    // the process with its own exit code (see ChildProgram::endedWithin).
    void expectEndedWithin(ChildProgram& program, std::chrono::seconds time) {
        const bool ended = program.endedWithin(time);
        share.resume();
        EXPECT_TRUE(ended) << "the program stayed";
        ASSERT_TRUE(program.awaitExit(kChildTime)) << "the process did not end once the share answered";
        expectQuit(program);
    }
    nlohmann::json preferences() const {
        std::ifstream in(config() / "Sorvin" / "preferences.json");
        return nlohmann::json::parse(in, nullptr, false);
    }

    TemporaryFolder root;
    SlowShare share;
};

// Held for good: the alert said that the records and the settings are still being written; after
// 終了 the process ends within its bound, long before the share answers.
TEST_F(QuitOnAStoppedShare, QuitEndsWithinItsBound) {
    if (!share.skipReason().empty()) GTEST_SKIP() << share.skipReason();
    const auto program = startAndStop(kQuitHeldForGood);
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->awaitReport(kChildTime)) << "no alert said that both are still being written";
    expectEndedWithin(*program, kEndTime);
    EXPECT_FALSE(share.resumedByWatchdog());
}

// The share answers again while the alert asks: the alert says that everything is written, and
// after 終了 the heart is in the record and the grid's setting in preferences.json.
TEST_F(QuitOnAStoppedShare, AShareThatAnswersAgainWhileTheAlertAsksHasEverythingWritten) {
    if (!share.skipReason().empty()) GTEST_SKIP() << share.skipReason();
    const auto program = startAndStop(kQuitAnsweredAgain);
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->awaitReport(kChildTime)) << "no alert said that both are still being written";
    share.resume();
    program->tell();
    ASSERT_TRUE(program->awaitExit(kChildTime)) << "the process stayed after 終了";
    expectQuit(*program);
    EXPECT_EQ(preferences().value(std::string(PreferenceKey::showGrid), true), false)
        << "the grid's setting is in preferences.json";
    EXPECT_TRUE(SelectionStore(photos(), root / "home" / "data" / "Sorvin").load().hearts.contains("a.jpg"));
}

// A signal while the share holds both: the program quits without asking, and ends within the
// quit's wait and its bound.
TEST_F(QuitOnAStoppedShare, ASignalEndsTheProgramWithinItsBound) {
    if (!share.skipReason().empty()) GTEST_SKIP() << share.skipReason();
    const auto program = startAndStop(kSignalHeldForGood);
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->awaitReport(kChildTime)) << "the program never took the heart and the grid";
    program->signal(SIGTERM);
    expectEndedWithin(*program, kSignalEndTime);
    EXPECT_FALSE(share.resumedByWatchdog());
}

// A stream that a thread holds in a read the share does not answer, and, once the program's object
// is gone, the end of the process waiting on the share: the process ends within the quit's bound
// all the same, with the program's own code.
TEST_F(QuitOnAStoppedShare, NothingTheShareHoldsKeepsTheProcessPastItsBound) {
    if (!share.skipReason().empty()) GTEST_SKIP() << share.skipReason();
    const auto program = startAndStop(kStreamHeldPastTheProgram, photos() / "a.jpg");
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->awaitReport(kChildTime)) << "the reader never held the stream";
    program->signal(SIGTERM);
    expectEndedWithin(*program, kSignalEndTime);
    EXPECT_FALSE(share.resumedByWatchdog());
}

} // namespace
} // namespace sorvin::test
