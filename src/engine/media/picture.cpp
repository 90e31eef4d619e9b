/*
 * Turns PNG or JPEG bytes into an RGBA texture and a texture back into JPEG bytes, both through
 * stb_image code compiled privately into this unit. Decoding runs its checks from cheapest to
 * dearest: byte count, signature, header dimensions, then the pixels. The first failure returns
 * with error set and no texture. Encoding reports failure only as an empty vector.
 */
#include "platform/picture.h"

#include <algorithm>
#include <climits>

// Only the two formats pictures come in on the web; every other reader of
// stb_image stays out of the build.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace engine {

namespace {

bool is_png(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The size test comes first because std::equal reads eight bytes from the input unchecked.
  return bytes.size() >= sizeof signature &&
         std::equal(std::begin(signature), std::end(signature), bytes.begin());
}

bool is_jpeg(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::string size_text(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// stb hands over the JPEG in pieces, so each call must append to the vector behind context rather
// than replace it.
void append_bytes(void* context, void* data, int size) {
  auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
  const auto* first = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), first, first + size);
}

}  // namespace

DecodedPicture decode_picture(std::span<const std::uint8_t> bytes) {
  DecodedPicture result;
  if (bytes.size() > max_picture_bytes) {
    result.error = "a picture of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
                   std::to_string(max_picture_bytes);
    return result;
  }
  if (!is_png(bytes) && !is_jpeg(bytes)) {
    result.error = "not a PNG or JPEG picture";
    return result;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  // Reads only the header, so excessive dimensions are refused before memory for the pixels is
  // allocated.
  if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
    result.error = std::string("unreadable picture header: ") + stbi_failure_reason();
    return result;
  }
  if (width <= 0 || height <= 0 || width > max_picture_side || height > max_picture_side) {
    result.error = "a picture of " + size_text(width, height) + " is over the limit of " +
                   size_text(max_picture_side, max_picture_side);
    return result;
  }
  // The final 4 makes stb expand grey or RGB input to RGBA; channels still receives the file's own
  // count.
  stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  if (pixels == nullptr) {
    // stb's own reason can be left over from probing another format.
    result.error = "damaged or truncated picture data";
    return result;
  }
  auto texture = std::make_shared<Texture>();
  texture->width = width;
  texture->height = height;
  // Copies four bytes per pixel, so 2 x 3 pixels give 24; stb's buffer can then be freed.
  texture->rgba.assign(
      pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
  stbi_image_free(pixels);
  result.texture = std::move(texture);
  return result;
}

std::vector<std::uint8_t> encode_jpeg(const Texture& texture, int quality) {
  std::vector<std::uint8_t> out;
  // Keeps a row's width * 4 bytes within int.
  if (!texture.valid() || texture.width > INT_MAX / 4) return out;
  const int written = stbi_write_jpg_to_func(&append_bytes, &out, texture.width, texture.height, 4,
                                             texture.rgba.data(), std::clamp(quality, 1, 100));
  // A failed write may have left some bytes behind.
  if (written == 0) out.clear();
  return out;
}

}  // namespace engine
