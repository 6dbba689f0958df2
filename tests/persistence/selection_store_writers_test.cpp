// Copies of the program that share no lock (two computers on one share, a second path to the
// folder), each a process of its own, saving the one record as fast as they can: on a file system
// that exchanges two names in one step, on one that refuses to but renames without replacing (most
// FUSE file systems), and on one that can do nothing but plain renames.

#include "persistence/selection_record_decoder.hpp"
#include "persistence/selection_record_photos.hpp"
#include "persistence/selection_store.hpp"
#include "platform/files/atomic_file.hpp"
#include "support/child_program.hpp"
#include "support/fuse_mount.hpp"
#include "support/test_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace sorvin {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderSetting = "SORVIN_TEST_FOLDER";
constexpr const char* kSupportSetting = "SORVIN_TEST_SUPPORT";
constexpr const char* kNameSetting = "SORVIN_TEST_WRITER";
constexpr const char* kResultSetting = "SORVIN_TEST_RESULT";
constexpr const char* kRefuseExchangeSetting = "SORVIN_TEST_REFUSE_EXCHANGE";
constexpr int kSaves = 300;
constexpr int kPhotosEach = 40;
constexpr std::chrono::seconds kChildTime{120};

std::string photo(const std::string& writer, int number) {
    return fmt::format("{}-{:02}.jpg", writer, number);
}

// In a child process: opens the folder, waits for the word to start, then hearts and un-hearts its
// own photos one at a time, saving after each. A save that returned with nothing set beside the
// record is confirmed. Once done it saves until one is confirmed, and writes down its hearts and
// how many saves were not confirmed.
class FreeWriterChild : public ::testing::Environment {
public:
    void SetUp() override {
        if (test::childRole() != "free-writer") return;
        const std::string name = test::childSetting(kNameSetting);
        const std::string refused = test::childSetting(kRefuseExchangeSetting);
        AtomicFile::setExchangeRefusalForTesting(refused != "0", refused == "2");
        SelectionStore store(test::childSetting(kFolderSetting), fs::path(test::childSetting(kSupportSetting)));
        store.load();
        test::reportToParent();
        if (!test::awaitParent(kChildTime)) ::_exit(3);
        std::mt19937 random(std::hash<std::string>{}(name));
        SelectionSaveValues values;
        int unconfirmed = 0;
        // As the window does, the photos the save found changed elsewhere take those values.
        const auto save = [&] {
            try {
                store.save(values, std::chrono::system_clock::now());
            } catch (const std::exception&) {
                return false;
            }
            if (const auto& combination = store.combination())
                for (const auto& path : combination->paths) {
                    if (values.hearts.contains(path) != SelectionRecordPhotos::of(combination->handed, path).heart)
                        continue;
                    if (SelectionRecordPhotos::of(combination->written, path).heart)
                        values.hearts.insert(path);
                    else
                        values.hearts.erase(path);
                }
            return !store.keptBesideURL();
        };
        for (int step = 0; step < kSaves; ++step) {
            const std::string path = photo(name, static_cast<int>(random() % kPhotosEach));
            if (!values.hearts.erase(path)) values.hearts.insert(path);
            unconfirmed += !save();
        }
        bool confirmed = false;
        for (int attempt = 0; attempt < 20 && !confirmed; ++attempt)
            confirmed = save();
        std::ofstream result(test::childSetting(kResultSetting));
        result << (confirmed ? "confirmed" : "unconfirmed") << ' ' << unconfirmed << '\n';
        for (const auto& path : values.hearts)
            if (path.starts_with(name + "-")) result << path << '\n';
        result.close();
        ::_exit(result ? 0 : 4);
    }
};

[[maybe_unused]] const auto* const childEnvironment =
    ::testing::AddGlobalTestEnvironment(new FreeWriterChild);

constexpr const char* kRoundsSetting = "SORVIN_TEST_ROUNDS";
constexpr const char* kRenameMillisecondsSetting = "SORVIN_TEST_RENAME_MS";
constexpr int kPhotosPerRound = 10;

// The photo a writer changes in a round, and whether it has its heart after the round.
std::string roundPhoto(const std::string& writer, int round) {
    return photo(writer, round % kPhotosPerRound);
}
bool heartedAfter(int round) {
    return (round / kPhotosPerRound) % 2 == 0;
}

