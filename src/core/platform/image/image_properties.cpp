/*
 * Opens image files under the size cap and hands them to the container readers. read sniffs the
 * first bytes and dispatches on content, checking JPEG before HEIF, and falls back to the RAW
 * reader only when the name claims RAW. The path overloads only open the file and pass it on,
 * answering none when it cannot be opened.
 */
#include "platform/image/image_properties.hpp"

#include "platform/files/regular_file.hpp"
#include "platform/image/heif_file.hpp"
#include "platform/image/jpeg_decoder.hpp"

#include <array>

namespace sorvin::ImagePropertiesReader {

std::optional<ImageProperties> read(const std::filesystem::path& path, ImageContainer claimed) {
    const auto file = RegularFile::open(path, maxFileBytes);
    std::array<std::uint8_t, 16> head{};
    // A file shorter than 16 bytes gives only what it has; an empty one gives an empty span that
    // neither signature test accepts.
    const auto size = file ? static_cast<std::size_t>(std::min<std::uint64_t>(file->size(), head.size())) : 0;
    if (!file || !file->readAt(0, head.data(), size)) return std::nullopt;
    const std::span<const std::uint8_t> start(head.data(), size);
    if (JpegDecoder::looksLikeJpeg(start)) return readJpeg(*file);
    if (HeifFile::looksLikeHeif(start)) return readHeif(*file);
    if (claimed == ImageContainer::raw) return readRaw(*file);
    return std::nullopt;
}

std::optional<ImageProperties> readJpeg(const std::filesystem::path& path) {
    const auto file = RegularFile::open(path, maxFileBytes);
    return file ? readJpeg(*file) : std::nullopt;
}

std::optional<ImageProperties> readHeif(const std::filesystem::path& path) {
    const auto file = RegularFile::open(path, maxFileBytes);
    return file ? readHeif(*file) : std::nullopt;
}

std::optional<ImageProperties> readRaw(const std::filesystem::path& path) {
    const auto file = RegularFile::open(path, maxFileBytes);
    return file ? readRaw(*file) : std::nullopt;
}

} // namespace sorvin::ImagePropertiesReader
