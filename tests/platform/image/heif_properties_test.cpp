/*
 * Builds synthetic HEIF files from a HeifLayout using the hostile-file helpers, writes each one to
 * a temporary folder, and reads it with ImagePropertiesReader::readHeif. One test checks that
 * clean-aperture and rotation boxes give the same size libheif reports. The other checks that
 * broken or outward-pointing item boxes are refused, or lose only the date, and that flipping any
 * metadata byte is survived.
 */
#include "platform/image/image_properties.hpp"
#include "support/hostile_files.hpp"
#include "support/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <string>

namespace sorvin {
namespace {

using test::hostile::be32;
using test::hostile::box;
using test::hostile::heif;
using test::hostile::HeifLayout;

// Starts from the default layout, lets the caller alter fields, and serialises the result.
template <typename Change>
std::string heifWith(Change change) {
    HeifLayout layout;
    change(layout);
    return heif(layout);
}

// The clap box holds width and height as numerator/denominator pairs, then two offsets of 0/1.
// Width 3001/2 = 1500.5 is expected below as 1501.
std::string clap(std::uint32_t wN, std::uint32_t wD, std::uint32_t hN, std::uint32_t hD) {
    return box("clap", be32(wN) + be32(wD) + be32(hN) + be32(hD) + be32(0) + be32(1) + be32(0) + be32(1));
}
// A one-byte rotation in quarter turns.
std::string irot(std::uint8_t quarterTurns) {
    return box("irot", std::string{char(quarterTurns)});
}

class HeifPropertiesTest : public ::testing::Test {
protected:
    test::TemporaryFolder folder;
    // Every call writes the same photo.heic, replacing the previous case's file.
    std::filesystem::path write(const std::string& bytes) {
        const auto path = folder / "photo.heic";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The size libheif gives the primary image: what the decoder will produce.
    std::pair<int, int> libheifSize(const std::filesystem::path& path) {
        heif_context* context = heif_context_alloc();
        heif_image_handle* handle = nullptr;
        // Stays -1 × -1 when libheif cannot open the file or find its primary image.
        std::pair<int, int> size{-1, -1};
        if (heif_context_read_from_file(context, path.c_str(), nullptr).code == heif_error_Ok &&
            heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
            size = {heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)};
            // The handle is released only if it was obtained; the context below is always freed.
            heif_image_handle_release(handle);
        }
        heif_context_free(context);
        return size;
    }
};

TEST_F(HeifPropertiesTest, SizeFollowsTheCleanApertureAndRotationAsLibheifDecodesIt) {
    struct Case {
        const char* name;
        std::string transforms;
        int count;
        std::pair<int, int> expected;
    };
    // The default layout is 4000 × 3000. Odd quarter turns swap the sides, and a rotation after
    // the clean aperture swaps the cropped 1501 × 2000.
    const Case cases[] = {
        {"plain", "", 0, {4000, 3000}},
        {"quarter turn", irot(1), 1, {3000, 4000}},
        {"half turn", irot(2), 1, {4000, 3000}},
        {"three quarters", irot(3), 1, {3000, 4000}},
        {"clean aperture", clap(3001, 2, 2000, 1), 1, {1501, 2000}},
        {"clean aperture, then rotation", clap(3001, 2, 2000, 1) + irot(1), 2, {2000, 1501}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comma operator sets both the transform bytes and their count in one expression.
        const auto path =
            write(heifWith([&](HeifLayout& l) { l.transforms = c.transforms, l.transformCount = c.count; }));
        const auto properties = ImagePropertiesReader::readHeif(path);
        ASSERT_TRUE(properties.has_value());
        EXPECT_EQ(std::make_pair(properties->pixelWidth, properties->pixelHeight), c.expected);
        // The reader's size must match libheif's, since that is what the decoder will produce.
        EXPECT_EQ(std::make_pair(properties->pixelWidth, properties->pixelHeight), libheifSize(path));
        // For HEIF the rotation is already applied to the size, so no orientation is reported.
        EXPECT_FALSE(properties->orientation.has_value());
        EXPECT_EQ(properties->dateTimeOriginal, "2021:03:04 05:06:07");
    }
}

TEST_F(HeifPropertiesTest, RefusesItemBoxesThatLieOrPointAway) {
    const std::string good = heif(HeifLayout{});
    // The unaltered layout must read, so each refusal below is caused by its single change.
    ASSERT_TRUE(ImagePropertiesReader::readHeif(write(good)).has_value());
    // An EXIF extent outside the file loses the date, not the photo.
    const auto shifted =
        ImagePropertiesReader::readHeif(write(heifWith([](HeifLayout& l) { l.exifOffsetShift = 1000000; })));
    ASSERT_TRUE(shifted.has_value());
    EXPECT_FALSE(shifted->dateTimeOriginal.has_value());

    // A zero width is refused.
    EXPECT_FALSE(
        ImagePropertiesReader::readHeif(write(heifWith([](HeifLayout& l) { l.width = 0; }))).has_value());
    // 1 << 16 = 65536 on each side is refused.
    EXPECT_FALSE(ImagePropertiesReader::readHeif(write(heifWith([](HeifLayout& l) {
                     l.width = l.height = 1u << 16;
                 }))).has_value());
    // A clean-aperture width denominator of 0 is refused.
    EXPECT_FALSE(ImagePropertiesReader::readHeif(write(heifWith([](HeifLayout& l) {
                     l.transforms = clap(1, 0, 1, 1), l.transformCount = 1;
                 }))).has_value());
    // Every single byte of the metadata damaged in turn: never a crash, never a hang.
    const std::size_t metaAt = good.rfind("meta") - 4;
    for (std::size_t i = metaAt; i < good.size(); ++i) {
        std::string damaged = good;
        // XOR with 0xFF changes every bit of that one byte; the result is discarded because only a
        // crash or hang would fail.
        damaged[i] = static_cast<char>(damaged[i] ^ 0xFF);
        (void)ImagePropertiesReader::readHeif(write(damaged));
    }
}

} // namespace
} // namespace sorvin
