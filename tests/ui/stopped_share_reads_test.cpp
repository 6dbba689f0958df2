// Photo reads held by a share that stopped answering, at the real window over the program's own
// thread pool and main queue: they hold the share's places alone, and a local folder opened next
// shows its photo and histogram at once.

#include "library/folder_scanner.hpp"
#include "library/photo_library.hpp"
#include "live_application.hpp"
#include "support/slow_share.hpp"
#include "ui/app/root_view.hpp"
#include "ui/browsing/histogram_graph_view.hpp"
#include "ui/browsing/select_view.hpp"
#include "ui/browsing/view_colors.hpp"
#include "ui/canvas/photo_canvas_view.hpp"
#include "ui/platform/sorvin_look.hpp"
#include "ui_test_fixture.hpp"

namespace sorvin::test {
namespace {

namespace fs = std::filesystem;

// How many points of the histogram differ from its empty ground: none but the frame while it has
// no data.
int histogramPoints(HistogramGraphView& graph) {
    const QImage drawn = graph.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb ground = toQColor(ViewPalette::graphBackground).rgb();
    int points = 0;
    for (int y = 2; y < drawn.height() - 2; ++y)
        for (int x = 2; x < drawn.width() - 2; ++x) points += drawn.pixel(x, y) != ground ? 1 : 0;
    return points;
}

TEST(StoppedShareReads, ALocalFolderOpenedAfterReadsHeldByAStoppedShareShowsItsPhotoAndHistogram) {
    application();
    TemporaryFolder root;
    LiveApplication live(root.path());
    // Made after the application, so that it goes first: what still waits on it then ends.
    SlowShare share{root / "server", root / "share"};
    if (!share.skipReason().empty()) GTEST_SKIP() << share.skipReason();
    const char* samples[] = {"jpeg/nikon_d70s_gps_lens.jpg", "jpeg/canon_6d_adobergb_gps_lens.jpg",
                             "jpeg/iceland_srgb_untagged_nikon_d800e.jpg"};
    for (int i = 0; i < 20; ++i)
        fs::copy_file(sample(samples[i % 3]), root / "server" / ("p" + std::to_string(10 + i) + ".jpg"));
    const fs::path local = root / "local";
    fs::create_directories(local);
    fs::copy_file(sample(samples[2]), local / "a.jpg");

    AppState& state = *live.state;
    MainWindow& window = *live.window;
    window.activateWindow();
    QApplication::processEvents();
    auto& canvas = static_cast<PhotoCanvasView&>(*window.rootView()->selectView()->photoCanvas());
    HistogramGraphView* graph = nullptr;
    for (QWidget* child : window.findChildren<QWidget*>())
        if (auto* histogram = dynamic_cast<HistogramGraphView*>(child)) graph = histogram;
    ASSERT_NE(graph, nullptr);
    const auto shown = [&] {
        return state.screen() == AppScreen::select && canvas.model().layout.hasImage() &&
               histogramPoints(*graph) > 0;
    };
    const auto type = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, key, modifiers);
    };
    const auto openThroughTheChooser = [&](const fs::path& folder) {
        live.chooser.answer = folder;
        type(Qt::Key_O, Qt::ControlModifier);
    };
    const int patience = testMilliseconds() / 4;

    openThroughTheChooser(share.path());
    ASSERT_TRUE(turnEventsUntil([&] { return shown() && state.imageLoader().displayDecodeCount() == 0; }, patience))
        << "the share's folder showed its first photo and read its neighbours";
    // Longer than the test waits below, so that only a program that waits for the share fails.
    share.stop(std::chrono::seconds(2 * patience / 1000));
    // Each step asks for photos nobody read yet, each read held by the share.
    for (int step = 0; step < 6; ++step) {
        type(Qt::Key_Down);
        turnEventsUntil([] { return false; }, 100);
    }
    EXPECT_EQ(state.library()->cursorIndex(), 6);
    EXPECT_GT(state.imageLoader().displayDecodeCount(), 0u) << "reads wait on the share";

    openThroughTheChooser(local);
    EXPECT_TRUE(turnEventsUntil([&] { return shown() && state.sourceFolder() == FolderScanner::standardized(local); },
                                patience))
        << "the local folder's photo and histogram were painted while the share was stopped";
    const QImage photo = canvas.grab().toImage();
    EXPECT_NE(QColor(photo.pixel(photo.width() / 2, photo.height() / 2)), SorvinColor::background());
    EXPECT_FALSE(share.resumedByWatchdog());
}

} // namespace
} // namespace sorvin::test
