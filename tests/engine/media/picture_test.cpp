/*
 * Round-trips pictures through the JPEG encoder and decoder, then checks the background picture
 * worker and whole-file reading and writing. A generated checkerboard is the known input: it is
 * encoded, decoded and compared by size and by a few pixels. The direct calls are tested first;
 * after them a component awaits the same decoding in a routine, and its result arrives only while
 * the world is being stepped. Failures are returned as values, so the tests look for a reason in a
 * decoded picture's error, a non-empty string from a write and an empty optional from a read.
 */
#include "platform/picture.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/settings.h"
#include "platform/world.h"
#include "support/loopback_server.h"
#include "support/test_world.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Squares are 8 pixels wide and the one at the origin is dark. Pixel (12, 4) lies in square (1,
// 0), whose sum is odd, so it is light: red 230, blue 30. Pixel (4, 4) lies in square (0, 0) and
// is dark: red 40, blue 200. Green is the same in both, so only red and blue tell the squares
// apart.
engine::Texture checker(int width, int height) {
  engine::Texture texture;
  texture.width = width;
  texture.height = height;
  texture.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = &texture.rgba[(static_cast<std::size_t>(y) * width + x) * 4u];
      const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
      px[0] = dark ? 40 : 230;
      px[1] = 120;
      px[2] = dark ? 200 : 30;
      px[3] = 255;
    }
  }
  return texture;
}

// A PNG's signature and header chunk naming a picture of that size; no pixels.
Bytes png_header(std::uint32_t width, std::uint32_t height) {
  Bytes bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (const std::uint32_t v : {width, height}) {
    // PNG stores numbers with the high byte first: 4097 becomes 0, 0, 16, 1.
    for (int shift = 24; shift >= 0; shift -= 8)
      bytes.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  // The 13 bytes announced above are the two sizes (8 bytes) and the first five of these; the last
  // four fill the checksum's place with zeros.
  for (const std::uint8_t b : {8, 6, 0, 0, 0, 0, 0, 0, 0}) bytes.push_back(b);  // + CRC
  return bytes;
}

Bytes text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Picture, JpegAtQuality75ReadsBackAtItsSizeAndColours) {
  const engine::Texture original = checker(96, 40);
  const Bytes jpeg = engine::encode_jpeg(original);
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  // Leaving the quality out must give a larger file than quality 10, which would fail if the
  // argument were ignored.
  EXPECT_GT(jpeg.size(), engine::encode_jpeg(original, 10).size()) << "the quality is passed on";

  const engine::DecodedPicture back = engine::decode_picture(jpeg);
  ASSERT_TRUE(back.ok()) << back.error;
  EXPECT_TRUE(back.texture->valid());
  EXPECT_EQ(back.texture->width, 96);
  EXPECT_EQ(back.texture->height, 40);
  // The middle of a light square stays light red, of a dark square blue.
  const auto pixel = [&](int x, int y) { return &back.texture->rgba[(y * 96 + x) * 4]; };
  // JPEG is lossy, so the bounds leave room below the original 230 and 200.
  EXPECT_GT(pixel(12, 4)[0], 180);
  EXPECT_GT(pixel(4, 4)[2], 150);
  // JPEG carries no alpha, so the decoder has to fill in 255 itself.
  EXPECT_EQ(pixel(4, 4)[3], 255);
}

TEST(Picture, AnEmptyTextureEncodesToNothing) {
  EXPECT_TRUE(engine::encode_jpeg(engine::Texture{}).empty());
}