// In a child process: opens the folder, then at each word of the parent hearts or un-hearts one of
// its photos and saves until the save is confirmed, and tells the parent. Its renames may be made
// to take long.
class RoundWriterChild : public ::testing::Environment {
public:
    void SetUp() override {
        if (test::childRole() != "round-writer") return;
        const std::string name = test::childSetting(kNameSetting);
        const int rounds = std::stoi(test::childSetting(kRoundsSetting));
        const int renameMilliseconds = std::stoi("0" + test::childSetting(kRenameMillisecondsSetting));
        if (renameMilliseconds > 0)
            AtomicFile::setReplaceStepHookForTesting([renameMilliseconds](AtomicFile::ReplaceStep step) {
                if (step == AtomicFile::ReplaceStep::naming)
                    std::this_thread::sleep_for(std::chrono::milliseconds(renameMilliseconds));
            });
        SelectionStore store(test::childSetting(kFolderSetting), fs::path(test::childSetting(kSupportSetting)));
        store.load();
        test::reportToParent();
        SelectionSaveValues values;
        for (int round = 0; round < rounds; ++round) {
            if (!test::awaitParent(kChildTime)) ::_exit(3);
            const std::string path = roundPhoto(name, round);
            if (heartedAfter(round))
                values.hearts.insert(path);
            else
                values.hearts.erase(path);
            bool confirmed = false;
            for (int attempt = 0; attempt < 20 && !confirmed; ++attempt) {
                try {
                    store.save(values, std::chrono::system_clock::now());
                    confirmed = !store.keptBesideURL();
                } catch (const std::exception&) {
                }
                // As the window does, the photos the save found changed elsewhere take those values.
                if (const auto& combination = store.combination())
                    for (const auto& changed : combination->paths) {
                        if (SelectionRecordPhotos::of(combination->written, changed).heart)
                            values.hearts.insert(changed);
                        else
                            values.hearts.erase(changed);
                    }
            }
            if (!confirmed) ::_exit(4);
            test::reportToParent();
        }
        ::_exit(0);
    }
};

[[maybe_unused]] const auto* const roundWriterEnvironment =
    ::testing::AddGlobalTestEnvironment(new RoundWriterChild);

struct WriterResult {
    bool endedConfirmed = false;
    int unconfirmed = 0;
    std::set<std::string> hearts;
};

WriterResult readResult(const fs::path& file) {
    WriterResult result;
    std::ifstream in(file);
    std::string word;
    in >> word >> result.unconfirmed;
    result.endedConfirmed = word == "confirmed";
    for (std::string line; in >> line;)
        result.hearts.insert(line);
    return result;
}

std::set<std::string> startingWith(const std::set<std::string>& paths, const std::string& prefix) {
    std::set<std::string> found;
    for (const auto& path : paths)
        if (path.starts_with(prefix)) found.insert(path);
    return found;
}

// What the file system refuses: nothing (0), exchanging two names (1), also renaming without
// replacing and linking (2).
class SelectionStoreWritersTest : public testing::TestWithParam<int> {};

// Every change a save confirmed is in the record at the end: each writer's photos hold the hearts
// it last saved, whoever wrote last, and nothing is left beside the record.
TEST_P(SelectionStoreWritersTest, FreeRunningWritersLoseNoConfirmedChange) {
    const int refused = GetParam();
    test::TemporaryFolder root;
    const fs::path folder = root / "photos";
    fs::create_directories(folder);
    const std::vector<std::string> names{"a", "b", "c"};
    std::vector<std::unique_ptr<test::ChildProgram>> writers;
    for (const auto& name : names) {
        writers.push_back(std::make_unique<test::ChildProgram>(
            "free-writer",
            std::vector<std::string>{std::string(kFolderSetting) + "=" + folder.string(),
                                     std::string(kSupportSetting) + "=" + (root / ("support-" + name)).string(),
                                     std::string(kNameSetting) + "=" + name,
                                     std::string(kResultSetting) + "=" + (root / ("result-" + name)).string(),
                                     std::string(kRefuseExchangeSetting) + "=" + std::to_string(refused)}));
        ASSERT_TRUE(writers.back()->awaitReport(kChildTime)) << name << " did not open the folder";
    }
    for (auto& writer : writers)
        writer->tell();
    for (std::size_t i = 0; i < writers.size(); ++i) {
        ASSERT_TRUE(writers[i]->awaitExit(kChildTime)) << names[i] << " did not end in time";
        ASSERT_TRUE(WIFEXITED(writers[i]->exitStatus()) && WEXITSTATUS(writers[i]->exitStatus()) == 0);
    }

    const auto beside = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename() != "sorvin.json") names.push_back(entry.path().filename().string());
        return fmt::format("{}", fmt::join(names, ", "));
    };
    // A save that could not be confirmed set its values beside the record, where the next opening
    // takes them in; a confirmed one leaves nothing there.
    std::vector<WriterResult> results;
    int unconfirmed = 0;
    for (const auto& name : names) {
        results.push_back(readResult(root / ("result-" + name)));
        unconfirmed += results.back().unconfirmed;
    }
    if (unconfirmed == 0) {
        EXPECT_EQ(beside(), "");
    }
    const SelectionLoadResult record = SelectionStore(folder, root / "support-check").load();
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(fmt::format("writer {}: {} of {} saves not confirmed", names[i], results[i].unconfirmed, kSaves));
        EXPECT_TRUE(results[i].endedConfirmed);
        EXPECT_EQ(startingWith(record.hearts, names[i] + "-"), results[i].hearts);
    }
    EXPECT_EQ(beside(), "");
}

