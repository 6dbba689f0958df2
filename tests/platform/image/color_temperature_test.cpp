/*
 * Checks both directions of ColorTemperature, between a CIE xy chromaticity and a kelvin-and-tint
 * setting. Known illuminants must land at their published temperatures, and a setting turned into
 * a chromaticity and back must return to itself across the range. The tests also check which way
 * tint and temperature move the point, and that temperatures past kMinimumKelvin or kMaximumKelvin
 * are clamped to those ends.
 */
#include "platform/image/color_temperature.hpp"

#include <gtest/gtest.h>

namespace sorvin {
namespace {

TEST(ColorTemperatureTest, KnownIlluminantsLieWhereColorimetryPutsThem) {
    struct Row {
        const char* name;
        double x, y;
        double kelvin, tint;
    };
    // CIE illuminants A and D65 with their published correlated colour temperatures; D65 sits
    // slightly on the green side of the locus (Duv ≈ +0.003).
    const Row rows[] = {{"A", 0.44757, 0.40745, 2856, 0}, {"D65", 0.31271, 0.32902, 6504, 9.5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto setting = ColorTemperature::setting({row.x, row.y});
        // The temperature may miss by 1% of the expected value, so D65 passes anywhere within
        // about 6439 to 6569 K; the tint may miss by 2.
        EXPECT_NEAR(setting.kelvin, row.kelvin, row.kelvin * 0.01);
        EXPECT_NEAR(setting.tint, row.tint, 2.0);
    }
}

TEST(ColorTemperatureTest, SettingInvertsChromaticityAcrossTheRange) {
    // Seven temperatures by five tints make 35 round trips, from a warm 2000 K to 20000 K and from
    // strongly magenta to strongly green.
    for (double kelvin : {2000.0, 2856.0, 4000.0, 5000.0, 6500.0, 10000.0, 20000.0}) {
        for (double tint : {-60.0, -20.0, 0.0, 35.0, 60.0}) {
            SCOPED_TRACE(testing::Message() << kelvin << " K, tint " << tint);
            const auto back = ColorTemperature::setting(ColorTemperature::chromaticity({kelvin, tint}));
            // The round trip must be tighter than the illuminant check: 0.5% of the kelvin, so
            // 20000 K must return within 100 K, and the tint within 0.5.
            EXPECT_NEAR(back.kelvin, kelvin, kelvin * 0.005);
            EXPECT_NEAR(back.tint, tint, 0.5);
        }
    }
}

TEST(ColorTemperatureTest, PositiveTintIsGreenerAndHigherTemperatureIsBluer) {
    const auto neutral = ColorTemperature::chromaticity({5000, 0});
    const auto green = ColorTemperature::chromaticity({5000, 50});
    // At one temperature, raising the tint from 0 to 50 must raise y.
    EXPECT_GT(green.y, neutral.y);
    const auto blue = ColorTemperature::chromaticity({9000, 0});
    // From 5000 K to 9000 K at zero tint, both x and y must fall.
    EXPECT_LT(blue.x, neutral.x);
    EXPECT_LT(blue.y, neutral.y);
}

TEST(ColorTemperatureTest, TemperaturesOutsideTheLocusAreClamped) {
    const auto hot = ColorTemperature::chromaticity({1e6, 0});
    const auto edge = ColorTemperature::chromaticity({ColorTemperature::kMaximumKelvin, 0});
    // One million kelvin must give exactly the chromaticity of kMaximumKelvin, so the clamp
    // happens before any locus arithmetic.
    EXPECT_DOUBLE_EQ(hot.x, edge.x);
    EXPECT_DOUBLE_EQ(hot.y, edge.y);
    const auto cold = ColorTemperature::chromaticity({100, 0});
    // At the cold end only x is compared against the clamped minimum.
    EXPECT_DOUBLE_EQ(cold.x, ColorTemperature::chromaticity({ColorTemperature::kMinimumKelvin, 0}).x);
}

} // namespace
} // namespace sorvin
