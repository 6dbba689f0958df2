/*
 * Applies lens and perspective geometry to an image by resampling it row by row into a new buffer,
 * optionally across row bands in parallel. Photo parameters are first reduced to geometry values,
 * and the requested output rectangle is made whole and cut to the source before any pixel is read.
 * Cancellation is checked before every row, and a stopped run, an empty area or a failed
 * allocation gives no image.
 */
#include "engine/geometry_adjustment.hpp"

#include "engine/geometry_resampler.hpp"
#include "engine/row_bands.hpp"
#include "model/photo_parameters.hpp"
#include "platform/image/draw_or_none.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

namespace sorvin {

namespace {

struct IntegralRect {
    int x0, y0, x1, y1;
};

// The rectangle made integral (outwards) and cut to the source; none when nothing is left.
std::optional<IntegralRect> outputArea(const Rect& rect, int width, int height) {
    // Non-finite input is rejected before any rounding, so the later comparisons never see NaN.
    double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
    // A negative extent is flipped to start at its far edge: x = 5, w = -3 becomes x = 2, w = 3.
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    // Worked case: x = -0.5, w = 10.2 on an 8-wide source gives left = max(-1, 0) = 0 and right =
    // min(ceil(9.7), 8) = 8.
    const double left = std::max(std::floor(x), 0.0);
    const double top = std::max(std::floor(y), 0.0);
    const double right = std::min(std::ceil(x + w), static_cast<double>(width));
    const double bottom = std::min(std::ceil(y + h), static_cast<double>(height));
    // Equal edges mean a zero-sized area, which is also treated as nothing left.
    if (!(left < right) || !(top < bottom)) return std::nullopt;
    return IntegralRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                        static_cast<int>(bottom)};
}

SharedImage resample(const SharedImage& source, const IntegralRect& area, const GeometryValues& values,
                     bool parallel, const CancellationProbe& isCancelled) {
    // The plan is built from the full source size, so output rows and columns are addressed in
    // source coordinates, offset by area.x0 and area.y0.
    const GeometryPlan plan(source->width(), source->height(), values);
    const GeometrySource sampler{source->data(), source->bytesPerRow(), source->width(), source->height()};
    const int outputWidth = area.x1 - area.x0;
    const int outputHeight = area.y1 - area.y0;
    // Every byte of every row is written, so the output is not cleared first.
    PixelBuffer output = PixelBuffer::forOverwrite(outputWidth, outputHeight);

    // An empty probe counts as never cancelled.
    const auto cancelled = [&] { return isCancelled && isCancelled(); };
    // A band that stopped left rows unwritten: its result is never handed out, whatever the probe
    // answers afterwards.
    std::atomic<bool> stopped{false};
    const auto runBand = [&](int begin, int end) {
        for (int j = begin; j < end; ++j) {
            // The probe is asked before each row, so a band stops within one row of a cancel
            // request.
            if (cancelled()) {
                stopped = true;
                return;
            }
            GeometryResampler::resampleRow(plan, sampler, output.row(j), outputWidth, area.x0,
                                           static_cast<double>(area.y0 + j));
        }
    };
    if (parallel)
        RowBands::of(outputHeight).run(runBand);
    else
        runBand(0, outputHeight);
    // The probe is asked once more after all bands finish, so a cancel that arrives after the last
    // row still yields no image.
    if (stopped || cancelled()) return nullptr;
    return makeImage(std::move(output));
}

} // namespace

GeometryValues GeometryValues::of(const PhotoParameters& parameters) {
    // The seven values are listed in the order the braced initialiser of GeometryValues takes
    // them.
    return {parameters[PhotoParameter::geometry_distortion],
            parameters[PhotoParameter::geometry_chromatic_red],
            parameters[PhotoParameter::geometry_chromatic_blue],
            parameters[PhotoParameter::geometry_perspective_vertical],
            parameters[PhotoParameter::geometry_perspective_horizontal],
            parameters[PhotoParameter::geometry_aspect],
            parameters[PhotoParameter::geometry_zoom]};
}

SharedImage GeometryAdjustment::applying(const SharedImage& source, const PhotoParameters& parameters,
                                         bool parallel, const CancellationProbe& isCancelled) {
    return applying(source, GeometryValues::of(parameters), parallel, isCancelled);
}

SharedImage GeometryAdjustment::applyingCrop(const SharedImage& source, const Rect& outputRect,
                                             const PhotoParameters& parameters, bool parallel,
                                             const CancellationProbe& isCancelled) {
    return applyingCrop(source, outputRect, GeometryValues::of(parameters), parallel, isCancelled);
}

SharedImage GeometryAdjustment::applying(const SharedImage& source, const GeometryValues& values,
                                         bool parallel, const CancellationProbe& isCancelled) {
    if (!source) return nullptr;
    // The whole image is used as the crop, so the output has the source's size.
    return applyingCrop(
        source, Rect{0, 0, static_cast<double>(source->width()), static_cast<double>(source->height())},
        values, parallel, isCancelled);
}

SharedImage GeometryAdjustment::applyingCrop(const SharedImage& source, const Rect& outputRect,
                                             const GeometryValues& values, bool parallel,
                                             const CancellationProbe& isCancelled) {
    if (!source) return nullptr;
    const auto area = outputArea(outputRect, source->width(), source->height());
    // A rectangle lying wholly outside the source, or empty after cutting, gives no image.
    if (!area) return nullptr;
    // No memory for the output gives no image, as any other failure does.
    return drawOrNone([&] { return resample(source, *area, values, parallel, isCancelled); });
}

} // namespace sorvin
