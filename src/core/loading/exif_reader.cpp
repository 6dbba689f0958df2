/*
 * Reads a photo's EXIF metadata for one source into an ExifMetadata value. readContent opens the
 * asset's file and checks its first 16 bytes. For a HEIF file it takes the tags from the EXIF TIFF
 * block and the size from the image. For any other file it has ExifTags read the file, and keeps
 * that size only for a JPEG. ExifReader::read copies single tags into the result and uses the
 * asset's own pixel size and orientation wherever the file gave none. The file size comes from the
 * filesystem and stays unset when that query fails.
 */
#include "loading/exif_reader.hpp"

#include "platform/files/regular_file.hpp"
#include "platform/image/exif_tags.hpp"
#include "platform/image/heif_file.hpp"
#include "platform/image/jpeg_decoder.hpp"
#include "platform/text/white_space_text.hpp"

#include <array>
#include <system_error>

namespace sorvin {

namespace {

// A missing tag and one of only white space both give none, so a serial such as "   " is never
// reported as an empty string.
std::optional<std::string> serialNumber(const ExifTags& tags, std::string_view key) {
    auto text = tags.text(key);
    if (!text) return std::nullopt;
    std::string trimmed = WhiteSpaceText::trimmed(*text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

// A zero or negative size from the tags counts as missing, so read() falls back to the asset's
// size.
std::optional<int> positive(int value) {
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

// Empty optionals tell read() to use the asset's values; the tags stay default-built when nothing
// could be read.
struct FileContent {
    ExifTags tags;
    std::optional<int> pixelWidth;
    std::optional<int> pixelHeight;
    std::optional<int> orientation;
};

FileContent readContent(const PhotoAsset& asset) {
    FileContent content;
    // When the file cannot be opened within four times the HEIF limit, the empty content is
    // returned and every value falls back to the asset.
    const auto file = RegularFile::open(asset.url, LoadedHeif::kMaxFileBytes * 4);
    if (!file) return content;
    std::array<std::uint8_t, 16> head{};
    // A file shorter than 16 bytes gives only what it has: a 10-byte file yields a 10-byte span
    // for the format checks.
    const std::size_t headSize = static_cast<std::size_t>(std::min<std::uint64_t>(file->size(), head.size()));
    if (!file->readAt(0, head.data(), headSize)) return content;
    const std::span<const std::uint8_t> start(head.data(), headSize);

    // HEIF files are read whole for their EXIF item.
    if (HeifFile::looksLikeHeif(start)) {
        const auto loaded = LoadedHeif::read(*file);
        if (!loaded) return content;
        const auto& heif = loaded->file;
        if (const auto block = heif->exifTiffBlock()) content.tags = ExifTags::fromTiffBlock(*block);
        content.pixelWidth = heif->width();
        content.pixelHeight = heif->height();
        // Orientation 1, so neither the tag nor the asset's orientation turns this picture again.
        content.orientation = 1;
        return content;
    }

    // The tags are read through the already opened file's descriptor path rather than the asset
    // URL.
    content.tags = ExifTags::fromFile(file->descriptorPath());
    content.orientation = content.tags.orientation();
    // exiv2 knows the picture size from a JPEG's frame header; for RAW files the size it finds
    // belongs to some embedded preview, so the scan's developed size stands.
    if (JpegDecoder::looksLikeJpeg(start)) {
        content.pixelWidth = positive(content.tags.pixelWidth());
        content.pixelHeight = positive(content.tags.pixelHeight());
    }
    return content;
}

} // namespace

// The source is resolved first so the same asset serves the tags, the file name and the fallbacks.
ExifMetadata ExifReader::read(const Photo& photo, std::optional<PhotoSource> source) {
    const PhotoSource resolved = photo.resolvedSource(source);
    const PhotoAsset asset = photo.asset(resolved);
    const FileContent content = readContent(asset);
    const ExifTags& tags = content.tags;

    ExifMetadata m;
    m.exposureTime = tags.number("Exif.Photo.ExposureTime");
    m.fNumber = tags.number("Exif.Photo.FNumber");
    m.iso = tags.integer("Exif.Photo.ISOSpeedRatings");
    m.exposureBias = tags.number("Exif.Photo.ExposureBiasValue");
    m.exposureProgram = tags.integer("Exif.Photo.ExposureProgram");
    m.focalLength = tags.number("Exif.Photo.FocalLength");
    m.focalLength35mm = tags.integer("Exif.Photo.FocalLengthIn35mmFilm");
    m.lensModel = tags.text("Exif.Photo.LensModel");
    m.imageNumber = tags.integer("Exif.Image.ImageNumber");
    m.lensSpecification = tags.numbers("Exif.Photo.LensSpecification");
    m.bodySerialNumber = serialNumber(tags, "Exif.Photo.BodySerialNumber");
    m.lensSerialNumber = serialNumber(tags, "Exif.Photo.LensSerialNumber");
    m.make = tags.cameraMake();
    m.model = tags.cameraModel();
    m.dateTimeOriginal = tags.text("Exif.Photo.DateTimeOriginal");
    m.fileName = asset.url.filename().string();
    m.pixelWidth = content.pixelWidth.value_or(asset.pixelWidth);
    m.pixelHeight = content.pixelHeight.value_or(asset.pixelHeight);
    m.orientation = content.orientation.value_or(asset.orientation);
    // The error_code overload leaves fileSize unset for a missing or unreadable file instead of
    // throwing.
    std::error_code error;
    const auto size = std::filesystem::file_size(asset.url, error);
    if (!error) m.fileSize = static_cast<std::int64_t>(size);
    return m;
}

} // namespace sorvin
