#pragma once

// The real program in this process, driven only by key presses and pointer clicks on its real main
// window: it runs on its real main queue and thread pool, and a test waits for them by turning Qt's
// event loop until the state it expects is there.

#include "app/app_state.hpp"
#include "platform/desktop/folder_panel.hpp"
#include "shell/quit_confirmation.hpp"
#include "ui/app/main_window.hpp"
#include "ui/app/root_view.hpp"
#include "ui/app/sorvin_application.hpp"
#include "ui/browsing/select_view.hpp"
#include "ui/export/export_sheet.hpp"
#include "support/temporary_home.hpp"
#include "ui/ui_test_fixture.hpp"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <optional>

namespace sorvin::test {

namespace fs = std::filesystem;

// Counts the deliveries of key presses to a window or anything in it (a press passed on to a
// parent counts again).
class KeyPressesInto final : public QObject {
public:
    explicit KeyPressesInto(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~KeyPressesInto() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && receiver->isWidgetType() &&
            static_cast<QWidget*>(receiver)->window() == &window_)
            ++count;
        return false;
    }

private:
    QWidget& window_;
};

class ProgramSession : public ::testing::Test {
protected:
    static constexpr int kPatience = 60000; // milliseconds for any one wait, ample under sanitizers

    // The folder chooser is the program's own unless one is given.
    explicit ProgramSession(FolderPanel* folderPanel = nullptr) : folderPanel_(folderPanel) { application(); }

