/*
 * Tests RAW development from settings to pixels. RawDevelopmentSettings reads the ten RAW values
 * from photo parameters with their defaults; RawDeveloper::steer turns them, with the file's
 * as-shot neutral, orientation and scale, into filter properties; RawDeveloper::scale picks the
 * factor for a requested long edge; RawDeveloper::develop runs the whole development of a sample
 * file. The request helper builds each development request, and meanRgb and meanChroma reduce
 * pictures to averages so that brightness and colour cast can be compared between runs and with
 * LibRaw's own camera-balanced development. Further checks cover size and orientation,
 * repeatability, cancellation, unreadable files and the store that keeps each photo's development
 * support.
 */
#include "engine/raw_developer.hpp"
#include "engine/raw_development_support_store.hpp"
#include "platform/concurrency/parallel_for.hpp"
#include "support/raw_samples.hpp"
#include "support/test_support.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <libraw/libraw.h>
#include <vector>

namespace sorvin {
namespace {

using P = PhotoParameter;

using test::kRawSamples;
using test::RawSample;

// Builds a request for a sample file, marked as RAW, with the file name as both identifier and
// relative path; an empty longEdge asks for full size, which the tests below see as a scale factor
// of 1.
RawDevelopmentRequest request(const std::string& file, std::optional<int> longEdge, int orientation = 1,
                              PhotoParameters parameters = {}) {
    RawDevelopmentRequest r;
    r.photoIdentifier = file;
    r.asset.url = test::sample(file);
    r.asset.relativePath = file;
    r.asset.orientation = orientation;
    r.asset.fileFormat = PhotoFileFormat::raw;
    r.parameters = std::move(parameters);
    r.maximumLongEdge = longEdge;
    return r;
}

// The expected array lists the defaults in the order of the actual array, from raw_exposure to
// raw_lens_correction, so a default that moves shows as a single failed comparison.
TEST(RawDevelopmentSettingsTest, MissingValuesTakeTheCatalogueDefaultsAndMasksPlayNoPart) {
    const RawDevelopmentSettings defaults{PhotoParameters()};
    const int expected[] = {38, 0, 0, 100, 90, 0, 100, 50, 0, 100};
    const int actual[] = {
        defaults.raw_exposure,       defaults.raw_temperature,  defaults.raw_tint,
        defaults.raw_boost,          defaults.raw_boost_shadow, defaults.raw_detail,
        defaults.raw_sharpness,      defaults.raw_noise_color,  defaults.raw_noise_luminance,
        defaults.raw_lens_correction};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), std::begin(actual)));
    EXPECT_EQ(RawDevelopmentSettings(), defaults);

    PhotoParameters parameters;
    parameters.setValue(-20, P::raw_temperature);
    parameters.setValue(49, P::raw_lens_correction);
    // exposure is a separate parameter from raw_exposure, so setting it leaves raw_exposure at its
    // default of 38, as the check below shows.
    parameters.setValue(30, P::exposure);
    const RawDevelopmentSettings settings(parameters);
    EXPECT_EQ(settings.raw_temperature, -20);
    EXPECT_EQ(settings.raw_lens_correction, 49);
    EXPECT_EQ(settings.raw_exposure, 38);
    EXPECT_NE(settings, defaults);
    EXPECT_NE(std::hash<RawDevelopmentSettings>{}(settings), std::hash<RawDevelopmentSettings>{}(defaults));
}

