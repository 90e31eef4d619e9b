/*
 * Reads and writes whole files, with limits on file size and name length. A write fills a
 * neighbouring file first and then renames it over the real path, so a failed write leaves the old
 * content in place. A refused read comes back as an empty optional, and a failed write as a
 * message; an empty message means success.
 */
#include "platform/files.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/settings.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view part_suffix = ".part";
constexpr std::size_t max_name_bytes = 255;
}  // namespace

std::string persistent_data_path(const Settings& settings) {
  std::string folder = settings.resolved_data_dir();
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Callers can append a file name directly to the result, because it always ends in a slash.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::optional<std::vector<std::uint8_t>> read_all_bytes(const std::string& path,
                                                        std::size_t max_bytes) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > max_bytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that changed length under us is read again next time, not half now.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size()) || in.peek() != EOF) {
    return std::nullopt;
  }
  return bytes;
}

std::string write_all_bytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string part = path + std::string(part_suffix);
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot write " + part;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes can fail as late as the flush, so it comes before the check; a failure in the
    // destructor would go unseen.
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      fs::remove(part, ignored);
      return "cannot write " + part;
    }
  }
  std::error_code ec;
  fs::rename(part, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(part, ignored);
    return "cannot replace " + path + ": " + ec.message();
  }
  return {};
}

// The name must leave room for the suffix a write adds: 250 bytes plus 5 just reaches 255.
bool fits_file_name(std::string_view name) {
  return !name.empty() && name.size() + part_suffix.size() <= max_name_bytes;
}

}  // namespace engine
