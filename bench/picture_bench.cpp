// Drawing a small part of a picture that has an alpha companion, as a skin's icon strip is
// drawn: 400 draws of one 24 x 24 icon from a 256 x 192 strip, timed beside the same draws
// from a picture that is only the 24 x 24 icon. Counter `ratio`: the strip's time over the
// single icon's (1 = the size of the whole picture costs nothing per draw).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "skin/gfx/picture_ref.h"
#include "tests/skin/png_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int icon_side = 24;
constexpr int draws = 400;

void write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
    png_fixture::Image image;
    image.width = width;
    image.height = height;
    png_fixture::Bytes file = png_fixture::write_with_libpng(image);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// A colour picture and its "_8" alpha companion beside the bench skin.
void write_alpha_picture(const std::filesystem::path& folder, const std::string& name, std::uint32_t width,
                         std::uint32_t height) {
    write_png(folder / (name + ".png"), width, height);
    write_png(folder / (name + "_8.png"), width, height);
}

double seconds_of_draws(const skinner::PictureRef& picture, skinner::PixelImage& target) {
    auto start = Clock::now();
    for (int i = 0; i < draws; ++i) {
        int const x = (i % 10) * icon_side;
        int const y = (i / 10 % 10) * icon_side;
        picture.draw(target, {x, y}, {icon_side, icon_side});
    }
    benchmark::DoNotOptimize(target.pixels.data());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void AlphaIconFromStripAgainstSingleIcon(benchmark::State& state) {
    std::filesystem::path device = std::filesystem::temp_directory_path() / "sonbrix-bench-alpha";
    std::filesystem::create_directories(device / "fs" / "skin");
    setenv("SONBRIX_DEVICE", device.c_str(), 1);
    write_alpha_picture(device / "fs" / "skin", "Strip", 256, 192);
    write_alpha_picture(device / "fs" / "skin", "Icon", icon_side, icon_side);
    skinner::set_picture_loader(std::make_shared<skinner::PictureLoader>(
        [](const std::vector<std::uint8_t>&, int) { return std::optional<skinner::PixelImage>(); }, 32));
    {
        skinner::PictureRef strip(u"\\skin\\Test.skin", u"Strip", false);
        skinner::PictureRef icon(u"\\skin\\Test.skin", u"Icon", false);
        // The fourth icon of the strip's second row.
        POINT const part{3 * icon_side, icon_side};
        strip.set_points(part, part, {part.x + icon_side, part.y + icon_side}, {part.x + icon_side, part.y + icon_side});
        icon.set_points({0, 0}, {0, 0}, {icon_side, icon_side}, {icon_side, icon_side});
        if (!strip.get_picture() || !strip.get_picture()->has_alpha() || !icon.get_picture() ||
            !icon.get_picture()->has_alpha()) {
            state.SkipWithError("the alpha pictures did not load");
        } else {
            skinner::PixelImage screen(240, 320);
            double from_strip = 0;
            double from_icon = 0;
            for (auto _ : state) {
                from_strip += seconds_of_draws(strip, screen);
                from_icon += seconds_of_draws(icon, screen);
            }
            state.counters["strip_ms"] = from_strip * 1000 / double(state.iterations());
            state.counters["icon_ms"] = from_icon * 1000 / double(state.iterations());
            state.counters["ratio"] = from_icon > 0 ? from_strip / from_icon : 0;
        }
    }
    skinner::set_picture_loader(nullptr);
    std::filesystem::remove_all(device);
}

}  // namespace

BENCHMARK(AlphaIconFromStripAgainstSingleIcon)->Unit(benchmark::kMillisecond);