// Traced defaults: exposure 38 at 0.02 EV a step gives 0.76; boost 100 and shadow boost 90 become
// 1.0 and 0.9; colour noise 50 becomes 0.5; the as-shot neutral of 5200 and 7 passes through
// unchanged.
TEST(RawDeveloperTest, DefaultSettingsSteerTheFilterToTheAsShotLook) {
    RawFilterProperties p;
    RawDeveloper::steer(p, RawDevelopmentSettings(), RawDevelopmentSupport{}, 5200.0f, 7.0f, 6, 0.25f);
    EXPECT_EQ(p.orientation, 6);
    EXPECT_EQ(p.scaleFactor, 0.25f);
    EXPECT_FLOAT_EQ(p.exposure, 0.76f);
    EXPECT_EQ(p.neutralTemperature, 5200.0f);
    EXPECT_EQ(p.neutralTint, 7.0f);
    EXPECT_FLOAT_EQ(p.boostAmount, 1.0f);
    EXPECT_FLOAT_EQ(p.boostShadowAmount, 0.9f);
    EXPECT_EQ(p.contrastAmount, 0.0f);
    EXPECT_EQ(p.detailAmount, 0.0f);
    EXPECT_EQ(p.sharpnessAmount, 1.0f);
    EXPECT_EQ(p.colorNoiseReductionAmount, 0.5f);
    EXPECT_EQ(p.luminanceNoiseReductionAmount, 0.0f);
    EXPECT_EQ(p.lensCorrectionEnabled, true);
}

// With every support flag false, the six optional controls are left without a value rather than
// set to zero, so the filter keeps its own defaults for them.
TEST(RawDeveloperTest, UnsupportedControlsAreNotSetAtAll) {
    RawFilterProperties p;
    RawDevelopmentSupport none{false, false, false, false, false, false};
    RawDeveloper::steer(p, RawDevelopmentSettings(), none, 5000.0f, 0.0f, 1, 1.0f);
    EXPECT_FALSE(p.contrastAmount.has_value());
    EXPECT_FALSE(p.detailAmount.has_value());
    EXPECT_FALSE(p.sharpnessAmount.has_value());
    EXPECT_FALSE(p.colorNoiseReductionAmount.has_value());
    EXPECT_FALSE(p.luminanceNoiseReductionAmount.has_value());
    EXPECT_FALSE(p.lensCorrectionEnabled.has_value());
}

// Each row sets one parameter, steers with an as-shot neutral of 4000 and tint 10, and reads one
// float field through a member pointer. Tint moves half a unit a step from the as-shot value: 10 +
// 15 × 0.5 = 17.5 and 10 − 100 × 0.5 = −40; exposure 88 × 0.02 = 1.76.
TEST(RawDeveloperTest, SlidersMapToFilterValues) {
    struct Row {
        P parameter;
        int value;
        float RawFilterProperties::*field;
        float expected;
    };
    const Row rows[] = {
        {P::raw_temperature, 100, &RawFilterProperties::neutralTemperature, 8000.0f},
        {P::raw_temperature, -100, &RawFilterProperties::neutralTemperature, 2000.0f},
        {P::raw_tint, -100, &RawFilterProperties::neutralTint, -40.0f},
        {P::raw_tint, 15, &RawFilterProperties::neutralTint, 17.5f},
        {P::raw_exposure, 88, &RawFilterProperties::exposure, 1.76f},
        {P::raw_boost, 0, &RawFilterProperties::boostAmount, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << ParameterCatalog::storedName(row.parameter) << " " << row.value);
        PhotoParameters parameters;
        parameters.setValue(row.value, row.parameter);
        RawFilterProperties p;
        RawDeveloper::steer(p, RawDevelopmentSettings(parameters), RawDevelopmentSupport{}, 4000.0f, 10.0f, 1,
                            1.0f);
        EXPECT_FLOAT_EQ(p.*row.field, row.expected);
    }
    // Lens correction is a switch read from the slider: 49 and 0 turn it off, 50 turns it on.
    for (auto [value, on] : {std::pair{49, false}, std::pair{50, true}, std::pair{0, false}}) {
        PhotoParameters parameters;
        parameters.setValue(value, P::raw_lens_correction);
        RawFilterProperties p;
        RawDeveloper::steer(p, RawDevelopmentSettings(parameters), RawDevelopmentSupport{}, 5000.0f, 0.0f, 1,
                            1.0f);
        EXPECT_EQ(p.lensCorrectionEnabled, on) << value;
    }
}

