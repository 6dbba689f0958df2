// The folder's record on a share (a FUSE pass-through whose calls can be slowed, and whose link()
// can be refused) that can neither exchange two names nor rename without replacing, as FUSE 2 file
// systems and many shares cannot.

#include "persistence/selection_store.hpp"
#include "support/slow_share.hpp"
#include "support/test_support.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvin {
namespace {

namespace fs = std::filesystem;

class SelectionStoreShareTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(source / "2024");
        if (!share.skipReason().empty()) GTEST_SKIP() << share.skipReason();
    }

    // The photos in a folder of the share, as a share mounted whole shows them.
    fs::path photos() const { return share.path() / "2024"; }
    fs::path record() const { return source / "2024" / "sorvin.json"; }
    SelectionStore store() const { return SelectionStore(photos(), root / "support"); }

    static void saveHearts(SelectionStore& store, const std::set<std::string>& hearts) {
        SelectionSaveValues values;
        for (const auto& path : hearts)
            values.hearts.insert(path);
        EXPECT_FALSE(store.save(values, {})) << "written in the folder, not to the fallback";
    }
    void writeRecord(const std::string& heart) const {
        std::ofstream(record())
            << R"({"version": 2, "app": "Sorvin", "updatedAt": "x", "photos": {")" << heart
            << R"(": {"heart": true}}})";
    }
    std::vector<std::string> namesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(source / "2024"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The calls this thread made since the log was cleared.
    std::vector<test::SlowShare::Call> callsOfThisThread() const {
        std::vector<test::SlowShare::Call> calls = share.calls();
        std::erase_if(calls, [](const auto& call) { return call.thread != ::gettid(); });
        return calls;
    }

    test::TemporaryFolder root;
    fs::path source = root / "shared";
    test::SlowShare share{source, root / "share"};
};

// A file system that renames but answers a link with EROFS or EACCES (exFAT and FAT through their
// FUSE drivers): a save over the record, and a save where there is none, write the folder's
// record, which the next opening reads; nothing is left beside it.
TEST_F(SelectionStoreShareTest, ARecordWhereLinksAreRefusedStaysInTheFolder) {
    for (const int refusal : {EROFS, EACCES}) {
        SCOPED_TRACE(std::strerror(refusal));
        share.refuseLinks(refusal);
        writeRecord("start.jpg");
        auto s = store();
        EXPECT_EQ(s.load().hearts, std::set<std::string>{"start.jpg"});
        saveHearts(s, {"start.jpg", "mine.jpg"});
        saveHearts(s, {"mine.jpg"});
        EXPECT_EQ(namesInFolder(), std::vector<std::string>{"sorvin.json"});
        EXPECT_EQ(store().load().hearts, std::set<std::string>{"mine.jpg"});

        fs::remove(record());
        auto fresh = store();
        fresh.load();
        saveHearts(fresh, {"new.jpg"});
        EXPECT_EQ(namesInFolder(), std::vector<std::string>{"sorvin.json"});
        EXPECT_EQ(store().load().hearts, std::set<std::string>{"new.jpg"});
        fs::remove(record());
    }
}