INSTANTIATE_TEST_SUITE_P(ExchangingNames, SelectionStoreWritersTest, testing::Values(0));
INSTANTIATE_TEST_SUITE_P(RefusingToExchangeNames, SelectionStoreWritersTest, testing::Values(1));
INSTANTIATE_TEST_SUITE_P(RenamingOnlyPlainly, SelectionStoreWritersTest, testing::Values(2));


// Run by hand (it takes minutes; skipped unless SORVIN_TEST_ROUNDS is set): two copies of the program on one folder, one on the folder's own
// disk, the other through a FUSE view of it (bindfs, which cannot exchange two names), so that they
// share no lock. At each round both change one photo of their own at once and save until the save
// is confirmed; then every change confirmed must be in the record. SORVIN_TEST_ROUNDS sets the
// rounds, SORVIN_TEST_RENAME_MS makes each rename of the copy through the view take that long.
// Prints how many rounds lost a confirmed change.
//   SORVIN_TEST_ROUNDS=2000 build/asan/tests/sorvin_tests_persistence
//       --gtest_filter='*TwoPathsThroughAFuseView*'
TEST(SelectionStoreWritersStress, TwoPathsThroughAFuseViewLoseNoConfirmedChange) {
    const char* roundsSetting = std::getenv(kRoundsSetting);
    if (!roundsSetting) GTEST_SKIP() << "run by hand, with SORVIN_TEST_ROUNDS set";
    const int rounds = std::stoi(roundsSetting);
    const char* renameSetting = std::getenv(kRenameMillisecondsSetting);
    test::TemporaryFolder root;
    const fs::path folder = root / "photos";
    fs::create_directories(folder);
    test::FuseMirror view(folder, root / "view");
    if (!view.skipReason().empty()) GTEST_SKIP() << view.skipReason();
    const std::vector<std::pair<std::string, fs::path>> copies{{"disk", folder}, {"view", view.path()}};
    std::vector<std::unique_ptr<test::ChildProgram>> writers;
    for (const auto& [name, path] : copies) {
        writers.push_back(std::make_unique<test::ChildProgram>(
            "round-writer",
            std::vector<std::string>{std::string(kFolderSetting) + "=" + path.string(),
                                     std::string(kSupportSetting) + "=" + (root / ("support-" + name)).string(),
                                     std::string(kNameSetting) + "=" + name,
                                     std::string(kRoundsSetting) + "=" + std::to_string(rounds),
                                     std::string(kRenameMillisecondsSetting) + "=" +
                                         (name == "view" && renameSetting ? renameSetting : "0")}));
        ASSERT_TRUE(writers.back()->awaitReport(kChildTime)) << name << " did not open the folder";
    }
    int lostRounds = 0;
    for (int round = 0; round < rounds; ++round) {
        for (auto& writer : writers)
            writer->tell();
        for (std::size_t i = 0; i < writers.size(); ++i)
            ASSERT_TRUE(writers[i]->awaitReport(kChildTime)) << copies[i].first << " ended in round " << round;
        const SelectionRecord record =
            SelectionRecordDecoder::decode(SelectionJSONValue::Json::parse(AtomicFile::read(folder / "sorvin.json")));
        const std::set<std::string> hearts(record.hearts.begin(), record.hearts.end());
        bool lost = false;
        for (const auto& [name, path] : copies)
            for (int earlier = std::max(0, round - kPhotosPerRound + 1); earlier <= round; ++earlier)
                lost |= hearts.contains(roundPhoto(name, earlier)) != heartedAfter(earlier);
        lostRounds += lost;
    }
    std::printf("%d of %d rounds lost a confirmed change\n", lostRounds, rounds);
    EXPECT_EQ(lostRounds, 0);
}

} // namespace
} // namespace sorvin