// The factor stays 1 whenever no edge, a non-positive edge, an edge at least the long side, or an
// empty picture is given; otherwise it is the edge over the longer side, whichever way round: 1006
// / 2012 = 0.5 for a 1324 × 2012 picture.
TEST(RawDeveloperTest, ScaleNeverEnlarges) {
    EXPECT_EQ(RawDeveloper::scale(std::nullopt, 2012, 1324), 1.0f);
    EXPECT_EQ(RawDeveloper::scale(5000, 2012, 1324), 1.0f);
    EXPECT_EQ(RawDeveloper::scale(2012, 2012, 1324), 1.0f);
    EXPECT_EQ(RawDeveloper::scale(0, 2012, 1324), 1.0f);
    EXPECT_EQ(RawDeveloper::scale(-3, 2012, 1324), 1.0f);
    EXPECT_EQ(RawDeveloper::scale(1000, 0, 0), 1.0f);
    EXPECT_EQ(RawDeveloper::scale(1006, 1324, 2012), 0.5f);
    EXPECT_EQ(RawDeveloper::scale(1000, 2012, 1324), static_cast<float>(1000.0 / 2012.0));
}

// Each sample is developed at full size turned a quarter (orientation 6), then as 512-pixel
// previews upright and turned; all three must report the same native size.
TEST(RawDeveloperTest, EverySampleDevelopsUprightAtFullAndPreviewSize) {
    for (const RawSample& sample : kRawSamples) {
        SCOPED_TRACE(sample.file);
        // Full size turned a quarter: the stored sides exchanged.
        auto store = std::make_shared<RawDevelopmentSupportStore>();
        auto full = request(sample.file, std::nullopt, 6);
        full.supportStore = store;
        const auto developed = RawDeveloper::develop(full);
        ASSERT_TRUE(developed.has_value());
        EXPECT_EQ(developed->image->width(), sample.height);
        EXPECT_EQ(developed->image->height(), sample.width);
        EXPECT_EQ(developed->metadata.nativeSize.width, sample.width);
        EXPECT_EQ(developed->metadata.nativeSize.height, sample.height);
        EXPECT_EQ(developed->metadata.scaleFactor, 1.0f);
        EXPECT_GT(developed->metadata.initialNeutralTemperature, 2000.0f);
        // The store given with the request records the same support that the result's metadata
        // carries.
        EXPECT_EQ(store->support(sample.file), developed->metadata.support);

        for (int orientation : {1, 6}) {
            SCOPED_TRACE(orientation);
            const bool turned = orientation == 6;
            const auto preview = RawDeveloper::develop(request(sample.file, 512, orientation));
            ASSERT_TRUE(preview.has_value());
            const int longSide = std::max(preview->image->width(), preview->image->height());
            EXPECT_EQ(longSide, 512);
            EXPECT_EQ(preview->image->width() > preview->image->height(), !turned);
            EXPECT_EQ(preview->metadata.nativeSize, developed->metadata.nativeSize);
        }
    }
}

// Averages the first three bytes of each four-byte pixel; rows are read through row(y), so any
// padding at the end of a row is never counted.
std::array<double, 3> meanRgb(const Image& image) {
    std::array<double, 3> sum{};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            for (int c = 0; c < 3; ++c)
                sum[c] += image.row(y)[4 * x + c];
        }
    }
    for (double& s : sum)
        s /= static_cast<double>(image.width()) * image.height();
    return sum;
}

// Mean CIELAB a* and b* of 8-bit sRGB pixels (D65): the overall colour cast of a picture.
struct MeanChroma {
    double a = 0;
    double b = 0;
};

