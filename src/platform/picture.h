#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/routine.h"
#include "platform/service.h"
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

// One decode or encode handed to the picture worker. The Pictures service
// fills it in and marks it done at frame step 2, on the main thread, at the
// earliest in the frame after it was handed over.
class PictureWork : public std::enable_shared_from_this<PictureWork> {
 public:
  [[nodiscard]] bool done() const { return done_; }
  // A decode's picture, or why its bytes were refused.
  [[nodiscard]] const DecodedPicture& picture() const { return picture_; }
  // An encode's JPEG bytes; empty when the picture could not be encoded.
  [[nodiscard]] const std::vector<std::uint8_t>& jpeg() const { return jpeg_; }

  // Awaited in a timed routine: resumes in the frame the work is delivered.
  //   auto decoded = co_await pictures.decode(bytes);
  using Wait = WaitDone<PictureWork>;
  [[nodiscard]] Wait wait() { return wait_done(shared_from_this()); }

 private:
  friend class Pictures;
  bool done_ = false;
  DecodedPicture picture_;
  std::vector<std::uint8_t> jpeg_;
};

inline PictureWork::Wait operator co_await(const std::shared_ptr<PictureWork>& work) {
  return work->wait();
}

// Decodes and encodes pictures on a worker thread, so that a big picture
// never holds up a frame. Work whose handle nobody holds any more (its
// routine ended with its object) is skipped and its result dropped.
class Pictures : public Service {
 public:
  explicit Pictures(World& world);
  ~Pictures() override;

  // decode_picture() of the bytes, off the frame.
  std::shared_ptr<PictureWork> decode(std::vector<std::uint8_t> bytes);
  // encode_jpeg() of the picture, off the frame.
  std::shared_ptr<PictureWork> encode_jpeg(std::shared_ptr<const Texture> picture,
                                           int quality = 75);

  // Waits up to `limit_seconds` of real time for work in flight to finish;
  // returns at once when none is in flight. Runs on a fixed clock step
  // frames far faster than a decode and pace themselves on this.
  void wait_for_progress(double limit_seconds);
  // Work handed over and not yet delivered.
  [[nodiscard]] std::size_t pending() const;

  void on_deliver() override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
