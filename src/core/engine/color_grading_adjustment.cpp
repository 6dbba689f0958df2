/*
 * Turns the colour-grading parameters into per-level RGB offsets, and then into byte lookup
 * tables. ColorGradingValues::of gathers the ten grading parameters, plan() maps each hue and
 * saturation pair to a unit chroma direction through direction(), then blends the shadow, midtone
 * and highlight directions by tone level, adding the global direction. byteTable() expands a plan
 * into one 256-byte row per channel and level, filled by gradedByte.
 */
#include "engine/color_grading_adjustment.hpp"

#include "engine/byte_rounding.hpp"
#include "model/photo_parameters.hpp"
#include "platform/concurrency/parallel_for.hpp"

#include <algorithm>
#include <cmath>
#include <tbb/blocked_range.h>

namespace sorvin {

const ColorGradingPlan ColorGradingPlan::zero{};

ColorGradingValues ColorGradingValues::of(const PhotoParameters& parameters) {
    using P = PhotoParameter;
    ColorGradingValues v;
    v.shadowsHue = parameters[P::grading_shadows_hue];
    v.shadowsSaturation = parameters[P::grading_shadows_saturation];
    v.midtonesHue = parameters[P::grading_midtones_hue];
    v.midtonesSaturation = parameters[P::grading_midtones_saturation];
    v.highlightsHue = parameters[P::grading_highlights_hue];
    v.highlightsSaturation = parameters[P::grading_highlights_saturation];
    v.globalHue = parameters[P::grading_global_hue];
    v.globalSaturation = parameters[P::grading_global_saturation];
    v.blending = parameters[P::grading_blending];
    v.balance = parameters[P::grading_balance];
    return v;
}

std::optional<ColorGradingPlan> ColorGradingAdjustment::plan(const PhotoParameters& parameters) {
    return plan(ColorGradingValues::of(parameters));
}

// Example: hue 50 and saturation -40 give h = 90, an angle of 270 and a strength of 0.4.
ColorGradingDirection ColorGradingAdjustment::direction(int hue, int saturation) {
    // Hue -100...100 spans +-180 degrees; a negative saturation points to the opposite colour.
    const double h = std::clamp(hue, -100, 100) * 1.8;
    const double s = std::clamp(saturation, -100, 100);
    const double angle = s < 0 ? h + 180 : h;
    return direction(angle, std::abs(s) / 100);
}

// Wraps the angle into [0, 360), for example -90 becomes 270.
ColorGradingDirection ColorGradingAdjustment::direction(double angleDegrees, double strength) {
    const double a = angleDegrees - std::floor(angleDegrees / 360) * 360;
    // n is the 60-degree sextant and f is the position inside it. The switch walks the fully
    // saturated hue wheel, and sextant 5 falls to the default case.
    const double n = std::floor(a / 60);
    const double f = a / 60 - n;
    ColorGradingDirection d;
    switch (static_cast<int>(n)) {
    case 0:
        d.red = 1, d.green = f, d.blue = 0;
        break;
    case 1:
        d.red = 1 - f, d.green = 1, d.blue = 0;
        break;
    case 2:
        d.red = 0, d.green = 1, d.blue = f;
        break;
    case 3:
        d.red = 0, d.green = 1 - f, d.blue = 1;
        break;
    case 4:
        d.red = f, d.green = 0, d.blue = 1;
        break;
    default:
        d.red = 1, d.green = 0, d.blue = 1 - f;
        break;
    }
    // Rec. 709 luminance. Example: 270 degrees gives (0.5, 0, 1) and a luminance of about 0.1785.
    d.luminance = 0.2126 * d.red + 0.7152 * d.green + 0.0722 * d.blue;
    const double dr = d.red - d.luminance;
    const double dg = d.green - d.luminance;
    const double db = d.blue - d.luminance;
    // The hue minus its grey always has one channel at 1 and one at 0, so the length is never
    // zero. For 270 degrees it is about 0.900, giving a unit vector of about (0.357, -0.198,
    // 0.913).
    d.length = std::sqrt(dr * dr + dg * dg + db * db);
    d.unitRed = dr / d.length;
    d.unitGreen = dg / d.length;
    d.unitBlue = db / d.length;
    d.strength = strength;
    return d;
}

std::optional<ColorGradingPlan> ColorGradingAdjustment::plan(const ColorGradingValues& values) {
    // All-zero values mean no grading, and callers get no plan.
    if (values == ColorGradingValues{}) return std::nullopt;
    const ColorGradingDirection shadows = direction(values.shadowsHue, values.shadowsSaturation);
    const ColorGradingDirection midtones = direction(values.midtonesHue, values.midtonesSaturation);
    const ColorGradingDirection highlights = direction(values.highlightsHue, values.highlightsSaturation);
    const ColorGradingDirection global = direction(values.globalHue, values.globalSaturation);

    // The pivot between shadows and highlights sits at 0.2...0.8; blending softens or hardens the
    // zone boundaries.
    const double pivot = std::clamp(values.balance, -100, 100) / 100.0 * 0.3 + 0.5;
    // Blending 100 gives an exponent of 0.25, 0 gives 1, and -100 gives 1.75.
    const double exponent = std::clamp(values.blending, -100, 100) / -100.0 * 0.75 + 1;

    ColorGradingPlan plan;
    // Each of the 256 levels gets its zone weights. The shadow base falls from 1 at black to 0 at
    // the pivot, the highlight base rises from 0 at the pivot to 1 at white, and the midtone base
    // takes the remainder.
    for (int i = 0; i < 256; ++i) {
        const double x = i / 255.0;
        const double shadowBase = x < pivot ? 1 - x / pivot : 0;
        const double highlightBase = x >= pivot ? (x - pivot) / (1 - pivot) : 0;
        double ws = std::pow(shadowBase, exponent);
        double wm = std::pow(1 - shadowBase - highlightBase, exponent);
        double wh = std::pow(highlightBase, exponent);
        // The bases sum to 1, so the total is always positive. Example with exponent 0.25: bases
        // of 0.1 and 0.9 become 0.562 and 0.974, so ws is about 0.366 instead of 0.1.
        const double total = ws + wm + wh;
        ws /= total;
        wm /= total;
        wh /= total;
        // The member pointer picks the channel. Zone weights sum to 1 and strengths are at most 1,
        // so each offset stays within about +-0.7.
        const auto offset = [&](double ColorGradingDirection::*unit) {
            return 0.35 *
                   (shadows.strength * (shadows.*unit) * ws + midtones.strength * (midtones.*unit) * wm +
                    highlights.strength * (highlights.*unit) * wh + global.strength * (global.*unit));
        };
        plan.red[i] = offset(&ColorGradingDirection::unitRed);
        plan.green[i] = offset(&ColorGradingDirection::unitGreen);
        plan.blue[i] = offset(&ColorGradingDirection::unitBlue);
    }
    return plan;
}

std::vector<std::uint8_t> ColorGradingAdjustment::byteTable(const ColorGradingPlan& plan) {
    // Entry for channel c, level i and input byte v sits at ((c * 256 + i) * 256) + v.
    std::vector<std::uint8_t> table(3 * 256 * 256);
    const std::array<const std::array<double, 256>*, 3> channels{&plan.red, &plan.green, &plan.blue};
    // 196,608 entries, built on every core: a row of 256 bytes per offset.
    parallelFor(tbb::blocked_range<int>(0, 3 * 256, 16), [&](const tbb::blocked_range<int>& rows) {
        // Each row is written by exactly one task, so the tasks never share an entry.
        for (int row = rows.begin(); row != rows.end(); ++row) {
            const double offset =
                (*channels[static_cast<std::size_t>(row / 256)])[static_cast<std::size_t>(row % 256)];
            std::uint8_t* entry = table.data() + static_cast<std::size_t>(row) * 256;
            for (int value = 0; value < 256; ++value)
                entry[value] = gradedByte(offset, static_cast<std::uint8_t>(value));
        }
    });
    return table;
}

} // namespace sorvin
