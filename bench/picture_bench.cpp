#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/picture.h"

namespace {

// A picture of a size a feed may send, with enough detail that the codec
// has work to do (a plain colour compresses to almost nothing) and still
// within the limit on a picture's bytes once encoded.
std::shared_ptr<const engine::Texture> busy_picture(int side) {
  auto texture = std::make_shared<engine::Texture>();
  texture->width = side;
  texture->height = side;
  texture->rgba.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4u);
  std::uint32_t noise = 12345u;
  for (std::size_t i = 0; i < texture->rgba.size(); i += 4) {
    noise = noise * 1664525u + 1013904223u;
    const auto x = static_cast<std::uint32_t>((i / 4) % static_cast<std::size_t>(side));
    const auto y = static_cast<std::uint32_t>((i / 4) / static_cast<std::size_t>(side));
    texture->rgba[i] = static_cast<std::uint8_t>(x + (noise >> 29));
    texture->rgba[i + 1] = static_cast<std::uint8_t>(y);
    texture->rgba[i + 2] = static_cast<std::uint8_t>((x ^ y) >> 2);
    texture->rgba[i + 3] = 255;
  }
  return texture;
}

// What a frame that decoded a promoted game's picture itself would spend.
void BM_DecodeJpegPicture(benchmark::State& state) {
  const auto side = static_cast<int>(state.range(0));
  const std::vector<std::uint8_t> jpeg = engine::encode_jpeg(*busy_picture(side), 75);
  if (!engine::decode_picture(jpeg).ok()) {
    state.SkipWithError("the picture is refused");
    return;
  }
  for (auto _ : state) {
    const engine::DecodedPicture picture = engine::decode_picture(jpeg);
    benchmark::DoNotOptimize(picture.texture.get());
  }
}
BENCHMARK(BM_DecodeJpegPicture)->Arg(640)->Arg(4096)->Unit(benchmark::kMillisecond);

// The cache's JPEG of a picture: what a frame that encoded it itself would spend.
void BM_EncodeCacheJpeg(benchmark::State& state) {
  const auto picture = busy_picture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const std::vector<std::uint8_t> jpeg = engine::encode_jpeg(*picture, 75);
    benchmark::DoNotOptimize(jpeg.data());
  }
}
BENCHMARK(BM_EncodeCacheJpeg)->Arg(640)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
