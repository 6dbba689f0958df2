// The export's own work on a 24-megapixel photo (6000 x 4000): the long-edge reduction to 2048 with
// the Lanczos filter, and the JPEG (quality 95) and HEIF (quality 90) encoding of the reduced and of
// the full-size image, beside a memcpy of the same bitmap as the baseline.
#include "sample_photos.hpp"
#include "export/export_long_edge.hpp"
#include "platform/image/exif_writer.hpp"
#include "platform/image/heif_encoder.hpp"
#include "platform/image/jpeg_encoder.hpp"
#include "platform/image/srgb_profile.hpp"
#include "synthetic_photo.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace sorvin {
namespace {

// Built on first call and kept for the whole run, so every benchmark here and reduced() share one
// 6000 x 4000 bitmap.
const SharedImage& fullSize() {
    static const SharedImage image = bench::gradientPhoto(6000, 4000, 3, 11);
    return image;
}

const SharedImage& reduced() {
    static const SharedImage image = ExportLongEdge::resizedImage(fullSize(), 2048);
    return image;
}

// Made once: the sample photo's metadata rewritten for a 2048 x 1365 rendering (4000 * 2048 / 6000
// = 1365.3, rounded down), and the same block goes into both the reduced and the full-size
// encodes.
const std::string& exif() {
    static const std::string block = ExifWriter::forRenderedImage(
        bench::samplesDir() / "jpeg/nikon_d70s_gps_lens.jpg", 2048, 1365, "Sorvin").exif;
    return block;
}

// DoNotOptimize and ClobberMemory keep the copy from being dropped, since its bytes are never
// read.
void MemcpyBaseline(benchmark::State& state) {
    const SharedImage& image = fullSize();
    std::vector<std::uint8_t> copy(image->byteCount());
    for (auto _ : state) {
        std::memcpy(copy.data(), image->data(), image->byteCount());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    // Counts the full-size input bytes for each iteration, as the other cases do, so their
    // throughputs compare directly with this copy.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image->byteCount()));
}
BENCHMARK(MemcpyBaseline)->Unit(benchmark::kMillisecond);

void LongEdgeReductionTo2048(benchmark::State& state) {
    const SharedImage& image = fullSize();
    // The reduced image is released at the end of each iteration, so its allocation and freeing
    // are timed too.
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportLongEdge::resizedImage(image, 2048));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image->byteCount()));
}
BENCHMARK(LongEdgeReductionTo2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void JpegEncode(benchmark::State& state) {
    // Argument 0 encodes the reduced image and 1 the full-size one.
    const SharedImage& image = state.range(0) ? fullSize() : reduced();
    std::size_t size = 0;
    for (auto _ : state) {
        const auto bytes = JpegEncoder::encode(*image, 95, exif(), SrgbProfile::iccBytes());
        // A failed encode reports a size of 0 rather than stopping the run.
        size = bytes ? bytes->size() : 0;
        benchmark::DoNotOptimize(size);
    }
    // The size of the last iteration's output, in decimal megabytes.
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image->byteCount()));
}
BENCHMARK(JpegEncode)->ArgName("full_size")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void HeifEncode(benchmark::State& state) {
    // Without an HEVC encoder both cases are skipped with a message rather than timed.
    if (!HeifEncoder::isAvailable()) {
        state.SkipWithError("no HEVC encoder");
        return;
    }
    const SharedImage& image = state.range(0) ? fullSize() : reduced();
    std::size_t size = 0;
    for (auto _ : state) {
        const auto bytes = HeifEncoder::encode(image, 90, exif(), SrgbProfile::iccBytes());
        size = bytes ? bytes->size() : 0;
        benchmark::DoNotOptimize(size);
    }
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image->byteCount()));
}
// Each case is fixed at two iterations instead of a count chosen by the library.
BENCHMARK(HeifEncode)
    ->ArgName("full_size")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace
} // namespace sorvin