    // Starts the program, runs the session until the session quits it, and closes it down.
    void runProgram(const std::function<void()>& session) {
        program = std::make_unique<SorvinApplication>(application(), folderPanel_);
        MainWindow& window = program->mainWindow();
        window.show();
        window.activateWindow();
        // An alert nobody expected would hold the session in its own loop: it fails the test and
        // is dismissed.
        QTimer unexpectedAlerts;
        QObject::connect(&unexpectedAlerts, &QTimer::timeout, [&] {
            auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!alert || quitting) return;
            ADD_FAILURE() << "unexpected alert: " << alert->text().toStdString() << " "
                          << alert->informativeText().toStdString();
            alert->reject();
        });
        unexpectedAlerts.start(50);
        bool finished = false;
        QTimer::singleShot(0, [&] {
            if (waitFor([&] { return QApplication::activeWindow() == &window; }))
                session();
            else
                ADD_FAILURE() << "the main window never became active";
            finished = true;
            // A session that failed before it quit ends the loop itself.
            if (!quitAsked) QCoreApplication::exit(1);
        });
        const int code = QApplication::exec();
        EXPECT_TRUE(finished);
        EXPECT_EQ(code, 0) << "the program did not quit through its own quit command";
        quitAsked = false;
        program.reset();
    }

    // Turns the event loop until the condition holds; false when it did not within the patience.
    static bool waitFor(const std::function<bool()>& condition, int patience = kPatience) {
        return turnEventsUntil(condition, patience);
    }

    AppState& state() { return program->state(); }
    MainWindow& window() { return program->mainWindow(); }
    SelectView& browsing() { return *window().rootView()->selectView(); }
    const PhotoLibrary& library() { return *state().library(); }
    std::string currentPath() {
        const Photo* photo = state().library() ? library().currentPhoto() : nullptr;
        return photo ? photo->relativePath : std::string();
    }

    // A key pressed and released where the keyboard is, the way the window system delivers it.
    void key(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window();
        QTest::keyClick(target, code, modifiers);
    }
    static void click(QWidget* widget, QPoint at = {}) {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
    }

    // The current row is on screen as the program means to show it: decoded, developed with its
    // parameters when it has any, from the file it names, and no JPEG/RAW switch under way.
    bool currentRowIsShown() {
        const Photo* photo = state().library() ? library().currentPhoto() : nullptr;
        if (!photo || state().isSourceLoading()) return false;
        const RetouchSlot slot = library().currentSlot();
        return state().displayedSource(*photo) == library().currentSource() &&
               state().imageLoader().isDisplayReady(
                   *photo, library().currentSource(), library().currentParameters(),
                   library().rotation(*photo, slot), library().clampedCrop(*photo, slot), false);
    }
    [[nodiscard]] bool shown() {
        return waitFor([&] { return currentRowIsShown(); });
    }

    // Up or Down to the next row, until it is on screen and the key is up: its release counts once
    // no press has followed within the repeat interval, as the user's next press comes later.
    [[nodiscard]] bool step(Qt::Key arrow) {
        const auto before = library().currentCursor();
        key(arrow);
        return waitFor([&] { return library().currentCursor() != before; }) && shown() &&
               waitFor([&] { return !browsing().repeater().heldKeyCode(); });
    }

    // Ctrl+E and, once the sheet is up, the destination typed into it; none when no sheet came.
    ExportSheet* exportSheetInto(const fs::path& destination) {
        key(Qt::Key_E, Qt::ControlModifier);
        ExportSheet* sheet = nullptr;
        if (!waitFor([&] {
                sheet = browsing().exportSheet();
                return sheet && sheet->isVisible();
            }))
            return nullptr;
        QTest::keyClicks(sheet->destinationField(), QString::fromStdString(destination.string()));
        return sheet;
    }

    // A sheet has gone and the window has the keyboard again.
    [[nodiscard]] bool backAtTheWindow() {
        return waitFor([&] {
            return QApplication::activeModalWidget() == nullptr && QApplication::activeWindow() == &window();
        });
    }

    // What the quit's alert did from Ctrl+Q on.
    struct QuitAsked {
        int turnsWithoutTheAlert = 0; // turns of the event loop before the alert was up
        std::string first;            // what it said when it came
        std::string answered;         // what it said when Return was pressed; empty when never
        qint64 answeredMs = 0;        // from Ctrl+Q to the answer
        int pressesBehind = 0;        // deliveries of key presses to the window after Ctrl+Q
    };
    // Ctrl+Q; at the first turn of the event loop after it, `pressedAtOnce` when given, sent where
    // the window system sends the keyboard's keys at that moment; once the alert has the keyboard
    // and says what `answerNow` takes, Return. Past the patience it is answered whatever it says,
    // so that the test ends.
    QuitAsked quitAnsweringWhen(const std::function<bool(const std::string& said)>& answerNow,
                                std::optional<Qt::Key> pressedAtOnce = std::nullopt) {
        KeyPressesInto behind(window());
        QuitAsked asked;
        int pressesBefore = -1;
        QElapsedTimer since;
        QTimer turn;
        QObject::connect(&turn, &QTimer::timeout, [&] {
            const auto alertUp = [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); };
            if (!alertUp())
                ++asked.turnsWithoutTheAlert;
            else if (asked.first.empty())
                asked.first = alertUp()->informativeText().toStdString();
            if (pressesBefore < 0) {
                pressesBefore = behind.count;
                if (pressedAtOnce) {
                    QWindow* keyboard = QGuiApplication::focusWindow();
                    QTest::keyClick(keyboard ? keyboard : window().windowHandle(), *pressedAtOnce);
                }
            }
            asked.pressesBehind = behind.count - pressesBefore;
            QMessageBox* alert = alertUp();
            if (!alert) return;
            const std::string now = alert->informativeText().toStdString();
            if (QApplication::activeWindow() != alert || (!answerNow(now) && since.elapsed() < kPatience)) return;
            turn.stop();
            asked.answered = now;
            asked.answeredMs = since.elapsed();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : alert, Qt::Key_Return);
        });
        turn.start(1);
        quitting = true;
        since.start();
        key(Qt::Key_Q, Qt::ControlModifier);
        quitting = false;
        return asked;
    }

    // Ctrl+Q, answered with Return in the alert that asks once it says that everything was saved
    // (it comes at once, while the last save may still be written).
    void quit() {
        const std::string written = QuitConfirmation::make(RecordSaving::written).informativeText;
        const QuitAsked asked = quitAnsweringWhen([&](const std::string& said) { return said == written; });
        EXPECT_EQ(asked.answered, written) << "one alert asks before quitting, once everything is saved";
        // Only a quit that was asked for and confirmed ends the event loop.
        quitAsked = asked.answered == written;
    }

    TemporaryFolder root;
    std::unique_ptr<SorvinApplication> program;
    bool quitting = false;  // Ctrl+Q pressed, its alert expected
    bool quitAsked = false; // and confirmed

private:
    FolderPanel* folderPanel_;
};


} // namespace sorvin::test
