/*
 * Tests the Qt adapters of the platform layer against a live event loop: the main queue, the
 * clipboard, the update feed, the folder opener, the folder chooser and Qt's own translations.
 * Each test first calls the fixture's application(). processUntil drives the event loop until a
 * condition holds or twenty seconds pass, so a broken adapter fails the test instead of hanging
 * it. FeedServer answers the feed requests from a local socket, and the folder opener is pointed
 * at a shell script through PATH.
 */
#include "ui/platform/feed_updater.hpp"
#include "platform/concurrency/stall_tolerant_executor.hpp"
#include "ui/platform/folder_chooser_dialog.hpp"
#include "ui/platform/qt_folder_opener.hpp"
#include "ui/platform/qt_folder_panel.hpp"
#include "ui/platform/qt_main_queue.hpp"
#include "ui/platform/qt_pasteboard.hpp"
#include "ui/platform/qt_translations.hpp"
#include "ui_test_fixture.hpp"

#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTreeView>
#include <QMimeData>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace sorvin::test {
namespace {

// Runs the event loop until the condition holds; a deadline makes a fault fail instead of hang.
template <class Condition>
bool processUntil(Condition condition) {
    QElapsedTimer elapsed;
    elapsed.start();
    // Without this 20 ms timer, WaitForMoreEvents could block forever with nothing else queued,
    // and the deadline would never be checked.
    QTimer wake; // so that waiting for events also notices the deadline
    wake.start(20);
    while (!condition() && elapsed.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The condition is checked once more, so a timeout returns false and the caller's ASSERT
    // fails.
    return condition();
}

TEST(QtMainQueue, PostsFromAnyThreadRunInOrderOnTheMainThreadAndCancelledTimersNever) {
    application();
    QtMainQueue queue;
    std::vector<int> order;
    std::atomic<bool> wrongThread = false;
    QThread* main = QThread::currentThread();
    // This post is queued before the worker starts, and the join below finishes the worker's post
    // before any timer is set, so 1 then 2 is a fixed order.
    queue.post([&] { order.push_back(1); });
    std::thread worker([&] {
        queue.post([&] {
            // The flag stays true once any callback runs off the main thread.
            wrongThread = wrongThread || QThread::currentThread() != main;
            order.push_back(2);
        });
    });
    worker.join();
    MainQueue::Timer cancelled = queue.postAfter(0, [&] { order.push_back(99); });
    cancelled.cancel();
    queue.postAfter(0, [&] { order.push_back(3); });
    ASSERT_TRUE(processUntil([&] { return order.size() >= 3; }));
    // Events are processed once more after 3 has run, so a cancelled callback that fired late
    // would still show up in order.
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(wrongThread);
}

TEST(QtPasteboard, TextAndImagesShareOneClipboardEntry) {
    application();
    QtPasteboard pasteboard;
    PasteboardItem item;
    item.setData(PasteboardType::plainText, {'E', 'X', 'I', 'F'});
    // A second type on the same item; both must land in the one clipboard entry that is read back
    // below.
    item.setData(PasteboardType::png, {0x89, 'P', 'N', 'G'});
    ASSERT_TRUE(pasteboard.writeItems({item}));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), QStringLiteral("EXIF"));
    EXPECT_EQ(data->data("image/png").size(), 4);
    // An empty list of items is refused.
    EXPECT_FALSE(pasteboard.writeItems({}));
}

// Serves one fixed HTTP answer on 127.0.0.1.
class FeedServer {
public:
    explicit FeedServer(QByteArray body) : body_(std::move(body)) {
        // No port is given, so the system picks a free one; url() reads it back through
        // serverPort().
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // The request is drained and ignored; every readyRead gets the same reply.
                socket->readAll();
                // Content-Length comes from the body's size, and the connection is closed after
                // it, so the client knows where the answer ends.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
                socket->disconnectFromHost();
            });
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(server_.serverPort()));
    }

