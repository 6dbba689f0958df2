/*
 * Tests the export manifest store: how a photo's edit state becomes the text whose hex digest is
 * stored as an entry's params, how relative output paths and file identities (size plus
 * millisecond mtime) are checked, and how a manifest named after its destination is written, read
 * back, overlaid with a killed export's journal and filtered entry by entry. The ManifestFileTest
 * fixture writes raw JSON bytes to the manifest file through AtomicFile and loads them for one
 * fixed destination, so each case controls exactly what the loader sees. Foreign or damaged files
 * load as an empty manifest for the asked folder, while a bad entry drops only itself.
 */
#include "export/export_manifest_journal.hpp"
#include "export/export_manifest_store.hpp"
#include "platform/files/atomic_file.hpp"
#include "support/test_support.hpp"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace sorvin {
namespace {

namespace fs = std::filesystem;
using test::TemporaryFolder;

// The fields are joined by '|': source, rotation, crop as aspect,size,x,y, masks, values, burn-in
// as 0 or 1, then an optional limit written as "L" plus the value clamped to 256..16384. So 100
// becomes L256 and 20000 becomes L16384, and with no limit the field is left out rather than left
// empty.
TEST(ExportManifestStoreTest, HashInputOfAnUneditedPhotoAndWithBurnInAndLimit) {
    const ManualCrop identity;
    const PhotoParameters none;
    // A default crop and default parameters give "original,100,0,0" and two empty fields for masks
    // and values.
    EXPECT_EQ(
        ExportManifestStore::parameterHashInput(PhotoSource::jpeg, 0, identity, none, false, std::nullopt),
        "jpeg|0.0|original,100,0,0|||0");
    EXPECT_EQ(ExportManifestStore::parameterHashInput(PhotoSource::jpeg, 0, identity, none, true, 2048),
              "jpeg|0.0|original,100,0,0|||1|L2048");
    EXPECT_EQ(ExportManifestStore::parameterHashInput(PhotoSource::raw, 0, identity, none, false, 100),
              "raw|0.0|original,100,0,0|||0|L256");
    EXPECT_EQ(ExportManifestStore::parameterHashInput(PhotoSource::jpeg, 0, identity, none, false, 20000),
              "jpeg|0.0|original,100,0,0|||0|L16384");
}

// The values part is built here the way the hash input builds it, from storageEntries(false)
// joined as key=value with commas, so the test follows whatever order the entries are stored in;
// the check at the end makes sure the edit really is among them.
TEST(ExportManifestStoreTest, HashInputWritesCropMasksAndValuesInStoredOrder) {
    ManualCrop crop;
    crop.aspect = CropAspect::ratio(3, 2);
    crop.sizeP = 80;
    crop.xM = 1000;
    crop.yM = 250;
    PhotoParameters parameters({MaskKind::circular()});
    parameters.setValue(-30, PhotoParameter::exposure);
    const auto entries = parameters.storageEntries(false);
    std::string values;
    for (const auto& entry : entries)
        values += (values.empty() ? "" : ",") + entry.key + "=" + std::to_string(entry.value);
    EXPECT_EQ(ExportManifestStore::parameterHashInput(PhotoSource::jpeg, 12.5, crop, parameters, false,
                                                      std::nullopt),
              "jpeg|12.5|3:2,80,1000,250|circular|" + values + "|0");
    EXPECT_NE(values.find("exposure=-30"), std::string::npos);
}

// Each rotation rounds to the nearest half degree and is written with one decimal. 1.25 doubles to
// 2.5 and rounds away from zero to 3, giving "1.5"; 12.24 gives 24.48, then 24, then "12.0".
// -0.004 prints as "0.0" rather than "-0.0". 179.75, -180.25 and NaN all hash as 0.0, while -180
// itself is kept.
TEST(ExportManifestStoreTest, RotationIsHashedInHalfDegreesWithinTheStoredRange) {
    const std::pair<double, const char*> cases[] = {
        {0.004, "0.0"}, {0.26, "0.5"},   {179.75, "0.0"},  {-180, "-180.0"}, {std::nan(""), "0.0"},
        {-3, "-3.0"},   {-0.004, "0.0"}, {-180.25, "0.0"}, {12.24, "12.0"},  {1.25, "1.5"},
    };
    for (const auto& [rotation, text] : cases) {
        // Braced defaults stand for the identity crop, no edits and no limit, the same as the
        // named values in the first test.
        const auto input =
            ExportManifestStore::parameterHashInput(PhotoSource::jpeg, rotation, {}, {}, false, {});
        EXPECT_EQ(input, std::string("jpeg|") + text + "|original,100,0,0|||0") << rotation;
    }
}

// A 64-character result is a 256-bit digest in hex. 0.001 rounds to the same "0.0" as 0, so the
// inputs and hashes are equal, while the burn-in flag changes the input and so the hash.
TEST(ExportManifestStoreTest, ParameterHashIsTheHexDigestOfTheInput) {
    const auto hash = ExportManifestStore::parameterHash(PhotoSource::jpeg, 0, {}, {}, false, std::nullopt);
    EXPECT_EQ(hash.size(), 64u);
    EXPECT_EQ(hash,
              ExportManifestStore::parameterHash(PhotoSource::jpeg, 0.001, {}, {}, false, std::nullopt));
    EXPECT_NE(hash, ExportManifestStore::parameterHash(PhotoSource::jpeg, 0, {}, {}, true, std::nullopt));
}

// A path is valid only when it is non-empty and relative and every slash-separated piece is
// non-empty and neither "." nor "..". "..a" is an ordinary name. relativePath accepts a trailing
// slash on the base and needs a piece boundary, so "/out2" is not inside "/out". It refuses the
// base itself.
TEST(ExportManifestStoreTest, RelativePathsAreValidatedPieceByPiece) {
    for (const char* valid : {"a/b.jpg", "IMG_0001.jpg", "originals/IMG.CR3", "..a/b"})
        EXPECT_TRUE(ExportManifestStore::validRelativePath(valid)) << valid;
    for (const char* invalid : {"", "/abs.jpg", "a//b", "a/", "./a", "a/../b", "..", "."})
        EXPECT_FALSE(ExportManifestStore::validRelativePath(invalid)) << invalid;
    EXPECT_EQ(ExportManifestStore::relativePath("/out/JPEG/a.jpg", "/out/"), "JPEG/a.jpg");
    EXPECT_EQ(ExportManifestStore::relativePath("/out2/a.jpg", "/out"), std::nullopt);
    EXPECT_EQ(ExportManifestStore::relativePath("/out", "/out"), std::nullopt);
}

// The name is "export-", 16 characters taken from the destination, then ".json", inside the
// support folder. The destination is standardized first, so "./", "x/.." and a trailing slash all
// lead to the same file.
TEST(ExportManifestStoreTest, ManifestFileIsNamedByTheStandardizedDestination) {
    const auto url = ExportManifestStore::manifestURL("/Photos/out", "/support");
    EXPECT_EQ(url.parent_path(), "/support");
    const std::string name = url.filename().string();
    ASSERT_EQ(name.size(), std::string("export-").size() + 16 + 5);
    EXPECT_EQ(name.rfind("export-", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 5), ".json");
    EXPECT_EQ(ExportManifestStore::manifestURL("/Photos/./x/../out/", "/support"), url);
}

TEST(ExportManifestStoreTest, FileIdentityTruncatesToWholeMilliseconds) {
    TemporaryFolder folder;
    const auto file = folder / "a.jpg";
    std::ofstream(file) << "12345";
    // 999,600,000 ns is 999.6 ms. The expected mtime of ...999 shows truncation: rounding would
    // have given ...000 of the next second.
    const struct timespec times[2] = {{1'700'000'000, 999'600'000}, {1'700'000'000, 999'600'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(ExportManifestStore::fileIdentity(file), (FileIdentity{5, 1'700'000'000'999}));
    // Only regular files have an identity. A folder, a missing path and a symlink give none, even
    // when the symlink points at a regular file.
    EXPECT_FALSE(ExportManifestStore::fileIdentity(folder.path()));
    EXPECT_FALSE(ExportManifestStore::fileIdentity(folder / "missing"));
    fs::create_symlink(file, folder / "link");
    EXPECT_FALSE(ExportManifestStore::fileIdentity(folder / "link"));
}

// A record matches only when the file at its relative path under the destination has the recorded
// size and mtime. "../a.jpg" seen from sub would reach the same file but fails path validation, so
// it never matches.
TEST(ExportManifestStoreTest, RecordMatchesOnlyTheSameFileInsideTheDestination) {
    TemporaryFolder folder;
    std::ofstream(folder / "a.jpg") << "abc";
    const auto identity = *ExportManifestStore::fileIdentity(folder / "a.jpg");
    EXPECT_TRUE(ExportManifestStore::recordMatches({"a.jpg", identity.size, identity.mtime}, folder.path()));
    EXPECT_FALSE(
        ExportManifestStore::recordMatches({"a.jpg", identity.size + 1, identity.mtime}, folder.path()));
    EXPECT_FALSE(
        ExportManifestStore::recordMatches({"a.jpg", identity.size, identity.mtime + 1}, folder.path()));
    EXPECT_FALSE(
        ExportManifestStore::recordMatches({"../a.jpg", identity.size, identity.mtime}, folder / "sub"));
    EXPECT_FALSE(ExportManifestStore::recordMatches({"b.jpg", identity.size, identity.mtime}, folder.path()));
}

// The destination need not exist on disk, because the manifest and journal live in the temporary
// support folder under a name derived from the destination.
class ManifestFileTest : public ::testing::Test {
protected:
    fs::path destination() const { return "/Photos/out"; }
    fs::path manifestFile() const { return ExportManifestStore::manifestURL(destination(), support.path()); }
    void store(const std::string& text) { AtomicFile::write(manifestFile(), text); }
    ExportManifest load() const { return ExportManifestStore::load(destination(), support.path()); }

    static std::string entry(const std::string& fields) { return "{" + fields + "}"; }
    // The smallest entry the loader keeps: non-negative srcSize, srcMtime, 64 lowercase hex
    // characters of params, and an outputs object.
    static std::string goodFields() {
        return "\"srcSize\":10,\"srcMtime\":20,\"params\":\"" + std::string(64, 'a') + "\",\"outputs\":{}";
    }
    // The version and folder match what load expects for destination(), so any drop in these tests
    // comes from the entries themselves.
    std::string manifestWith(const std::string& entries) const {
        return "{\"version\":1,\"folder\":\"/Photos/out\",\"entries\":{" + entries + "}}";
    }

    TemporaryFolder support;
};

// The written bytes have no whitespace and keys sorted at every level. A negative srcMtime and a
// millisecond mtime past 32 bits survive the round trip.
TEST_F(ManifestFileTest, WriteThenLoadGivesTheSameManifestAndCompactSortedBytes) {
    ExportManifest manifest;
    manifest.folder = "/Photos/out";
    ExportManifestEntry item;
    item.srcSize = 123;
    item.srcMtime = -5;
    item.params = std::string(64, '0');
    item.outputs["jpeg"] = {"JPEG/IMG_0001.jpg", 10, 1'700'000'000'999};
    item.original = ExportManifestFileRecord{"originals/IMG_0001.CR3", 9, 8};
    manifest.entries["/Photos/IMG_0001.CR3#B"] = item;
    // The trailing slash still reaches the file that load() reads without one, because the name
    // comes from the standardized path.
    ExportManifestStore::write(manifest, "/Photos/out/", support.path());
    EXPECT_EQ(load(), manifest);
    EXPECT_EQ(AtomicFile::read(manifestFile()),
              "{\"entries\":{\"/Photos/IMG_0001.CR3#B\":{\"original\":{\"file\":\"originals/IMG_0001.CR3\","
              "\"mtime\":8,\"size\":9},\"outputs\":{\"jpeg\":{\"file\":\"JPEG/IMG_0001.jpg\",\"mtime\":"
              "1700000000999,\"size\":10}},\"params\":\"" +
                  std::string(64, '0') +
                  "\",\"srcMtime\":-5,\"srcSize\":123}},\"folder\":\"/Photos/out\",\"version\":1}");
}

// The copies of originals carry their sources' identities, the RAW companion's copy a record of its
// own; a manifest without them (an older version's) still loads, and a bad one drops its entry.
TEST_F(ManifestFileTest, CopiesOfOriginalsKeepTheirSourcesIdentity) {
    ExportManifest manifest;
    manifest.folder = "/Photos/out";
    ExportManifestEntry item;
    item.params = std::string(64, '0');
    // The FileIdentity of a copied original is written inside its record as srcSize and srcMtime,
    // beside the copy's own size and mtime.
    item.original = ExportManifestFileRecord{"originals/A.JPG", 9, 8000, FileIdentity{9, 8123}};
    item.companion = ExportManifestFileRecord{"originals/A.CR3", 7, 6000, FileIdentity{7, 6001}};
    manifest.entries["/Photos/A.JPG"] = item;
    ExportManifestStore::write(manifest, "/Photos/out", support.path());
    EXPECT_EQ(load(), manifest);
    EXPECT_NE(AtomicFile::read(manifestFile())
                  .find("{\"companion\":{\"file\":\"originals/A.CR3\",\"mtime\":6000,\"size\":7,\"srcMtime\":"
                        "6001,\"srcSize\":7},\"original\":{\"file\":\"originals/A.JPG\",\"mtime\":8000,\"size\":9,"
                        "\"srcMtime\":8123,\"srcSize\":9},\"outputs\":{}"),
              std::string::npos)
        << AtomicFile::read(manifestFile());
    // A record with neither srcSize nor srcMtime is the older form and is kept. One with only
    // srcSize, a negative size, a fractional mtime or a path that fails validation drops the whole
    // entry.
    const std::pair<std::string, bool> originals[] = {
        {"\"original\":{\"file\":\"originals/a.jpg\",\"size\":1,\"mtime\":2}", true},
        {"\"original\":{\"file\":\"originals/a.jpg\",\"size\":1,\"mtime\":2,\"srcSize\":1,\"srcMtime\":3}", true},
        {"\"original\":{\"file\":\"originals/a.jpg\",\"size\":1,\"mtime\":2,\"srcSize\":1}", false},
        {"\"original\":{\"file\":\"originals/a.jpg\",\"size\":1,\"mtime\":2,\"srcSize\":-1,\"srcMtime\":3}", false},
        {"\"companion\":{\"file\":\"originals/a.nef\",\"size\":1,\"mtime\":2,\"srcSize\":1,\"srcMtime\":2.5}", false},
        {"\"companion\":{\"file\":\"../a.nef\",\"size\":1,\"mtime\":2}", false},
    };
    for (const auto& [record, kept] : originals) {
        store(manifestWith("\"/a.jpg\":" + entry(goodFields() + "," + record)));
        EXPECT_EQ(load().entries.contains("/a.jpg"), kept) << record;
    }
}

// A destination whose path holds bytes that are no UTF-8 (a folder named by another system) is named
// in the manifest with those bytes escaped, so that the manifest is well-formed JSON and reads back;
// a path of well-formed UTF-8 is named as it is.
TEST_F(ManifestFileTest, APathThatIsNotUtf8IsNamedSoThatItReadsBack) {
    // Standardizing drops "." and the trailing slash, and valid UTF-8 passes through. Each byte
    // outside a well-formed sequence becomes '%' plus two uppercase hex digits.
    EXPECT_EQ(ExportManifestStore::pathText("/写真/out/./"), "/写真/out");
    EXPECT_EQ(ExportManifestStore::pathText("/out\x93\xfa/a"), "/out%93%FA/a");
    // Sequences that well-formed UTF-8 forbids, even when they start with a valid lead byte, are
    // escaped byte by byte rather than kept as partial characters.
    EXPECT_EQ(ExportManifestStore::pathText("/\xE5\x86/\xC0\xAF/\xED\xA0\x80/\xF4\x90\x80\x80"),
              "/%E5%86/%C0%AF/%ED%A0%80/%F4%90%80%80");
    const fs::path destination = "/media/usb/\x8E\xCA\x90\x5E";
    ExportManifest manifest;
    manifest.folder = ExportManifestStore::pathText(destination);
    ExportManifestEntry item;
    item.params = std::string(64, '0');
    manifest.entries[ExportManifestStore::pathText("/Photos/\xff.jpg")] = item;
    // The manifest file is found from the raw destination bytes, and its folder field compares
    // equal to the escaped text written here.
    ASSERT_TRUE(ExportManifestStore::write(manifest, destination, support.path()));
    EXPECT_EQ(ExportManifestStore::load(destination, support.path()), manifest);
}

// Each case loads empty but still reports the asked folder. Version must be the integer 1, folder
// must equal the standardized text exactly, entries must be an object and the top level an object,
// and truncated JSON is refused. The final valid manifest with the same entry loads it, so the
// entry was never at fault.
TEST_F(ManifestFileTest, ForeignOrDamagedManifestsLoadEmpty) {
    const std::string entries = "\"/a.jpg\":" + entry(goodFields());
    const std::string cases[] = {
        "{\"version\":1.0,\"folder\":\"/Photos/out\",\"entries\":{" + entries + "}}",
        "{\"version\":\"1\",\"folder\":\"/Photos/out\",\"entries\":{" + entries + "}}",
        "{\"version\":2,\"folder\":\"/Photos/out\",\"entries\":{" + entries + "}}",
        "{\"version\":1,\"folder\":\"/Photos/out/\",\"entries\":{" + entries + "}}",
        "{\"version\":1,\"folder\":\"/Photos/out\",\"entries\":[]}",
        "[1]",
        "{\"version\":1,",
    };
    for (const auto& text : cases) {
        store(text);
        const auto manifest = load();
        EXPECT_TRUE(manifest.entries.empty()) << text;
        EXPECT_EQ(manifest.folder, "/Photos/out");
    }
    store(manifestWith(entries));
    EXPECT_EQ(load().entries.size(), 1u);
}

// params must be exactly 64 lowercase hex characters and outputs must be present. srcSize must be
// a non-negative integer, not a bool or 1.0, while srcMtime may be negative. "original":null drops
// the entry. A bad path under the "png" key still leaves the entry kept.
TEST_F(ManifestFileTest, BadEntriesAreDroppedOneByOne) {
    const std::string hex(64, 'b');
    const auto with = [&](const std::string& replaced) { return entry(replaced); };
    const std::pair<std::string, bool> cases[] = {
        {with(goodFields()), true},
        {with("\"srcSize\":10,\"srcMtime\":20,\"params\":\"" + std::string(63, 'a') + "\",\"outputs\":{}"),
         false},
        {with("\"srcSize\":10,\"srcMtime\":20,\"params\":\"" + std::string(65, 'a') + "\",\"outputs\":{}"),
         false},
        {with("\"srcSize\":10,\"srcMtime\":20,\"params\":\"" + std::string(64, 'A') + "\",\"outputs\":{}"),
         false},
        {with("\"srcSize\":10,\"srcMtime\":20,\"params\":\"" + hex + "\""), false},
        {with("\"srcSize\":-1,\"srcMtime\":20,\"params\":\"" + hex + "\",\"outputs\":{}"), false},
        {with("\"srcSize\":true,\"srcMtime\":20,\"params\":\"" + hex + "\",\"outputs\":{}"), false},
        {with("\"srcSize\":1.0,\"srcMtime\":20,\"params\":\"" + hex + "\",\"outputs\":{}"), false},
        {with("\"srcSize\":1,\"srcMtime\":-5,\"params\":\"" + hex + "\",\"outputs\":{}"), true},
        {with(goodFields() + ",\"original\":null"), false},
        {with("\"srcSize\":1,\"srcMtime\":2,\"params\":\"" + hex +
              "\",\"outputs\":{\"png\":{\"file\":\"../x\",\"size\":1,\"mtime\":1}}"),
         true},
    };
    // Each bad jpeg output path drops only its own entry; the good entry beside it in the same
    // manifest stays.
    for (const char* badFile : {"../x.jpg", "/abs.jpg", "a//b.jpg", ""}) {
        store(manifestWith("\"/a.jpg\":" +
                           with("\"srcSize\":1,\"srcMtime\":2,\"params\":\"" + hex +
                                "\",\"outputs\":{\"jpeg\":{\"file\":\"" + badFile +
                                "\",\"size\":1,\"mtime\":1}}") +
                           ",\"/b.jpg\":" + with(goodFields())));
        const auto manifest = load();
        EXPECT_FALSE(manifest.entries.contains("/a.jpg")) << badFile;
        EXPECT_TRUE(manifest.entries.contains("/b.jpg")) << badFile;
    }
    for (const auto& [text, kept] : cases) {
        // The key "relative.jpg" is dropped even with good fields, so only absolute keys are kept,
        // in every case.
        store(manifestWith("\"/a.jpg\":" + text + ",\"relative.jpg\":" + with(goodFields())));
        const auto manifest = load();
        EXPECT_EQ(manifest.entries.contains("/a.jpg"), kept) << text;
        EXPECT_FALSE(manifest.entries.contains("relative.jpg"));
    }
}

// What a killed export left in its journal counts over the manifest, line by line, later lines
// winning; the line a kill cut short, and lines of another folder or with a bad entry, do not.
TEST_F(ManifestFileTest, TheJournalOfAKilledExportIsAppliedOverTheManifest) {
    // Both manifest entries start with params of 64 'a' characters, so a change to b would show in
    // its params.
    store(manifestWith("\"/a.jpg\":" + entry(goodFields()) + ",\"/b.jpg\":" + entry(goodFields())));
    ExportManifestEntry first;
    first.params = std::string(64, '1');
    first.outputs["jpeg"] = {"a.jpg", 5, 6};
    ExportManifestEntry second = first;
    second.original = ExportManifestFileRecord{"originals/a.jpg", 5, 6};
    ExportManifestEntry third = first;
    third.params = std::string(64, '3');
    {
        // The scope closes the journal before the raw lines below are appended to its file.
        ExportManifestJournal journal(destination(), support.path());
        journal.append("/a.jpg", first);
        journal.append("/a.jpg", second);
        journal.append("/c.jpg", first);
    }
    const fs::path journalFile = ExportManifestStore::journalURL(destination(), support.path());
    // One line names another folder, one carries a bad entry for /b.jpg, and the last is the first
    // 40 characters of a /c.jpg line with no newline, as a kill would leave it.
    std::ofstream(journalFile, std::ios::app)
        << ExportManifestStore::journalLine("/Photos/other", "/b.jpg", third)
        << "{\"entry\":" << entry(goodFields() + ",\"original\":null")
        << ",\"folder\":\"/Photos/out\",\"key\":\"/b.jpg\"}\n"
        << ExportManifestStore::journalLine("/Photos/out", "/c.jpg", third).substr(0, 40);
    // An export that finds the journal ending in a cut line writes its own lines after it, not onto it.
    ExportManifestJournal(destination(), support.path()).append("/d.jpg", first);
    // Expected outcome: /a.jpg takes the later of its two lines, /b.jpg keeps the manifest value
    // because both of its journal lines are refused, /c.jpg keeps first because third was cut, and
    // /d.jpg is new, giving 4 entries.
    const ExportManifest manifest = load();
    EXPECT_EQ(manifest.entries.size(), 4u);
    EXPECT_EQ(manifest.entries.at("/d.jpg"), first);
    EXPECT_EQ(manifest.entries.at("/a.jpg"), second);
    EXPECT_EQ(manifest.entries.at("/b.jpg").params, std::string(64, 'a'));
    EXPECT_EQ(manifest.entries.at("/c.jpg"), first);

    // Removing the journal deletes its file, so load falls back to the manifest's two entries.
    ExportManifestJournal(destination(), support.path()).remove();
    EXPECT_FALSE(fs::exists(journalFile));
    EXPECT_EQ(load().entries.size(), 2u);
}

// Nesting deeper than ours, or a journal line far longer than ours, is refused before it is
// parsed: an otherwise valid manifest or line that carries it counts for nothing, while the lines
// around a refused one still count.
TEST_F(ManifestFileTest, DeepNestingAndOverlongJournalLinesAreRefusedUnread) {
    // Builds depth opening brackets followed by the same number of closing ones.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    store(manifestWith("\"/a.jpg\":" + entry(goodFields() + ",\"extra\":" + nested(3))));
    EXPECT_EQ(load().entries.size(), 1u) << "a little nesting of unknown fields is ours";
    // 100 levels inside one entry refuse the whole manifest, not just that entry.
    store(manifestWith("\"/a.jpg\":" + entry(goodFields() + ",\"extra\":" + nested(100))));
    EXPECT_TRUE(load().entries.empty());
    store(std::string(1 << 20, '['));
    EXPECT_TRUE(load().entries.empty());

    // With the manifest gone, every entry below can come only from the journal.
    fs::remove(manifestFile());
    const auto line = [&](const std::string& key, const std::string& extra) {
        return "{\"entry\":" + entry(goodFields() + extra) + ",\"folder\":\"/Photos/out\",\"key\":\"" + key +
               "\"}\n";
    };
    // Refused lines: 100 levels of nesting, a 100,000-character extra field, and a 1 MiB line of
    // brackets. A line with a 1,000-character extra is kept, so the length limit lies between the
    // two. Since a and b both count, each refused line is skipped alone.
    std::ofstream(ExportManifestStore::journalURL(destination(), support.path()))
        << line("/a.jpg", "") << line("/deep.jpg", ",\"extra\":" + nested(100))
        << line("/long.jpg", ",\"extra\":\"" + std::string(100'000, 'x') + "\"") << std::string(1 << 20, '[')
        << "\n"
        << line("/b.jpg", ",\"extra\":\"" + std::string(1000, 'x') + "\"");
    const ExportManifest manifest = load();
    EXPECT_EQ(manifest.entries.size(), 2u);
    EXPECT_TRUE(manifest.entries.contains("/a.jpg"));
    EXPECT_TRUE(manifest.entries.contains("/b.jpg"));
}

// With the support folder at mode 0500 the write cannot place a file there. The mode is restored
// before loading so the temporary folder can be cleaned up. Root ignores mode bits, so the check
// runs only for other users.
TEST_F(ManifestFileTest, AFailedWriteKeepsTheOldManifest) {
    store(manifestWith("\"/a.jpg\":" + entry(goodFields())));
    ::chmod(support.path().c_str(), 0500);
    ExportManifestStore::write(ExportManifest{1, "/Photos/out", {}}, destination(), support.path());
    ::chmod(support.path().c_str(), 0700);
    if (::geteuid() != 0) {
        EXPECT_EQ(load().entries.size(), 1u);
    }
}

} // namespace
} // namespace sorvin
