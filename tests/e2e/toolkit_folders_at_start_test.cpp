// What the toolkit itself reads from the program's folders comes at the start, before the window
// shows: the icon theme, which a desktop may keep in the data folder ($XDG_DATA_HOME/icons). With
// the data and settings folders on a share that stops once the window shows, the first folder
// chooser, a path typed into it and its places make no call on the share from the main thread.

#include "program_session.hpp"
#include "support/scoped_environment.hpp"
#include "support/slow_share.hpp"
#include "ui/platform/folder_chooser_dialog.hpp"

#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <fstream>
#include <unistd.h>

namespace sorvin::test {
namespace {

class ToolkitFoldersAtTheStart : public ProgramSession {
protected:
    ToolkitFoldersAtTheStart() : share_(root / "server", root / "share") {
        if (!share_.skipReason().empty()) return;
        fs::create_directories(root / "home");
        fs::create_directories(root / "cache");
        environment_.set("HOME", (root / "home").string())
            .set("XDG_CONFIG_HOME", (share_.path() / "config").string())
            .set("XDG_DATA_HOME", (share_.path() / "data").string())
            .set("XDG_CACHE_HOME", (root / "cache").string());
        fs::create_directories(share_.path() / "config");
        // A theme of the user's own with a folder icon, as the desktop names it.
        const fs::path theme = share_.path() / "data" / "icons" / "sorvin-test";
        fs::create_directories(theme / "16x16" / "places");
        std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=Sorvin Test\nDirectories=16x16/places\n\n"
                                                "[16x16/places]\nSize=16\nType=Fixed\n";
        QImage folder(16, 16, QImage::Format_ARGB32);
        folder.fill(Qt::darkYellow);
        folder.save(QString::fromStdString((theme / "16x16" / "places" / "folder.png").string()));
        searchPaths_ = QIcon::themeSearchPaths();
        themeName_ = QIcon::themeName();
        QIcon::setThemeSearchPaths({QString::fromStdString((share_.path() / "data" / "icons").string())});
        QIcon::setThemeName(QStringLiteral("sorvin-test"));
    }
    ~ToolkitFoldersAtTheStart() override {
        share_.resume();
        program.reset();
        QIcon::setThemeName(themeName_);
        QIcon::setThemeSearchPaths(searchPaths_);
    }

    SlowShare share_;
    ScopedEnvironment environment_;
    QStringList searchPaths_;
    QString themeName_;
};

TEST_F(ToolkitFoldersAtTheStart, TheFirstChooserAsksTheDataFolderNothing) {
    if (!share_.skipReason().empty()) GTEST_SKIP() << share_.skipReason();
    program = std::make_unique<SorvinApplication>(application());
    window().show();
    window().activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &window(); }));

    share_.clearCallLog();
    share_.stop(std::chrono::seconds(20));
    bool shown = false;
    QTimer::singleShot(0, [&] {
        FolderChooserDialog* dialog = nullptr;
        if (!waitFor([&] { return (dialog = qobject_cast<FolderChooserDialog*>(QApplication::activeModalWidget())); }))
            return;
        shown = true;
        dialog->activateWindow();
        QApplication::processEvents();
        dialog->pathField()->setFocus();
        QTest::keyClicks(dialog->pathField(), QStringLiteral("/tm"));
        QApplication::processEvents();
        dialog->reject();
    });
    QTest::keyClick(&window(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(shown) << "no chooser came";
    EXPECT_FALSE(share_.resumedByWatchdog()) << "the main thread waited on the stopped share";
    share_.resume();
    std::vector<std::string> onTheMainThread;
    for (const SlowShare::Call& call : share_.calls())
        if (call.thread == ::getpid()) onTheMainThread.push_back(call.op + " " + call.path);
    EXPECT_TRUE(onTheMainThread.empty()) << onTheMainThread.front();
}

} // namespace
} // namespace sorvin::test
