/*
 * Tests ExifTags, which reads typed values from a file or from a bare TIFF block, optionally
 * keeping only listed keys. Damaged input of any kind must yield an empty set rather than an
 * error. A last test covers ExifBlock::heifItemPayload, which finds the TIFF payload inside a HEIF
 * Exif item from the offset stored at its start.
 */
#include "platform/image/exif_block.hpp"
#include "platform/image/exif_tags.hpp"
#include "support/test_support.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace sorvin {
namespace {

TEST(ExifTagsTest, ReadsNumbersAndTextsOfAFile) {
    const ExifTags tags = ExifTags::fromFile(test::sample("jpeg/canon_6d_adobergb_gps_lens.jpg"));
    EXPECT_EQ(tags.text("Exif.Image.Model"), "Canon EOS 6D");
    // Asserted before the dereference below, so a missing tag fails cleanly instead of reading an
    // empty optional.
    ASSERT_TRUE(tags.number("Exif.Photo.ExposureTime"));
    EXPECT_DOUBLE_EQ(*tags.number("Exif.Photo.ExposureTime"), 1.0 / 640);
    // integer gives the F-number tag as a whole number.
    EXPECT_EQ(tags.integer("Exif.Photo.FNumber"), 10);
    EXPECT_EQ(tags.pixelWidth(), 497);
    EXPECT_EQ(tags.pixelHeight(), 331);
    // A text tag asked for as a number, and the other way round, is absent.
    EXPECT_EQ(tags.number("Exif.Image.Model"), std::nullopt);
    EXPECT_EQ(tags.text("Exif.Photo.FNumber"), std::nullopt);
    EXPECT_EQ(tags.text("Exif.Photo.NoSuchTag"), std::nullopt);
}

TEST(ExifTagsTest, KeepsOnlyTheKeysAskedFor) {
    constexpr std::string_view keys[] = {"Exif.Image.Make"};
    // Only keys named in the list survive, so Model, present in the file, comes back absent.
    const ExifTags tags = ExifTags::fromFile(test::sample("jpeg/canon_6d_adobergb_gps_lens.jpg"), keys);
    EXPECT_EQ(tags.text("Exif.Image.Make"), "Canon");
    EXPECT_EQ(tags.text("Exif.Image.Model"), std::nullopt);
}

TEST(ExifTagsTest, DamagedInputGivesNothing) {
    EXPECT_TRUE(ExifTags::fromFile(test::sample("corrupt/corrupt_header.jpg")).empty());
    EXPECT_TRUE(ExifTags::fromFile(test::sample("corrupt/no_such_file.jpg")).empty());
    // Sixty-four identical bytes carry no TIFF byte-order header.
    const std::vector<std::uint8_t> junk(64, 0xAB);
    EXPECT_TRUE(ExifTags::fromTiffBlock(junk).empty());
    // A TIFF header whose first directory lies far beyond the block.
    const std::vector<std::uint8_t> pointsOutside{'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0};
    EXPECT_TRUE(ExifTags::fromTiffBlock(pointsOutside).empty());
}

TEST(ExifBlockTest, HeifItemPayloadFollowsItsOffsetWithinTheItem) {
    // The first four bytes are a big-endian offset of 6, counted after those four bytes. It skips
    // "Exif" and two zeros, so the payload starts at index 10 and holds the last 4 bytes,
    // beginning with 'M'.
    std::vector<std::uint8_t> item{0, 0, 0, 6, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42};
    const auto payload = ExifBlock::heifItemPayload(item);
    ASSERT_EQ(payload.size(), 4u);
    EXPECT_EQ(payload[0], 'M');
    // An offset of 200 points past the 14-byte item.
    item[3] = 200;
    EXPECT_TRUE(ExifBlock::heifItemPayload(item).empty());
    // A leading 0xFF makes the offset enormous.
    item[0] = 0xFF;
    EXPECT_TRUE(ExifBlock::heifItemPayload(item).empty());
    // Five bytes leave the original offset of 6 pointing past the end.
    EXPECT_TRUE(ExifBlock::heifItemPayload(std::span<const std::uint8_t>(item.data(), 5)).empty());
}

} // namespace
} // namespace sorvin
