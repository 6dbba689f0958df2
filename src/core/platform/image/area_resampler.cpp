/*
 * Resizes by separable area averaging. axisWeights computes once per axis which source pixels each
 * target pixel covers and by what share; resize sums source rows into a float row with the
 * vertical weights, then across it with the horizontal ones. Target rows are split over threads in
 * blocks of 16, each block with its own scratch row.
 */
#include "platform/image/area_resampler.hpp"

#include "platform/concurrency/parallel_for.hpp"

#include <algorithm>
#include <cmath>

namespace sorvin {

AreaResampler::AxisWeights AreaResampler::axisWeights(int sourceLength, int targetLength) {
    AxisWeights w;
    w.first.reserve(static_cast<std::size_t>(targetLength));
    w.count.reserve(static_cast<std::size_t>(targetLength));
    w.offset.reserve(static_cast<std::size_t>(targetLength));
    // Source pixels per target pixel: 10 to 4 gives 2.5.
    const double step = static_cast<double>(sourceLength) / targetLength;
    for (int i = 0; i < targetLength; ++i) {
        const double lo = i * step;
        const double hi = std::min<double>((i + 1) * step, sourceLength);
        const int a = std::clamp(static_cast<int>(lo), 0, sourceLength - 1);
        // b is at least a+1, so each target pixel takes at least one source pixel. Target 1 of
        // 10→4: lo 2.5, hi 5.0, a 2, b 5; covers 0.5, 1, 1 sum to 2.5, giving weights 0.2, 0.4,
        // 0.4.
        const int b = std::clamp(static_cast<int>(std::ceil(hi)), a + 1, sourceLength);
        auto cover = [&](int s) {
            return std::max(0.0, std::min<double>(s + 1, hi) - std::max<double>(s, lo));
        };
        double total = 0;
        for (int s = a; s < b; ++s)
            total += cover(s);
        w.first.push_back(a);
        w.count.push_back(b - a);
        w.offset.push_back(w.weights.size());
        for (int s = a; s < b; ++s) {
            // Equal shares stand in when nothing is covered, so the weights still sum to 1.
            w.weights.push_back(static_cast<float>(total > 0 ? cover(s) / total : 1.0 / (b - a)));
        }
    }
    return w;
}

SharedImage AreaResampler::resize(const SharedImage& image, int width, int height) {
    if (!image) return nullptr;
    // An unchanged size returns the same shared image, not a copy.
    if (image->width() == width && image->height() == height) return image;
    const int sourceWidth = image->width();
    const AxisWeights wx = axisWeights(sourceWidth, width);
    const AxisWeights wy = axisWeights(image->height(), height);
    PixelBuffer out = PixelBuffer::forOverwrite(width, height);
    parallelFor(tbb::blocked_range<int>(0, height, 16), [&](const tbb::blocked_range<int>& rows) {
        // Allocated per block because blocks run at once; four floats for each source pixel of a
        // whole row.
        std::vector<float> column(static_cast<std::size_t>(sourceWidth) * 4);
        for (int ty = rows.begin(); ty < rows.end(); ++ty) {
            std::fill(column.begin(), column.end(), 0.0f);
            for (int k = 0; k < wy.count[ty]; ++k) {
                const float weight = wy.weights[wy.offset[ty] + k];
                const std::uint8_t* in = image->row(wy.first[ty] + k);
                for (std::size_t i = 0; i < column.size(); ++i)
                    column[i] += weight * in[i];
            }
            std::uint8_t* row = out.row(ty);
            for (int tx = 0; tx < width; ++tx) {
                float sum[4] = {0, 0, 0, 0};
                for (int k = 0; k < wx.count[tx]; ++k) {
                    const float weight = wx.weights[wx.offset[tx] + k];
                    const float* px = &column[4 * static_cast<std::size_t>(wx.first[tx] + k)];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += weight * px[c];
                }
                for (int c = 0; c < 4; ++c) {
                    // Adding 0.5 before the cast rounds half up; the clamp keeps float error
                    // inside 0–255.
                    row[4 * tx + c] = static_cast<std::uint8_t>(std::clamp(sum[c] + 0.5f, 0.0f, 255.0f));
                }
            }
        }
    });
    return makeImage(std::move(out));
}

} // namespace sorvin
