/*
 * Tests ImageEncoders::png and ImageEncoders::tiff on generated gradients, decoding each result
 * with libpng or libtiff. Opaque images must come back as 3-channel files with exact pixels.
 * Translucent images must gain a fourth channel: straight alpha in PNG, the premultiplied values
 * unchanged in TIFF.
 */
#include "platform/image/image_encoders.hpp"
#include "support/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

namespace sorvin {
namespace {

// A gradient with a translucent and a transparent corner when asked.
Image sampleImage(int width, int height, bool translucent) {
    // Pixels are 4 bytes, stored premultiplied when translucent.
    PixelBuffer buffer(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = buffer.row(y) + 4 * x;
            // Red runs from 0 at the left to 255 at the right: for width 37, x = 36 gives 36 × 255
            // / 36 = 255. The max(1, …) avoids dividing by zero for a one-pixel-wide image.
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            p[2] = 77;
            p[3] = 255;
        }
    }
    // Only the top-left pixel becomes half transparent and only the bottom-right fully clear;
    // every other pixel stays opaque.
    if (translucent) {
        std::uint8_t* half = buffer.row(0);
        half[0] = 100, half[1] = 50, half[2] = 0, half[3] = 128; // premultiplied
        std::uint8_t* clear = buffer.row(height - 1) + 4 * (width - 1);
        clear[0] = clear[1] = clear[2] = clear[3] = 0;
    }
    return Image(std::move(buffer));
}

struct DecodedPng {
    int width = 0;
    int height = 0;
    // The channel count of the stored file, taken before the read is converted to RGBA.
    int channels = 0;
    std::vector<std::uint8_t> rgba;
};

// Uses libpng's simplified API: the header read fills in size and format, then the format is
// overridden so every file decodes to 4 bytes per pixel. EXPECT is used instead of ASSERT because
// the function returns a value.
DecodedPng decodePng(const std::vector<std::uint8_t>& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    DecodedPng decoded{static_cast<int>(image.width),
                       static_cast<int>(image.height),
                       static_cast<int>(PNG_IMAGE_SAMPLE_CHANNELS(image.format)),
                       {}};
    image.format = PNG_FORMAT_RGBA;
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows; no colour map is wanted.
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr));
    return decoded;
}

TEST(ImageEncodersTest, PngKeepsOpaquePixelsExactlyAsRgb) {
    const Image image = sampleImage(37, 21, false);
    const DecodedPng decoded = decodePng(ImageEncoders::png(image));
    EXPECT_EQ(decoded.width, 37);
    EXPECT_EQ(decoded.height, 21);
    // An all-opaque image must be stored without alpha.
    EXPECT_EQ(decoded.channels, 3);
    ASSERT_EQ(decoded.rgba.size(), image.byteCount());
    // The decode adds alpha 255 back, so the bytes equal the source's 4-byte pixels one for one.
    EXPECT_TRUE(std::equal(decoded.rgba.begin(), decoded.rgba.end(), image.data()));
}

TEST(ImageEncodersTest, PngStoresTranslucentPixelsWithStraightAlpha) {
    const Image image = sampleImage(8, 4, true);
    const DecodedPng decoded = decodePng(ImageEncoders::png(image));
    EXPECT_EQ(decoded.channels, 4);
    EXPECT_EQ(decoded.rgba[0], 199); // 100 * 255 / 128, rounded
    // 50 × 255 / 128 ≈ 99.6, rounded to 100.
    EXPECT_EQ(decoded.rgba[1], 100);
    EXPECT_EQ(decoded.rgba[3], 128);
    // The fully transparent last pixel keeps alpha 0.
    EXPECT_EQ(decoded.rgba[decoded.rgba.size() - 1], 0);
}

TEST(ImageEncodersTest, TiffIsAnUncompressedFileOfTheSamePixels) {
    for (const bool translucent : {false, true}) {
        const Image image = sampleImage(300, 200, translucent);
        // libtiff is given a path, so the bytes go through a file in a temporary folder.
        const std::vector<std::uint8_t> bytes = ImageEncoders::tiff(image);
        test::TemporaryFolder folder;
        const auto path = folder / "copy.tiff";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        TIFF* tiff = TIFFOpen(path.c_str(), "r");
        ASSERT_TRUE(tiff);
        std::uint32_t width = 0, height = 0;
        std::uint16_t samples = 0, compression = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
        EXPECT_EQ(width, 300u);
        EXPECT_EQ(height, 200u);
        // Three samples per pixel when opaque, four when any pixel is translucent.
        EXPECT_EQ(samples, translucent ? 4 : 3);
        EXPECT_EQ(compression, COMPRESSION_NONE);
        std::vector<std::uint8_t> row(TIFFScanlineSize(tiff));
        // Row 199 is the last of 200, where green is 199 × 255 / 199 = 255.
        ASSERT_EQ(TIFFReadScanline(tiff, row.data(), 199, 0), 1);
        // The last row's first pixel: red 0, green 255, blue 77.
        EXPECT_EQ(row[0], 0);
        EXPECT_EQ(row[1], 255);
        EXPECT_EQ(row[2], 77);
        // Back to row 0 for the translucent corner.
        ASSERT_EQ(TIFFReadScanline(tiff, row.data(), 0, 0), 1);
        if (translucent) {
            // Associated alpha: the premultiplied values as they are.
            EXPECT_EQ(row[0], 100);
            EXPECT_EQ(row[3], 128);
        }
        // The handle is closed on every pass of the loop; a failed ASSERT above would return
        // before this.
        TIFFClose(tiff);
    }
}

} // namespace
} // namespace sorvin