// While a save replaces the record, between moving it aside and placing the new one, the folder
// has no record: on a share whose every call is slow, that lasts as long as the calls made
// between. They are no more than the calls of placing the new file alone take on this share (a
// link, or where links are refused, a look at the free name and a rename, each asked relative to
// the folder): nothing the share refused at an earlier save is asked again, nor the folders on the
// way to the record.
TEST_F(SelectionStoreShareTest, TheRecordIsAbsentOnlyForTheCallsThatPlaceTheNewOne) {
    const int folder = ::open(photos().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (const int refusal : {0, EROFS}) {
        SCOPED_TRACE(refusal == 0 ? "links made" : "links refused");
        share.refuseLinks(refusal);
        writeRecord("start.jpg");
        auto s = store();
        s.load();
        saveHearts(s, {"start.jpg", "first.jpg"});

        // The calls of placing a file alone.
        std::ofstream(photos() / "placed") << "x";
        share.clearCallLog();
        if (refusal == 0) {
            ASSERT_EQ(::linkat(folder, "placed", folder, "placed-too", 0), 0);
        } else {
            struct stat there {};
            ASSERT_NE(::fstatat(folder, "placed-too", &there, 0), 0);
            ASSERT_EQ(::renameat(folder, "placed", folder, "placed-too"), 0);
        }
        const std::size_t placing = callsOfThisThread().size();
        fs::remove(photos() / "placed");
        fs::remove(photos() / "placed-too");

        share.clearCallLog();
        saveHearts(s, {"start.jpg", "first.jpg", "second.jpg"});
        const auto calls = callsOfThisThread();
        const auto movedAside = std::find_if(calls.begin(), calls.end(), [](const auto& call) {
            return call.op == "rename" && call.path == "/2024/sorvin.json";
        });
        ASSERT_NE(movedAside, calls.end()) << "the record is moved aside";
        const auto placed = std::find_if(movedAside, calls.end(), [](const auto& call) {
            return (call.op == "rename" || call.op == "link") && call.path.starts_with("/2024/sorvin.json.tmp-");
        });
        ASSERT_NE(placed, calls.end()) << "the new record is placed";
        EXPECT_EQ(placed->op, refusal == 0 ? "link" : "rename");
        std::string window;
        for (auto call = std::next(movedAside); call != std::next(placed); ++call)
            window += " " + call->op + " " + call->path + ";";
        EXPECT_LE(static_cast<std::size_t>(std::distance(movedAside, placed)), placing)
            << "between moving aside and placing:" << window;
        EXPECT_EQ(store().load().hearts, (std::set<std::string>{"first.jpg", "second.jpg", "start.jpg"}));
        EXPECT_EQ(namesInFolder(), std::vector<std::string>{"sorvin.json"});
        fs::remove(record());
    }
    ::close(folder);
}

// The share dies with the folder open (every call answers ENOTCONN): whether a name is taken is
// then not known, which is no answer. Each save goes to the fallback at once, asking the share
// little, and leaves the folder's record as it was; the next opening, once the share answers again,
// reads what was saved meanwhile, and a save to the folder then takes the fallback's place.
TEST_F(SelectionStoreShareTest, SavesAfterTheShareDiedGoToTheFallbackAndAreReadOnceItIsBack) {
    auto s = store();
    s.load();
    saveHearts(s, {"a.jpg"});
    share.die();
    share.clearCallLog();
    EXPECT_THROW((void)FileManager::standard().entryExists(photos() / "sorvin.json"), std::system_error);
    SelectionSaveValues values;
    values.hearts.insert("a.jpg");
    values.hearts.insert("b.jpg");
    EXPECT_TRUE(s.save(values, {})) << "written to the fallback";
    values.hearts.insert("c.jpg");
    EXPECT_TRUE(s.save(values, {}));
    EXPECT_LT(share.calls().size(), 100u) << "the dead share was asked again and again";
    EXPECT_TRUE(fs::exists(s.fallbackURL()));

    share.revive();
    auto reopened = store();
    const SelectionLoadResult loaded = reopened.load();
    EXPECT_EQ(loaded.hearts, (std::set<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_TRUE(loaded.usesFallback);
    saveHearts(reopened, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    EXPECT_FALSE(fs::exists(s.fallbackURL())) << "the folder's record holds what the fallback held";
    EXPECT_EQ(store().load().hearts, (std::set<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
}

// The share dies right as a save's record takes the name (its rename or link made, the answer
// lost), or right before: that save, and the saves after it, go to the fallback. However the share
// comes back (answering again, or mounted anew under another device number) and whichever record
// the folder then holds, the next opening gives the values saved last, at the photo shown last.
TEST(SelectionStoreShareDeathTest, TheNextOpeningGivesTheValuesSavedLastWhateverTheFolderHolds) {
    const auto values = [](std::set<std::string> hearts, std::int64_t exposureOfA, const char* cursor) {
        SelectionSaveValues saved;
        for (const auto& path : hearts)
            saved.hearts.insert(path);
        saved.parameters["a.jpg"].setValue(exposureOfA, PhotoParameter::exposure);
        saved.cursor = cursor;
        return saved;
    };
    for (const bool landed : {true, false}) {
        for (const bool mountedAnew : {false, true}) {
            SCOPED_TRACE(std::string(landed ? "the record landed" : "the record did not land") +
                         (mountedAnew ? ", the share mounted anew" : ", the share answering again"));
            test::TemporaryFolder root;
            const fs::path source = root / "shared", mountPoint = root / "share";
            fs::create_directories(source / "2024");
            std::optional<test::SlowShare> share(std::in_place, source, mountPoint);
            if (!share->skipReason().empty()) GTEST_SKIP() << share->skipReason();
            const fs::path photos = mountPoint / "2024";
            const auto store = [&] { return SelectionStore(photos, root / "support"); };

            auto s = store();
            s.load();
            EXPECT_FALSE(s.save(values({"a.jpg"}, 5, "a.jpg"), {})) << "written in the folder";
            if (landed)
                share->dieAfterPlacing("sorvin.json");
            else
                share->die();
            EXPECT_TRUE(s.save(values({"a.jpg", "b.jpg"}, 5, "b.jpg"), {})) << "written to the fallback";
            EXPECT_TRUE(s.save(values({"a.jpg"}, 7, "c.jpg"), {}));
            const auto folderHolds = [&] {
                std::ifstream in(source / "2024" / "sorvin.json");
                return std::string(std::istreambuf_iterator<char>(in), {});
            };
            EXPECT_EQ(folderHolds().find("b.jpg") != std::string::npos, landed) << folderHolds();

            std::optional<test::SlowShare> anew;
            if (mountedAnew) {
                ASSERT_TRUE(share->unmountLazily());
                anew.emplace(source, mountPoint);
                ASSERT_EQ(anew->skipReason(), "");
            } else {
                share->revive();
            }
            const SelectionLoadResult loaded = store().load();
            EXPECT_EQ(loaded.hearts, std::set<std::string>{"a.jpg"});
            EXPECT_EQ(loaded.params.at("a.jpg").value(PhotoParameter::exposure, ParameterEditTarget{}), 7);
            EXPECT_EQ(loaded.cursor, "c.jpg");
        }
    }
}

// The share dies at any moment of a run of saves (after any number of its calls): the saves after
// its death go to the fallback, and the next opening, with the share back, gives the values saved
// last, whatever each save had done on the share when it died.
TEST(SelectionStoreShareDeathTest, ADeathAtAnyCallOfARunOfSavesLosesNoSavedValue) {
    test::TemporaryFolder root;
    const fs::path source = root / "shared";
    fs::create_directories(source);
    test::SlowShare share(source, root / "share");
    if (!share.skipReason().empty()) GTEST_SKIP() << share.skipReason();
    // Each step hearts other photos, some again after a step without, and moves the cursor.
    const auto values = [](int step) {
        SelectionSaveValues saved;
        for (int photo = 0; photo < 6; ++photo)
            if ((step * 5 + photo * 3) % 4 < 2) saved.hearts.insert(fmt::format("p{}.jpg", photo));
        saved.parameters["p0.jpg"].setValue(step, PhotoParameter::exposure);
        saved.cursor = fmt::format("p{}.jpg", step % 6);
        return saved;
    };
    constexpr int kSteps = 5;
    for (long calls = 1; calls <= 90; calls += 3) {
        SCOPED_TRACE(fmt::format("the share died after {} calls", calls));
        const std::string name = fmt::format("run-{}", calls);
        fs::create_directories(source / name);
        const auto store = [&] { return SelectionStore(share.path() / name, root / "support"); };
        auto s = store();
        s.load();
        ASSERT_FALSE(s.save(values(0), {}));
        share.dieAfterCalls(calls);
        for (int step = 1; step < kSteps; ++step) {
            try {
                s.save(values(step), {});
            } catch (const std::exception&) {
                // Not saved: the values go again with the next save.
            }
        }
        bool saved = false;
        for (int attempt = 0; attempt < 3 && !saved; ++attempt) {
            try {
                s.save(values(kSteps), {});
                saved = true;
            } catch (const std::exception&) {
            }
        }
        ASSERT_TRUE(saved);
        share.revive();
        const SelectionLoadResult loaded = store().load();
        const SelectionSaveValues expected = values(kSteps);
        EXPECT_EQ(loaded.hearts, std::set<std::string>(expected.hearts.begin(), expected.hearts.end()));
        EXPECT_EQ(loaded.cursor, expected.cursor);
        EXPECT_EQ(loaded.params.at("p0.jpg").value(PhotoParameter::exposure, ParameterEditTarget{}), kSteps);
    }
}

} // namespace
} // namespace sorvin