TEST(Picture, BytesThatAreNoPictureOrOverALimitAreRefusedWithAReason) {
  const Bytes jpeg = engine::encode_jpeg(checker(64, 64));
  // Half the file still begins as a JPEG does, so it must be reported as damaged and not as an
  // unknown format.
  const Bytes truncated(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
  Bytes oversized = jpeg;
  // Zeros are appended to a whole JPEG until it is one byte too long, so its length is the only
  // thing that changed.
  oversized.resize(engine::max_picture_bytes + 1, 0);
  const struct {
    const char* name;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"nothing", {}, "not a PNG or JPEG"},
      {"an HTML page", text_bytes("<!DOCTYPE html><html><body>Not found</body></html>"),
       "not a PNG or JPEG"},
      {"a GIF", text_bytes("GIF89a\x01\x00\x01\x00"), "not a PNG or JPEG"},
      {"20,000 pixels wide by its header", png_header(20000, 10), "over the limit"},
      {"4097 pixels high by its header", png_header(16, 4097), "over the limit"},
      {"a truncated JPEG", truncated, "damaged"},
      {"a PNG header without pixels", png_header(16, 16), "damaged"},
      {"a body over 8 MB", oversized, "over the limit"},
  };
  for (const auto& c : cases) {
    const engine::DecodedPicture picture = engine::decode_picture(c.bytes);
    EXPECT_FALSE(picture.ok()) << c.name;
    // Only a part of the message is compared, which leaves the rest of its wording free to change.
    EXPECT_NE(picture.error.find(c.reason), std::string::npos) << c.name << ": " << picture.error;
  }
}

// A routine that decodes bytes on the picture worker and keeps what came back.
class Decoder : public engine::Component {
 public:
  // Must be set before the step that runs the start hook, because the routine passes the bytes on
  // from there.
  Bytes bytes;
  std::shared_ptr<engine::PictureWork> result;
  std::uint64_t handed_over = 0;
  std::uint64_t resumed = 0;

  void start() override { start_routine(run()); }

 private:
  engine::Routine run() {
    handed_over = world().frame_count();
    // The routine is suspended here until the work is delivered. Nothing suspends it again
    // afterwards, so a test that sees a non-null result can rely on the resumed frame number too.
    auto decoded = co_await world().service<engine::Pictures>().decode(bytes);
    resumed = world().frame_count();
    result = std::move(decoded);
  }
};

TEST(Pictures, AWorkerDecodesAndEncodesAndDeliversOnALaterFrame) {
  // Declared before the world, so it is destroyed after it: locals go in reverse order.
  testing_support::TempDir dir;
  engine::World world(testing_support::headless_settings(dir.str()));
  auto& pictures = world.service<engine::Pictures>();
  const Bytes jpeg = engine::encode_jpeg(checker(96, 40));
  const struct {
    const char* name;
    Bytes bytes;
    const char* reason;  // empty: decoded
  } cases[] = {
      {"a JPEG", jpeg, ""},
      {"an HTML page", text_bytes("<html>missing</html>"), "not a PNG or JPEG"},
      {"20,000 pixels wide by its header", png_header(20000, 10), "over the limit"},
  };
  for (const auto& c : cases) {
    auto* decoder = world.create_object(c.name).add_component<Decoder>();
    decoder->bytes = c.bytes;
    ASSERT_TRUE(testing_support::step_until(world, [&] { return decoder->result != nullptr; }))
        << c.name;
    // Strictly greater: even a refusal must wait for a later frame, so the waiting code sees one
    // order of events whatever the bytes are.
    EXPECT_GT(decoder->resumed, decoder->handed_over) << c.name << ": never in the same frame";
    const engine::DecodedPicture& picture = decoder->result->picture();
    if (*c.reason == '\0') {
      ASSERT_TRUE(picture.ok()) << picture.error;
      EXPECT_EQ(picture.texture->width, 96);
    } else {
      EXPECT_FALSE(picture.ok()) << c.name;
      EXPECT_NE(picture.error.find(c.reason), std::string::npos) << c.name << ": " << picture.error;
    }
  }

  const auto encoded = pictures.encode_jpeg(engine::decode_picture(jpeg).texture, 75);
  // Gives the worker time to get on without stepping the world. The work must still not count as
  // done, since delivery belongs to the step.
  pictures.wait_for_progress(5.0);
  EXPECT_FALSE(encoded->done()) << "delivered at a frame's step 2 only";
  ASSERT_TRUE(testing_support::step_until(world, [&] { return encoded->done(); }));
  EXPECT_TRUE(engine::decode_picture(encoded->jpeg()).ok());
  // A null texture still yields a work object that is delivered like any other, with no bytes in
  // it.
  const auto nothing = pictures.encode_jpeg(nullptr);
  ASSERT_TRUE(testing_support::step_until(world, [&] { return nothing->done(); }));
  EXPECT_TRUE(nothing->jpeg().empty());
  // Every request above has been delivered, including the refused ones, so none may still be
  // counted.
  EXPECT_EQ(pictures.pending(), 0u);
}

