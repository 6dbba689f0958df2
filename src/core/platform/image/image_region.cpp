/*
 * Copies the part of a shared image covered by a rectangle, clamped to the image, and returns the
 * original itself when the rectangle covers all of it.
 */
#include "platform/image/image_region.hpp"

#include <algorithm>
#include <cstring>

namespace sorvin {

SharedImage ImageRegion::copy(const SharedImage& image, int x, int y, int width, int height) {
    if (!image || width <= 0 || height <= 0) return nullptr;
    // Bounds are computed in long long so that x + width cannot overflow int. For example, a
    // 100-by-80 image with (-10, 70, 50, 20) gives columns 0 to 40 and rows 70 to 80, a 40-by-10
    // copy.
    const long long left = std::max<long long>(x, 0);
    const long long top = std::max<long long>(y, 0);
    const long long right = std::min<long long>(static_cast<long long>(x) + width, image->width());
    const long long bottom = std::min<long long>(static_cast<long long>(y) + height, image->height());
    if (right <= left || bottom <= top) return nullptr;
    if (left == 0 && top == 0 && right == image->width() && bottom == image->height()) return image;
    PixelBuffer buffer =
        PixelBuffer::forOverwrite(static_cast<int>(right - left), static_cast<int>(bottom - top));
    for (int row = 0; row < buffer.height(); ++row) {
        std::memcpy(buffer.row(row), image->row(static_cast<int>(top) + row) + left * 4,
                    buffer.bytesPerRow());
    }
    return makeImage(std::move(buffer));
}

} // namespace sorvin
