#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace engine {

// Pictures from bytes and back: downloaded pictures and the ones kept on
// disk. Only PNG and JPEG are read, and only within these limits, checked on
// the header before any pixel is decoded, so a hostile file cannot make the
// game allocate a giant picture.
inline constexpr int max_picture_side = 4096;                         // pixels, each way
inline constexpr std::size_t max_picture_bytes = 8u * 1024u * 1024u;  // encoded body

struct DecodedPicture {
  std::shared_ptr<const Texture> texture;  // empty when the bytes were refused
  std::string error;                       // why they were refused

  [[nodiscard]] bool ok() const { return texture != nullptr; }
};

// Decodes a PNG or JPEG into RGBA. Refused, with a reason: more than
// max_picture_bytes, bytes that are not a PNG or JPEG, a side of more than
// max_picture_side pixels, or damaged or truncated data.
[[nodiscard]] DecodedPicture decode_picture(std::span<const std::uint8_t> bytes);

// Encodes a picture as JPEG (quality 1 to 100; alpha is dropped). Empty when
// the texture holds no valid picture.
[[nodiscard]] std::vector<std::uint8_t> encode_jpeg(const Texture& texture, int quality = 75);

}  // namespace engine
