// cadre-make-icon: draws the game's icon, a gold coin behind two crossed
// swords on a blue tile, and writes it as PNG at the sizes desktops look for.
//
//   cadre-make-icon OUTPUT_DIR NAME
//
// writes OUTPUT_DIR/<N>x<N>/apps/NAME.png for each size N, the layout of an
// icon theme's folder (share/icons/hicolor).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

constexpr std::array sizes = {16, 22, 24, 32, 48, 64, 128, 256, 512};
// Samples per pixel along each axis, so the edges are smooth at every size.
constexpr int samples = 4;

struct Colour {
  float r, g, b;
};

constexpr Colour hex(std::uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
          static_cast<float>((rgb >> 8) & 0xff) / 255.0f, static_cast<float>(rgb & 0xff) / 255.0f};
}

constexpr Colour ink = hex(0x17203a);
constexpr Colour tile_top = hex(0x4a7ce8);
constexpr Colour tile_bottom = hex(0x1f3f9a);
constexpr Colour gold = hex(0xf5c542);
constexpr Colour dark_gold = hex(0xb7800f);
constexpr Colour steel = hex(0xe9eef5);
constexpr Colour leather = hex(0x7a4a22);

Colour mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Point {
  float x, y;
};

Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator*(Point a, float s) { return {a.x * s, a.y * s}; }
float dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
float length(Point a) { return std::sqrt(dot(a, a)); }

// Signed distances: negative inside the shape.
float circle(Point p, Point centre, float radius) { return length(p - centre) - radius; }

float capsule(Point p, Point a, Point b, float radius) {
  const Point ab = b - a;
  const float t = std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0f, 1.0f);
  return length(p - (a + ab * t)) - radius;
}

float rounded_square(Point p, float half, float corner) {
  const float qx = std::abs(p.x) - half + corner;
  const float qy = std::abs(p.y) - half + corner;
  const float outside = length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
  return outside + std::min(std::max(qx, qy), 0.0f) - corner;
}

// A sword from its pommel to its tip: handle, cross guard and blade, each
// with a dark outline so it reads at small sizes too.
struct Sword {
  Point pommel, tip;
};

// The colour of the icon at a point (x right, y up, both -1..1); nothing
// outside the tile.
std::optional<Colour> paint(Point p) {
  constexpr float outline = 0.035f;
  const float tile = rounded_square(p, 0.94f, 0.3f);
  if (tile > 0.0f) return std::nullopt;
  Colour c = tile > -0.05f ? ink : mix(tile_bottom, tile_top, (p.y + 1.0f) / 2.0f);
  if (circle(p, {0.0f, 0.0f}, 0.52f) < 0.0f) c = ink;
  if (circle(p, {0.0f, 0.0f}, 0.52f - outline) < 0.0f) c = dark_gold;
  if (circle(p, {0.0f, 0.0f}, 0.42f) < 0.0f) c = gold;

  for (const Sword& sword :
       {Sword{{-0.62f, -0.62f}, {0.58f, 0.58f}}, Sword{{0.62f, -0.62f}, {-0.58f, 0.58f}}}) {
    const Point along = (sword.tip - sword.pommel) * (1.0f / length(sword.tip - sword.pommel));
    const Point across = {-along.y, along.x};
    const Point guard = sword.pommel + along * 0.34f;
    const auto part = [&](float distance, Colour fill) {
      if (distance < outline) c = ink;
      if (distance < 0.0f) c = fill;
    };
    part(capsule(p, guard, sword.tip, 0.07f), steel);
    part(capsule(p, sword.pommel, guard, 0.05f), leather);
    part(capsule(p, guard + across * 0.2f, guard - across * 0.2f, 0.045f), gold);
    part(circle(p, sword.pommel, 0.085f), gold);
  }
  return c;
}

std::vector<std::uint8_t> draw(int size) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size * size * 4));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float r = 0.0f, g = 0.0f, b = 0.0f, covered = 0.0f;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          const float u =
              (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / samples) / size;
          const float v =
              (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / samples) / size;
          if (const auto c = paint({u * 2.0f - 1.0f, 1.0f - v * 2.0f})) {
            r += c->r;
            g += c->g;
            b += c->b;
            covered += 1.0f;
          }
        }
      }
      std::uint8_t* out = &pixels[static_cast<std::size_t>((y * size + x) * 4)];
      // Straight (not premultiplied) alpha, as PNG keeps it.
      const float n = std::max(covered, 1.0f);
      const auto byte = [](float value) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
      };
      out[0] = byte(r / n);
      out[1] = byte(g / n);
      out[2] = byte(b / n);
      out[3] = byte(covered / (samples * samples));
    }
  }
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " OUTPUT_DIR NAME\n";
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const std::string name = argv[2];
  for (const int size : sizes) {
    const std::string edge = std::to_string(size);
    const std::filesystem::path folder = root / (edge + "x" + edge) / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string file = (folder / (name + ".png")).string();
    const std::vector<std::uint8_t> pixels = draw(size);
    if (error || stbi_write_png(file.c_str(), size, size, 4, pixels.data(), size * 4) == 0) {
      std::cerr << "cannot write " << file << "\n";
      return 1;
    }
  }
  return 0;
}
