/*
 * Reads EXIF through exiv2 and finds EXIF blocks inside JPEG and HEIF containers.
 * initializeLibrary runs its setup once, however often or concurrently it is called. parse and
 * readFile ask ExifTags for the two keys and reduce the result to ExifBasics. The two payload
 * helpers locate the TIFF block without exiv2, returning an empty span when none is found.
 */
#include "platform/image/exif_block.hpp"

#include "platform/image/exif_tags.hpp"

#include <cstdio>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <jpeglib.h>
#include <mutex>

namespace sorvin::ExifBlock {

namespace {

// The date is looked up by index 1, so the order of these keys matters.
constexpr std::string_view kBasicKeys[] = {"Exif.Image.Orientation", "Exif.Photo.DateTimeOriginal"};

ExifBasics basicsOf(const ExifTags& tags) {
    ExifBasics basics;
    if (const auto orientation = tags.orientation()) basics.orientation = *orientation;
    basics.dateTimeOriginal = tags.text(kBasicKeys[1]);
    return basics;
}

} // namespace

void initializeLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(nullptr);
        Exiv2::XmpParser::initialize();
        Exiv2::enableBMFF(true);
    });
}

ExifBasics parse(const std::uint8_t* bytes, std::size_t size) {
    // A null pointer yields empty basics without reaching exiv2.
    if (bytes == nullptr) return {};
    return basicsOf(ExifTags::fromTiffBlock({bytes, size}, kBasicKeys));
}

ExifBasics readFile(const std::filesystem::path& path) {
    return basicsOf(ExifTags::fromFile(path, kBasicKeys));
}

std::span<const std::uint8_t> jpegSegmentPayload(const jpeg_marker_struct* markers) {
    static constexpr std::uint8_t signature[6] = {'E', 'x', 'i', 'f', 0, 0};
    // The first APP1 segment that starts with the signature and has at least one byte after it
    // wins.
    for (auto m = markers; m != nullptr; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length > sizeof signature &&
            std::memcmp(m->data, signature, sizeof signature) == 0)
            return {m->data + sizeof signature, m->data_length - sizeof signature};
    }
    return {};
}

std::span<const std::uint8_t> heifItemPayload(std::span<const std::uint8_t> item) {
    if (item.size() < 8) return {};
    // Item bytes 00 00 00 06 give offset 10. The 64-bit sum cannot overflow for any 32-bit value.
    const std::uint64_t offset = 4 + ((std::uint64_t{item[0]} << 24) | (std::uint64_t{item[1]} << 16) |
                                      (std::uint64_t{item[2]} << 8) | item[3]);
    // An offset equal to the size would leave nothing, so it is refused too.
    if (offset >= item.size()) return {};
    return item.subspan(static_cast<std::size_t>(offset));
}

} // namespace sorvin::ExifBlock
