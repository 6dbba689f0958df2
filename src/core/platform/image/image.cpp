/*
 * Allocates RGBA bitmaps, refusing zero, negative or oversized dimensions with an exception, and
 * turns a finished PixelBuffer into an immutable Image by taking over its storage; copyPixels goes
 * the other way and makes a fresh mutable copy.
 */
#include "platform/image/image.hpp"

#include "platform/memory/large_allocation.hpp"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace sorvin {

namespace {
// Largest bitmap the program will allocate (about 1 GiB of RGBA); larger requests are refused.
constexpr std::size_t kMaxPixels = 268'435'456;
} // namespace

PixelBuffer::PixelBuffer(int width, int height) : PixelBuffer(width, height, true) {}

PixelBuffer PixelBuffer::forOverwrite(int width, int height) {
    return PixelBuffer(width, height, false);
}

// The width and height are multiplied as size_t, so int overflow cannot slip past the cap.
PixelBuffer::PixelBuffer(int width, int height, bool zeroFill) : width_(width), height_(height) {
    if (width <= 0 || height <= 0 ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxPixels) {
        throw std::length_error("bitmap size out of range");
    }
    bytes_ = allocateLargeBytes(byteCount());
    if (zeroFill) std::memset(bytes_.get(), 0, byteCount());
}

Image::Image(PixelBuffer&& buffer)
    : width_(buffer.width_), height_(buffer.height_), bytes_(std::move(buffer.bytes_)) {
    // A buffer whose bytes were already taken has no storage left, so it is refused here.
    if (!bytes_) throw std::invalid_argument("image from a moved-from buffer");
}

PixelBuffer Image::copyPixels() const {
    // No zero fill is needed, because the memcpy writes the whole buffer.
    PixelBuffer copy = PixelBuffer::forOverwrite(width_, height_);
    std::memcpy(copy.data(), bytes_.get(), byteCount());
    return copy;
}

} // namespace sorvin
