// cadre-promo-pictures: draws the two pictures of the game our "more games"
// panel promotes (Tessarium, a tile-matching game of ours) and writes them
// where the content server serves them:
//
//   cadre-promo-pictures [DIR]      (default assets/remote/moregame)
//
// icon.png is 256 x 256, start.jpg 640 x 360. Both are drawn from shapes, so
// running the tool again gives the same files.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#ifndef CADRE_PROMO_DIR
#define CADRE_PROMO_DIR "assets/remote/moregame"
#endif

namespace {

struct Color {
  float r, g, b;
};

Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A picture drawn with 4 x 4 samples a pixel, so edges are smooth.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), pixels_(width * height) {}

  // Paints where `inside(x, y)` holds (coordinates in pixels), by coverage.
  template <class Shape, class Paint>
  void fill(Shape inside, Paint paint) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy) {
          for (int sx = 0; sx < 4; ++sx) {
            if (inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f)) ++hits;
          }
        }
        if (hits == 0) continue;
        Color& pixel = pixels_[y * width_ + x];
        pixel = mix(pixel, paint(x + 0.5f, y + 0.5f), static_cast<float>(hits) / 16.0f);
      }
    }
  }

  [[nodiscard]] std::vector<std::uint8_t> rgb() const {
    std::vector<std::uint8_t> out;
    out.reserve(pixels_.size() * 3);
    for (const Color& c : pixels_) {
      for (float v : {c.r, c.g, c.b}) {
        out.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)));
      }
    }
    return out;
  }
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }

 private:
  int width_;
  int height_;
  std::vector<Color> pixels_;
};

auto everywhere() {
  return [](float, float) { return true; };
}
auto solid(Color c) {
  return [c](float, float) { return c; };
}
// A vertical gradient from `top` at y0 to `bottom` at y1.
auto vertical(Color top, Color bottom, float y0, float y1) {
  return [=](float, float y) {
    return mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f));
  };
}
auto rounded_box(float cx, float cy, float half_w, float half_h, float radius) {
  return [=](float x, float y) {
    const float dx = std::max(std::abs(x - cx) - (half_w - radius), 0.0f);
    const float dy = std::max(std::abs(y - cy) - (half_h - radius), 0.0f);
    return dx * dx + dy * dy <= radius * radius;
  };
}
auto diamond(float cx, float cy, float half) {
  return [=](float x, float y) { return std::abs(x - cx) + std::abs(y - cy) <= half; };
}
auto circle(float cx, float cy, float radius) {
  return [=](float x, float y) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  };
}

constexpr std::array<Color, 4> tile_colors = {{
    {0.95f, 0.30f, 0.36f},  // ruby
    {0.98f, 0.77f, 0.20f},  // amber
    {0.22f, 0.78f, 0.50f},  // jade
    {0.25f, 0.60f, 0.98f},  // sapphire
}};

// A gem tile: a rounded square in its colour with a lighter diamond cut.
void gem_tile(Canvas& canvas, float cx, float cy, float half, Color color) {
  canvas.fill(
      rounded_box(cx, cy, half, half, half * 0.28f),
      vertical(mix(color, {1, 1, 1}, 0.15f), mix(color, {0, 0, 0}, 0.25f), cy - half, cy + half));
  canvas.fill(diamond(cx, cy, half * 0.62f), solid(mix(color, {1, 1, 1}, 0.45f)));
  canvas.fill(diamond(cx - half * 0.18f, cy - half * 0.18f, half * 0.16f), solid({1, 1, 1}));
}

Canvas draw_icon() {
  Canvas icon(256, 256);
  icon.fill(everywhere(), vertical({0.36f, 0.16f, 0.62f}, {0.14f, 0.07f, 0.30f}, 0, 256));
  icon.fill(circle(128, 128, 118), solid({0.44f, 0.22f, 0.72f}));
  for (int i = 0; i < 4; ++i) {
    const float cx = 80.0f + static_cast<float>(i % 2) * 96.0f;
    const float cy = 80.0f + static_cast<float>(i / 2) * 96.0f;
    gem_tile(icon, cx, cy, 42.0f, tile_colors[static_cast<std::size_t>(i)]);
  }
  return icon;
}

Canvas draw_start() {
  Canvas start(640, 360);
  start.fill(everywhere(), vertical({0.20f, 0.42f, 0.86f}, {0.62f, 0.36f, 0.86f}, 0, 360));
  // Soft light behind the board.
  start.fill(circle(320, 380, 300), solid({0.70f, 0.50f, 0.92f}));
  start.fill(rounded_box(320, 250, 250, 96, 24), solid({0.16f, 0.10f, 0.32f}));
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 6; ++col) {
      const auto colour = tile_colors[static_cast<std::size_t>((row * 3 + col) % 4)];
      gem_tile(start, 115.0f + static_cast<float>(col) * 82.0f,
               210.0f + static_cast<float>(row) * 80.0f, 34.0f, colour);
    }
  }
  // The title gem above the board.
  gem_tile(start, 320, 82, 60, tile_colors[3]);
  return start;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : CADRE_PROMO_DIR;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const Canvas icon = draw_icon();
  const Canvas start = draw_start();
  const std::string icon_path = (dir / "icon.png").string();
  const std::string start_path = (dir / "start.jpg").string();
  const std::vector<std::uint8_t> icon_rgb = icon.rgb();
  const std::vector<std::uint8_t> start_rgb = start.rgb();
  if (stbi_write_png(icon_path.c_str(), icon.width(), icon.height(), 3, icon_rgb.data(),
                     icon.width() * 3) == 0 ||
      stbi_write_jpg(start_path.c_str(), start.width(), start.height(), 3, start_rgb.data(), 90) ==
          0) {
    std::cerr << "cadre-promo-pictures: cannot write into " << dir << "\n";
    return 1;
  }
  std::cout << icon_path << "\n" << start_path << "\n";
  return 0;
}