private:
    QByteArray body_;
    QTcpServer server_;
};

TEST(FeedUpdater, TellsOfANewerVersionFromTheFeed) {
    application();
    FeedServer server(R"({"version": "999.0", "url": "https://example.org/sorvin"})");
    FeedUpdater updater(server.url());
    std::vector<bool> canCheck;
    // Records every change of canCheckForUpdates: false when the check starts, true when it ends.
    auto connection = updater.canCheckChanged.connect([&](bool value) { canCheck.push_back(value); });
    QString told;
    updater.tell = [&](const QString& message) { told = message; };
    ASSERT_TRUE(updater.canCheckForUpdates());
    updater.checkForUpdates();
    EXPECT_FALSE(updater.canCheckForUpdates()); // one check at a time
    ASSERT_TRUE(processUntil([&] { return !told.isEmpty(); }));
    EXPECT_TRUE(told.contains(QStringLiteral("999.0")));
    EXPECT_TRUE(told.contains(QStringLiteral("https://example.org/sorvin")));
    EXPECT_EQ(canCheck, (std::vector<bool>{false, true}));
}

TEST(FeedUpdater, ABrokenFeedIsReportedAndNoFeedNeverChecks) {
    application();
    FeedServer server("<html>not a feed</html>");
    FeedUpdater updater(server.url());
    QString told;
    updater.tell = [&](const QString& message) { told = message; };
    updater.checkForUpdates();
    ASSERT_TRUE(processUntil([&] { return !told.isEmpty(); }));
    // The fixed message for a feed that cannot be read as JSON.
    EXPECT_EQ(told, QStringLiteral("アップデートを確認できませんでした。"));
    // With an empty URL there is nothing to check.
    EXPECT_FALSE(FeedUpdater(QUrl()).canCheckForUpdates());
}

// The desktop's opener is given the folder and its exit status says whether it showed it; what it
// prints goes nowhere, not to the program's own output. With no opener the answer is no at once.
TEST(QtFolderOpener, TheOpenersExitStatusAnswersAndWhatItPrintsIsDiscarded) {
    application();
    TemporaryFolder root;
    // The folder name holds non-ASCII characters and a space, so the script's file shows whether
    // the path reaches the opener as one unchanged argument.
    const std::filesystem::path folder = root / "書き出し 先";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(root / "bin");
    std::filesystem::create_directories(root / "empty");
    {
        // The fake opener records its argument, writes to both stderr and stdout, and exits with
        // the status stored in the "status" file.
        std::ofstream script(root / "bin" / "xdg-open");
        script << "#!/bin/sh\n"
               << "printf '%s' \"$1\" > '" << (root / "asked").string() << "'\n"
               << "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
               << "echo opened\n"
               << "read status < '" << (root / "status").string() << "'\n"
               << "exit \"$status\"\n";
    }
    // owner_all includes the execute bit, which the script needs to be run.
    std::filesystem::permissions(root / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    const QByteArray path = qgetenv("PATH");

    QtFolderOpener opener;
    std::vector<bool> answers;
    const auto ask = [&](QtFolderOpener& asked, const std::filesystem::path& bin) {
        // PATH is changed only around open(), so the opener must be found during that call.
        qputenv("PATH", QByteArray::fromStdString(bin.string()));
        asked.open(folder, [&](bool shown) { answers.push_back(shown); });
        qputenv("PATH", path);
    };
    // Our own standard error goes to a file while the opener runs.
    std::fflush(stderr);
    // fd 2 is saved and then pointed at a file; the file must stay empty, which shows that nothing
    // the opener printed reached the program's own error output.
    const int savedError = ::dup(2);
    const int errorFile = ::open((root / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(errorFile, 2);
    // Exit status 3 should answer false and status 0 should answer true, in that order.
    for (const char* status : {"3", "0"}) {
        std::ofstream(root / "status") << status << "\n";
        const std::size_t before = answers.size();
        ask(opener, root / "bin");
        processUntil([&] { return answers.size() > before; });
    }
    std::fflush(stderr);
    ::dup2(savedError, 2);
    ::close(savedError);
    ::close(errorFile);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    std::ifstream asked(root / "asked");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(asked), {}), folder.string());
    EXPECT_EQ(std::filesystem::file_size(root / "stderr"), 0u);

    // The empty folder holds no xdg-open, and the answer is checked with no events processed, so
    // it must arrive at once.
    ask(opener, root / "empty");
    EXPECT_EQ(answers, (std::vector<bool>{false, true, false}));

    // An opener still running when the program ends is stopped quietly and answers nothing.
    {
        std::ofstream script(root / "bin" / "xdg-open");
        // The new script only sleeps, so the opener is still running when it is destroyed.
        script << "#!/bin/sh\nexec /bin/sleep 60\n";
    }
    auto leaving = std::make_unique<QtFolderOpener>();
    ask(*leaving, root / "bin");
    leaving.reset();
    QCoreApplication::processEvents();
    // Still three answers: the stopped opener added none.
    EXPECT_EQ(answers.size(), 3u);
}

// The folder chooser lists the folders of the start folder and no file, says 「フォルダ」 of each,
// gives nothing on キャンセル and the folder selected on 選択.
TEST(QtFolderPanel, ListsFoldersOnlyAndGivesTheOneChosen) {
    application();
    TemporaryFolder folder;
    std::filesystem::create_directories(folder.path() / "trip");
    std::filesystem::create_directories(folder.path() / "2024");
    // A file whose bytes begin with a PNG signature; it must not be listed.
    std::ofstream(folder.path() / "sorvin.json.tmp-1-host", std::ios::binary) << "\x89PNG\r\n\x1a\n";
    QtMainQueue queue;
    StallTolerantExecutor threads;
    QtFolderPanel panel(queue, threads);
    const auto answer = [&](bool choose) {
        QStringList listed, types;
        // A zero-delay timer runs inside the modal loop of chooseFolder below, once the dialog is
        // the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<FolderChooserDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            QTreeView* list = dialog->folderList();
            const QAbstractItemModel& rows = *list->model();
            // The listing fills in asynchronously, so the test waits for both folders.
            processUntil([&] { return rows.rowCount() == 2; });
            for (int row = 0; row < rows.rowCount(); ++row) {
                listed << rows.index(row, 0).data().toString();
                types << rows.index(row, 1).data().toString();
            }
            if (choose && rows.rowCount() > 0) {
                // Row 1 is "trip", because the list sorts "2024" before it.
                list->setCurrentIndex(rows.index(1, 0));
                processUntil([&] { return dialog->chooseButton()->isEnabled(); });
                dialog->chooseButton()->click();
            }
            // This closes the dialog whenever choosing did not, including on the cancel pass.
            if (dialog->isVisible()) dialog->cancelButton()->click();
        });
        // The call blocks until the dialog closes.
        const auto chosen = panel.chooseFolder(folder.path(), {});
        EXPECT_EQ(listed, (QStringList{QStringLiteral("2024"), QStringLiteral("trip")}));
        EXPECT_EQ(types, (QStringList{QStringLiteral("フォルダ"), QStringLiteral("フォルダ")}));
        return chosen;
    };
    EXPECT_FALSE(answer(false));
    EXPECT_EQ(answer(true), folder.path() / "trip");
}

// Qt's own dialogs speak Japanese like the rest of the program, whatever the system's language.
TEST(QtTranslations, QtsOwnButtonsAreJapanese) {
    QTranslator* translator = QtTranslations::install(application());
    ASSERT_TRUE(translator) << "Qt's Japanese translations are not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("アドレス:"));
    // The translator is installed on the shared application, so it is removed and deleted to keep
    // other tests free of it.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

} // namespace
} // namespace sorvin::test