TEST(Pictures, AnObjectDestroyedDuringItsDecodeIsNeverResumed) {
  testing_support::TempDir dir;
  engine::World world(testing_support::headless_settings(dir.str()));
  const Bytes jpeg = engine::encode_jpeg(checker(512, 512));
  auto& object = world.create_object("decoder");
  object.add_component<Decoder>()->bytes = jpeg;
  world.step();  // the start hook hands the bytes over
  // One step has started the routine and handed the bytes over, but the result has not been
  // delivered yet. The object is therefore destroyed while its routine is waiting.
  ASSERT_EQ(world.service<engine::Pictures>().pending(), 1u);
  world.destroy(&object);
  world.step();
  // The decode is still seen through to delivery after its object has gone; only the routine must
  // not come back.
  ASSERT_TRUE(testing_support::step_until(
      world, [&] { return world.service<engine::Pictures>().pending() == 0; }));
  EXPECT_EQ(world.routine_count(), 0u);
  // And a world closed with a decode in flight.
  world.create_object("second").add_component<Decoder>()->bytes = jpeg;
  // The test ends right after this step and its check, so the world's destructor runs with the
  // work still pending.
  world.step();
  EXPECT_EQ(world.service<engine::Pictures>().pending(), 1u);
}

TEST(Files, ANameFitsWithTheTemporaryNameItIsWrittenThrough) {
  // 250 characters is the longest name accepted. The writes below confirm the same border on the
  // real file system, where an empty string means success.
  EXPECT_TRUE(engine::fits_file_name(std::string(250, 'a')));
  EXPECT_FALSE(engine::fits_file_name(std::string(251, 'a')));
  EXPECT_FALSE(engine::fits_file_name(""));
  testing_support::TempDir root;
  const engine::Settings settings =
      testing_support::headless_settings((root.path() / "data").string());
  const std::string folder = engine::persistent_data_path(settings);
  EXPECT_EQ(engine::write_all_bytes(folder + std::string(250, 'a'), text_bytes("x")), "");
  EXPECT_NE(engine::write_all_bytes(folder + std::string(251, 'a'), text_bytes("x")), "");
}

TEST(Files, TheDataFolderEndsWithASeparatorAndWritesReplaceWholeFiles) {
  testing_support::TempDir root;
  const engine::Settings settings =
      testing_support::headless_settings((root.path() / "data").string());
  const std::string folder = engine::persistent_data_path(settings);
  EXPECT_EQ(folder, (root.path() / "data").string() + "/");
  EXPECT_TRUE(std::filesystem::is_directory(folder)) << "created when missing";

  const std::string file = folder + "picture";
  EXPECT_FALSE(engine::file_exists(file));
  EXPECT_FALSE(engine::read_all_bytes(file, 100).has_value());
  // The first text is the longer one, so bytes left over from it would show after the second
  // write.
  ASSERT_EQ(engine::write_all_bytes(file, text_bytes("first version, longer")), "");
  ASSERT_EQ(engine::write_all_bytes(file, text_bytes("second")), "");
  EXPECT_TRUE(engine::file_exists(file));
  EXPECT_EQ(engine::read_all_bytes(file, 100), text_bytes("second"));
  // The file holds 6 bytes and 5 are allowed: the read gives nothing at all, not the first 5
  // bytes.
  EXPECT_FALSE(engine::read_all_bytes(file, 5).has_value()) << "longer than allowed";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left beside it";

  // A write does not create missing folders on the way; it reports an error.
  EXPECT_NE(engine::write_all_bytes(folder + "no/such/folder/file", text_bytes("x")), "");
}

}  // namespace
