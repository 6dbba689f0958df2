#include "platform/image/image.hpp"
#include "platform/memory/large_allocation.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace sorvin {
namespace {

TEST(Image, NewBufferIsTransparentBlackAndFreezingKeepsThePixels) {
    PixelBuffer buffer(3, 2);
    for (std::size_t i = 0; i < buffer.byteCount(); ++i)
        EXPECT_EQ(buffer.data()[i], 0);
    buffer.row(1)[4 * 2 + 3] = 255;
    SharedImage image = makeImage(std::move(buffer));
    EXPECT_EQ(image->width(), 3);
    EXPECT_EQ(image->height(), 2);
    EXPECT_EQ(image->row(1)[11], 255);
    PixelBuffer copy = image->copyPixels();
    EXPECT_EQ(copy.row(1)[11], 255);
    EXPECT_THROW(PixelBuffer(0, 5), std::length_error);
    EXPECT_THROW(PixelBuffer(100000, 100000), std::length_error);
}

// A walk through a folder frees and makes bitmaps of the same sizes at every step; a freed one is
// taken again by the next of about its size, so no fresh memory is faulted in, and the kept ones
// stay bounded.
TEST(Image, AFreedPhotoSizedBitmapServesTheNextOfAboutItsSizeWithinABound) {
    releaseKeptLargeBytes();
    const std::uint8_t* first = nullptr;
    {
        PixelBuffer buffer(1000, 750);
        std::memset(buffer.data(), 7, buffer.byteCount());
        first = buffer.data();
    }
    EXPECT_GE(keptLargeBytes(), 3'000'000u);
    {
        PixelBuffer again(990, 750);
        EXPECT_EQ(again.data(), first);
        EXPECT_EQ(*std::max_element(again.data(), again.data() + again.byteCount()), 0); // still black
    }
    PixelBuffer half(500, 750); // too small to take a block twice its size
    EXPECT_NE(half.data(), first);

    std::size_t freed = 0;
    {
        std::vector<PixelBuffer> many;
        for (int i = 0; i < 20; ++i) {
            many.push_back(PixelBuffer::forOverwrite(4000, 1000));
            freed += many.back().byteCount();
        }
    }
    EXPECT_GT(keptLargeBytes(), 0u);
    EXPECT_LT(keptLargeBytes(), freed / 2);
    // An idle program holds none for long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (keptLargeBytes() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(keptLargeBytes(), 0u);

    { PixelBuffer again(1000, 750); }
    EXPECT_GT(keptLargeBytes(), 0u);
    releaseKeptLargeBytes();
    EXPECT_EQ(keptLargeBytes(), 0u);
}

} // namespace
} // namespace sorvin