// Pixels are `stride` bytes apart, 4 for the program's images and 3 for LibRaw's. Each is
// linearised from sRGB, taken to XYZ with the sRGB matrix, divided by the D65 white, and turned
// into a* and b* with the CIELAB cube-root rule and its linear part below 216/24389.
MeanChroma meanChroma(const std::uint8_t* pixels, std::size_t count, int stride) {
    const auto linear = [](double v) {
        v /= 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    MeanChroma sum;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = pixels + i * stride;
        const double r = linear(p[0]), g = linear(p[1]), b = linear(p[2]);
        const double fx = f((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
        const double fy = f(0.2126 * r + 0.7152 * g + 0.0722 * b);
        const double fz = f((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
        sum.a += 500 * (fx - fy);
        sum.b += 200 * (fy - fz);
    }
    return {sum.a / count, sum.b / count};
}

// LibRaw's own development with the camera's white balance (as `dcraw_emu -w -h` makes it).
MeanChroma libRawCameraBalance(const std::string& file) {
    LibRaw raw;
    // Camera white balance, half size and LibRaw's first output colour space make a quick
    // reference with the balance the camera recorded.
    raw.imgdata.params.use_camera_wb = 1;
    raw.imgdata.params.half_size = 1;
    raw.imgdata.params.output_color = 1;
    // On any failure the result is {1000, 1000}, far outside the tolerance of 3 in the test that
    // compares against it, so a LibRaw failure fails that test instead of passing unnoticed.
    if (raw.open_file(test::sample(file).c_str()) != LIBRAW_SUCCESS || raw.unpack() != LIBRAW_SUCCESS ||
        raw.dcraw_process() != LIBRAW_SUCCESS)
        return {1000, 1000};
    int error = 0;
    libraw_processed_image_t* image = raw.dcraw_make_mem_image(&error);
    if (!image || image->colors != 3 || image->bits != 8) return {1000, 1000};
    const MeanChroma chroma = meanChroma(image->data, std::size_t{image->width} * image->height, 3);
    // The image is freed only after meanChroma has read it.
    LibRaw::dcraw_clear_mem(image);
    return chroma;
}

// At default settings the development's mean a* and b* must each lie within 3 of LibRaw's
// camera-balanced development of the same file, so the default look keeps the camera's cast.
TEST(RawDeveloperTest, DefaultSettingsKeepTheCamerasColourBalance) {
    for (const RawSample& sample : kRawSamples) {
        SCOPED_TRACE(sample.file);
        const auto developed = RawDeveloper::develop(request(sample.file, 800));
        ASSERT_TRUE(developed.has_value());
        const Image& image = *developed->image;
        const MeanChroma ours =
            meanChroma(image.data(), static_cast<std::size_t>(image.width()) * image.height(), 4);
        const MeanChroma libRaw = libRawCameraBalance(sample.file);
        EXPECT_NEAR(ours.a, libRaw.a, 3.0);
        EXPECT_NEAR(ours.b, libRaw.b, 3.0);
    }
}

// Warming by 50 must raise the mean red-to-blue ratio by more than a tenth, while the as-shot
// neutral reported in the metadata stays that of the file, not of the slider.
TEST(RawDeveloperTest, SettingsMoveTheResultInTheirDirection) {
    const std::string file = "raw/nikon_d1.nef";
    const auto base = RawDeveloper::develop(request(file, 400));
    ASSERT_TRUE(base.has_value());

    PhotoParameters warm;
    warm.setValue(50, P::raw_temperature);
    const auto warmer = RawDeveloper::develop(request(file, 400, 1, warm));
    ASSERT_TRUE(warmer.has_value());
    const auto b = meanRgb(*base->image);
    const auto w = meanRgb(*warmer->image);
    EXPECT_GT(w[0] / w[2], b[0] / b[2] * 1.1);
    EXPECT_EQ(warmer->metadata.initialNeutralTemperature, base->metadata.initialNeutralTemperature);

    // +1 EV: the default 38 plus 50 steps of 0.02 EV. Mid-grey pixels get clearly brighter.
    PhotoParameters bright;
    bright.setValue(88, P::raw_exposure);
    const auto brighter = RawDeveloper::develop(request(file, 400, 1, bright));
    ASSERT_TRUE(brighter.has_value());
    // Both developments share the 400-pixel size, so pixels at one position compare; only base
    // pixels with a channel mean from 100 to 140 count, and at least 100 of them must average a
    // gain above 25 levels.
    double gain = 0;
    int count = 0;
    for (int y = 0; y < base->image->height(); ++y) {
        for (int x = 0; x < base->image->width(); ++x) {
            const std::uint8_t* p = base->image->row(y) + 4 * x;
            const std::uint8_t* q = brighter->image->row(y) + 4 * x;
            const int before = p[0] + p[1] + p[2];
            if (before < 3 * 100 || before > 3 * 140) continue;
            gain += (q[0] + q[1] + q[2] - before) / 3.0;
            ++count;
        }
    }
    ASSERT_GT(count, 100);
    EXPECT_GT(gain / count, 25.0);
}

// Every RAW sample develops with each of the ten RAW values at its lowest, its middle and its
// highest, at a screen's size and at full size read as an export reads it (damaged data refused):
// the ten values move together, so each development runs the paths of all ten at once. ノイズ（輝度）
// at 50 and at 100 changes the picture of every sample at both sizes. The developments run side by
// side; each is checked on its own afterwards.
TEST(RawDeveloperTest, EverySampleDevelopsWithEveryRawValueAtItsEndsAndMiddle) {
    // Every listed sample gets, at screen and at full size, three jobs with all RAW values at
    // their lowest, middle or highest, and three with only luminance noise at 0, 50 and 100; the
    // middle is (lowest + highest) / 2 in integer division.
    constexpr int kScreenLongEdge = 1600;
    struct Job {
        std::filesystem::path file;
        std::string setting;
        PhotoParameters parameters;
        bool full = false;
        std::optional<RawDevelopmentResult> result;
    };
    std::vector<Job> jobs;
    for (const auto& file : test::listedRawSamples()) {
        for (const bool full : {false, true}) {
            for (const std::string setting : {"lowest", "middle", "highest"}) {
                PhotoParameters parameters;
                for (const P p : ParameterCatalog::rawDevelopmentParameters()) {
                    const int lowest = ParameterCatalog::minimum(p), highest = ParameterCatalog::maximum(p);
                    parameters.setValue(setting == "lowest"   ? lowest
                                        : setting == "middle" ? (lowest + highest) / 2
                                                              : highest,
                                        p);
                }
                jobs.push_back({file, setting, parameters, full, {}});
            }
            for (const int luminance : {0, 50, 100}) {
                PhotoParameters parameters;
                parameters.setValue(luminance, P::raw_noise_luminance);
                jobs.push_back({file, "luminance " + std::to_string(luminance), parameters, full, {}});
            }
        }
    }
    // Each call writes only its own job, and the vector is not resized while the loop runs, so the
    // developments need no lock.
    parallelFor(std::size_t{0}, jobs.size(), [&](std::size_t i) {
        Job& job = jobs[i];
        RawDevelopmentRequest r;
        r.photoIdentifier = job.file.filename().string();
        r.asset.url = job.file;
        r.asset.relativePath = r.photoIdentifier;
        r.asset.fileFormat = PhotoFileFormat::raw;
        r.parameters = job.parameters;
        if (job.full) {
            // Full size sets no long edge and refuses damaged data, as an export reads the file.
            r.damagedData = DamagedData::refused;
        } else {
            r.maximumLongEdge = kScreenLongEdge;
        }
        job.result = RawDeveloper::develop(r);
    });

    // Finds the job with the same file, size and the given setting; null when that development
    // gave nothing.
    const auto imageOf = [&](const Job& job, const std::string& setting) -> const Image* {
        for (const Job& other : jobs) {
            if (other.file == job.file && other.full == job.full && other.setting == setting && other.result)
                return other.result->image.get();
        }
        return nullptr;
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(testing::Message() << job.file.filename() << " " << job.setting << " "
                                        << (job.full ? "full size" : "screen size"));
        ASSERT_TRUE(job.result.has_value());
        const Image& image = *job.result->image;
        const auto native = job.result->metadata.nativeSize;
        const double nativeLongSide = std::max(native.width, native.height);
        // The long side is the native one at full size and never above it at screen size: a native
        // 1200-pixel side stays 1200, a 3000-pixel side becomes 1600.
        EXPECT_EQ(std::max(image.width(), image.height()),
                  job.full ? nativeLongSide : std::min<double>(kScreenLongEdge, nativeLongSide));
        if (job.setting == "luminance 50" || job.setting == "luminance 100") {
            const Image* plain = imageOf(job, "luminance 0");
            ASSERT_NE(plain, nullptr);
            // Sizes must match before memcmp compares the two pictures byte for byte.
            ASSERT_EQ(plain->byteCount(), image.byteCount());
            EXPECT_NE(std::memcmp(plain->data(), image.data(), image.byteCount()), 0);
        }
    }
}

// The same X-Trans file and edit develop to the same pixels every time, whichever the size: the
// export's and the loupe's full size, a screen's, and a preview's below half size (which takes the
// half-size planes without demosaicing).
TEST(RawDeveloperTest, TwoDevelopmentsOfOneEditAreTheSame) {
    // One edit is developed twice at full size, at 1600 and at 800 pixels, and each pair must
    // match byte for byte.
    PhotoParameters edit;
    edit.setValue(100, P::raw_noise_luminance);
    edit.setValue(20, P::raw_temperature);
    for (const std::optional<int> longEdge :
         {std::optional<int>(), std::optional<int>(1600), std::optional<int>(800)}) {
        SCOPED_TRACE(longEdge.value_or(0));
        const auto first = RawDeveloper::develop(request(test::kXTransSample, longEdge, 1, edit));
        const auto second = RawDeveloper::develop(request(test::kXTransSample, longEdge, 1, edit));
        ASSERT_TRUE(first && second);
        ASSERT_EQ(first->image->byteCount(), second->image->byteCount());
        EXPECT_EQ(std::memcmp(first->image->data(), second->image->data(), first->image->byteCount()), 0);
    }
}

// Truncated, unsupported, mislabelled and missing files must all give no result.
TEST(RawDeveloperTest, UnreadableFilesGiveNoResult) {
    for (const char* file : {"corrupt/truncated_leica_m10.dng", "corrupt/truncated_sony_zv-e10.arw",
                             "corrupt/unsupported_jxl_dng17_nikon_z9.dng", "corrupt/jpeg_content_named.nef",
                             "raw/missing.nef"}) {
        SCOPED_TRACE(file);
        auto r = request(file, 512);
        r.supportStore = std::make_shared<RawDevelopmentSupportStore>();
        EXPECT_FALSE(RawDeveloper::develop(r).has_value());
        // Support is recorded as soon as the file opens, before its pixels are read.
        EXPECT_EQ(r.supportStore->support(file).has_value(), RawFilter::make(test::sample(file)) != nullptr);
    }
}

TEST(RawDeveloperTest, ADevelopmentNobodyWaitsForStopsAtTheNextStage) {
    auto r = request("raw/nikon_d1.nef", std::nullopt);
    std::atomic<int> asked = 0;
    int givesUpAt = 0;
    // givesUpAt 0 never cancels, so the first run only counts the questions asked; the counter is
    // atomic because questions can come from LibRaw's threads.
    r.isCancelled = [&] { return ++asked >= givesUpAt && givesUpAt > 0; };
    ASSERT_TRUE(RawDeveloper::develop(r).has_value());
    const int stages = asked;
    ASSERT_GT(stages, 3) << "LibRaw asks at its stages";
    // Giving up at the first question ends the development there. Later questions can come from
    // LibRaw's own threads, which finish their share before it stops, so how many are asked after a
    // late "yes" varies from run to run (so does the total: 8 or 9 for this file); the development
    // still ends with nothing.
    asked = 0;
    givesUpAt = 1;
    EXPECT_FALSE(RawDeveloper::develop(r).has_value());
    EXPECT_EQ(asked, 1);
    asked = 0;
    // Cancelling two questions before the end still leaves no result, and at least as many
    // questions as the giving-up point were asked.
    givesUpAt = stages - 2;
    EXPECT_FALSE(RawDeveloper::develop(r).has_value());
    EXPECT_GE(asked, givesUpAt);
}

// A photo never recorded has no support; a second record for the same photo replaces the first,
// and other photos keep their own.
TEST(RawDevelopmentSupportStoreTest, LatestDevelopmentOfAPhotoWins) {
    RawDevelopmentSupportStore store;
    EXPECT_FALSE(store.support("a.nef").has_value());
    store.record("a.nef", RawDevelopmentSupport{});
    RawDevelopmentSupport fewer;
    fewer.lensCorrection = false;
    store.record("a.nef", fewer);
    store.record("b.nef", RawDevelopmentSupport{});
    EXPECT_EQ(store.support("a.nef"), fewer);
    EXPECT_EQ(store.support("b.nef"), RawDevelopmentSupport{});
}

} // namespace
} // namespace sorvin
