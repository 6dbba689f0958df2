#include "platform/image/heif_encoder.hpp"

#include "platform/memory/large_allocation.hpp"

#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <memory>

namespace sorvin::HeifEncoder {

namespace {

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct EncoderDeleter {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct OptionsDeleter {
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
};

heif_error appendToString(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<std::string*>(userdata)->append(static_cast<const char*>(data), size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

bool ok(const heif_error& error) {
    return error.code == heif_error_Ok;
}

// Full-range BT.601 (the matrix of JFIF, and what a HEIF file without a colour description is
// read with), in 16-bit fixed point.
std::uint8_t luma(int r, int g, int b) {
    return static_cast<std::uint8_t>((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
}
// From the sums of four pixels' channels (a 2 x 2 block): the chroma of their average, rounded.
std::uint8_t chroma(int weighted4) {
    return static_cast<std::uint8_t>(std::clamp((weighted4 + (128 << 18) + (1 << 17)) >> 18, 0, 255));
}
std::uint8_t blueDifference(int r4, int g4, int b4) {
    return chroma(-11059 * r4 - 21709 * g4 + 32768 * b4);
}
std::uint8_t redDifference(int r4, int g4, int b4) {
    return chroma(32768 * r4 - 27439 * g4 - 5329 * b4);
}

// The planes the HEVC encoder takes (Y, then Cb and Cr at half size each way), written straight
// from the bitmap: libheif then has nothing to convert, and no interleaved RGB copy is ever made.
bool fillPlanes(heif_image* picture, const Image& image) {
    const int width = image.width(), height = image.height();
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    if (!ok(heif_image_add_plane(picture, heif_channel_Y, width, height, 8)) ||
        !ok(heif_image_add_plane(picture, heif_channel_Cb, chromaWidth, chromaHeight, 8)) ||
        !ok(heif_image_add_plane(picture, heif_channel_Cr, chromaWidth, chromaHeight, 8)))
        return false;
    int yStride = 0, cbStride = 0, crStride = 0;
    std::uint8_t* yPlane = heif_image_get_plane(picture, heif_channel_Y, &yStride);
    std::uint8_t* cbPlane = heif_image_get_plane(picture, heif_channel_Cb, &cbStride);
    std::uint8_t* crPlane = heif_image_get_plane(picture, heif_channel_Cr, &crStride);
    if (!yPlane || !cbPlane || !crPlane) return false;
    const auto at = [](std::uint8_t* plane, int stride, int y) {
        return plane + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y);
    };
    for (int cy = 0; cy < chromaHeight; ++cy) {
        // An odd last row or column stands in for its missing neighbour.
        const std::uint8_t* rows[2] = {image.row(2 * cy), image.row(std::min(2 * cy + 1, height - 1))};
        std::uint8_t* cb = at(cbPlane, cbStride, cy);
        std::uint8_t* cr = at(crPlane, crStride, cy);
        for (int i = 0; i < 2 && 2 * cy + i < height; ++i) {
            std::uint8_t* out = at(yPlane, yStride, 2 * cy + i);
            for (int x = 0; x < width; ++x)
                out[x] = luma(rows[i][4 * x], rows[i][4 * x + 1], rows[i][4 * x + 2]);
        }
        for (int cx = 0; cx < chromaWidth; ++cx) {
            const int left = 4 * (2 * cx), right = 4 * std::min(2 * cx + 1, width - 1);
            int r = 0, g = 0, b = 0;
            for (const std::uint8_t* row : rows) {
                r += row[left] + row[right];
                g += row[left + 1] + row[right + 1];
                b += row[left + 2] + row[right + 2];
            }
            cb[cx] = blueDifference(r, g, b);
            cr[cx] = redDifference(r, g, b);
        }
    }
    return true;
}

} // namespace

bool isAvailable() {
    static const bool available = heif_have_encoder_for_format(heif_compression_HEVC) != 0;
    return available;
}

std::optional<std::string> encode(SharedImage image, int quality, const std::string& exif,
                                  const std::string& icc, const std::string& xmp) {
    if (!isAvailable() || !image || image->width() < 1 || image->height() < 1) return std::nullopt;
    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context) return std::nullopt;

    heif_image* rawImage = nullptr;
    if (!ok(heif_image_create(image->width(), image->height(), heif_colorspace_YCbCr, heif_chroma_420,
                              &rawImage)))
        return std::nullopt;
    std::unique_ptr<heif_image, ImageDeleter> picture(rawImage);
    if (!fillPlanes(picture.get(), *image)) return std::nullopt;
    // Our hold on the bitmap ends here: when the caller handed over the last reference, it is freed
    // before the encoder makes its own buffers (several photos' worth), and so are the bitmaps kept
    // for reuse, which would otherwise add to that peak.
    image.reset();
    releaseKeptLargeBytes();
    if (!icc.empty() && !ok(heif_image_set_raw_color_profile(picture.get(), "prof", icc.data(), icc.size())))
        return std::nullopt;

    heif_encoder* rawEncoder = nullptr;
    if (!ok(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder)))
        return std::nullopt;
    std::unique_ptr<heif_encoder, EncoderDeleter> encoder(rawEncoder);
    heif_encoder_set_logging_level(encoder.get(), 0);
    // libheif's default x265 preset ("slow") takes many seconds per photo. At our quality the
    // fastest preset gives the same fidelity (about 49 dB on a 12-megapixel photo, against the
    // "medium" preset) in less than half the time, for a file some 8 % larger.
    heif_encoder_set_parameter_string(encoder.get(), "preset", "ultrafast");
    if (!ok(heif_encoder_set_lossy_quality(encoder.get(), std::clamp(quality, 0, 100)))) return std::nullopt;

    std::unique_ptr<heif_encoding_options, OptionsDeleter> options(heif_encoding_options_alloc());
    if (!options) return std::nullopt;
    options->save_alpha_channel = 0;

    heif_image_handle* rawHandle = nullptr;
    if (!ok(heif_context_encode_image(context.get(), picture.get(), encoder.get(), options.get(),
                                      &rawHandle)))
        return std::nullopt;
    std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
    picture.reset(); // coded: its planes are no longer needed
    if (!exif.empty() && exif.size() < (std::size_t{1} << 30) &&
        !ok(heif_context_add_exif_metadata(context.get(), handle.get(), exif.data(),
                                           static_cast<int>(exif.size()))))
        return std::nullopt;
    if (!xmp.empty() && xmp.size() < (std::size_t{1} << 30) &&
        !ok(heif_context_add_XMP_metadata(context.get(), handle.get(), xmp.data(),
                                          static_cast<int>(xmp.size()))))
        return std::nullopt;

    std::string bytes;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = appendToString;
    if (!ok(heif_context_write(context.get(), &writer, &bytes)) || bytes.empty()) return std::nullopt;
    return bytes;
}

} // namespace sorvin::HeifEncoder

#if defined(__SANITIZE_ADDRESS__)
// The one list of leaks a sanitizer build forgives, all of them libraries' own: x265 allocates a
// process-wide table on its first encoder and never frees it, and fontconfig keeps caches that Qt's
// font database never releases. Without this a sanitizer build stops every program that encodes a
// HEIF file or draws text. (It lives here because this file is linked wherever x265 is.)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\nleak:libfontconfig.so\n";
}
#endif
