// cadre-store-pages: writes the store pages the game's store links lead to
// when the content is served without a real app store: one small HTML page a
// game, with its name and icon, for this game and for the game the
// cross-promotion feed promotes.
//
//   cadre-store-pages [--remote DIR] [--icon FILE] [--out DIR]
//
// DIR is the content folder (default assets/remote), read for moregame.json
// and the pictures it names; FILE is this game's 256 x 256 icon, as
// cadre-make-icon draws it. The pages go to <out>/<identifier>.html (default
// <remote>/store/apps/details), where a static server finds the listing
// /store/apps/details?id=<identifier> (cadre-remote-server does it itself;
// packaging/nginx-store-pages.conf is the rule for nginx). Pages of games
// no longer listed are removed. Each page carries its picture inline, so it
// shows the same wherever the folder is served from. Running the tool again
// on the same input gives the same files.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/package_name.h"

#ifndef CADRE_REMOTE_DIR
#define CADRE_REMOTE_DIR "assets/remote"
#endif
#ifndef CADRE_GAME_ICON
#define CADRE_GAME_ICON "icons/256x256/apps/com.cadreclash.game.png"
#endif

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kGameName = "Cadre Clash";
constexpr std::string_view kGameIdentifier = "com.cadreclash.game";
constexpr std::uintmax_t kMaxPictureBytes = 4 * 1024 * 1024;
// "<identifier>.html" fits a file name of 255 bytes.
constexpr std::size_t kMaxIdentifierBytes = 250;

struct Listing {
  std::string name;
  std::string identifier;
  std::string picture;  // the file's bytes
};

// The store's package names, short enough that "<id>.html" fits a file
// name. Nothing else reaches a file name.
bool package_name(std::string_view id) {
  return !id.empty() && id.size() <= kMaxIdentifierBytes && engine::is_package_name(id);
}

std::optional<std::string> read_file(const fs::path& path, std::uintmax_t limit) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error || size > limit) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return std::nullopt;
  return bytes;
}

// The picture's type from its first bytes; empty for anything but PNG and JPEG.
std::string picture_type(const std::string& bytes) {
  if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0) return "image/png";
  if (bytes.rfind("\xff\xd8\xff", 0) == 0) return "image/jpeg";
  return "";
}

std::string base64(const std::string& bytes) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const auto n = (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16) |
                   (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                   static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += digits[(n >> shift) & 63];
  }
  if (i < bytes.size()) {
    auto n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The feed's name is the maker's text: it goes into the page as text only.
std::string html_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string page(const Listing& listing) {
  const std::string name = html_text(listing.name);
  return "<!DOCTYPE html>\n"
         "<html lang=\"en\">\n"
         "<head>\n"
         "<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" +
         name +
         "</title>\n"
         "<style>body{font-family:sans-serif;margin:2em auto;max-width:28em;text-align:center}"
         "img{width:128px;height:128px;border-radius:24px}</style>\n"
         "</head>\n"
         "<body>\n"
         "<img alt=\"" +
         name + "\" src=\"data:" + picture_type(listing.picture) + ";base64," +
         base64(listing.picture) +
         "\">\n"
         "<h1>" +
         name +
         "</h1>\n"
         "<p>" +
         html_text(listing.identifier) +
         "</p>\n"
         "<p>Free</p>\n"
         "</body>\n"
         "</html>\n";
}

// A picture the feed names by an address relative to itself, inside the folder.
std::optional<std::string> feed_picture(const fs::path& remote, const std::string& address) {
  const fs::path relative(address);
  if (address.empty() || relative.is_absolute() || address.find(':') != std::string::npos) {
    return std::nullopt;
  }
  for (const auto& part : relative) {
    if (part == ".." || part == ".") return std::nullopt;
  }
  return read_file(remote / relative, kMaxPictureBytes);
}

// The promoted game, when the feed is on and names it well; a line says why not.
std::optional<Listing> promoted_game(const fs::path& remote) {
  const fs::path feed_path = remote / "moregame.json";
  const auto text = read_file(feed_path, 1024 * 1024);
  if (!text) {
    std::cerr << "cadre-store-pages: cannot read " << feed_path.string() << "\n";
    return std::nullopt;
  }
  const auto feed = nlohmann::json::parse(*text, nullptr, false);
  auto field = [&](const char* key) -> std::string {
    if (!feed.is_object() || !feed.contains(key) || !feed[key].is_string()) return "";
    return feed[key].get<std::string>();
  };
  if (field("Active") != "yes") {
    std::cerr << "cadre-store-pages: the feed promotes no game\n";
    return std::nullopt;
  }
  Listing listing{field("Name"), field("IdGame"), ""};
  if (!package_name(listing.identifier)) {
    std::cerr << "cadre-store-pages: the feed's IdGame is not a package name\n";
    return std::nullopt;
  }
  const auto picture = feed_picture(remote, field("ImageIcon"));
  if (!picture || picture_type(*picture).empty()) {
    std::cerr
        << "cadre-store-pages: the feed's ImageIcon is not a PNG or JPEG file of the folder\n";
    return std::nullopt;
  }
  listing.picture = *picture;
  return listing;
}

bool write_file(const fs::path& path, const std::string& text) {
  const fs::path temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  return !error;
}

int usage(const char* program) {
  std::cerr << "usage: " << program << " [--remote DIR] [--icon FILE] [--out DIR]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path remote = CADRE_REMOTE_DIR;
  fs::path icon = CADRE_GAME_ICON;
  std::optional<fs::path> out_arg;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage(argv[0]);
    if (arg == "--remote") {
      remote = argv[++i];
    } else if (arg == "--icon") {
      icon = argv[++i];
    } else if (arg == "--out") {
      out_arg = argv[++i];
    } else {
      return usage(argv[0]);
    }
  }
  const fs::path out = out_arg ? *out_arg : remote / "store/apps/details";

  std::vector<Listing> listings;
  const auto game_icon = read_file(icon, kMaxPictureBytes);
  if (!game_icon || picture_type(*game_icon).empty()) {
    std::cerr << "cadre-store-pages: cannot read the game's icon " << icon.string() << "\n";
    return 1;
  }
  listings.push_back({std::string(kGameName), std::string(kGameIdentifier), *game_icon});
  if (auto promoted = promoted_game(remote)) {
    if (promoted->identifier != kGameIdentifier) listings.push_back(std::move(*promoted));
  }

  std::error_code error;
  fs::create_directories(out, error);
  std::set<fs::path> written;
  for (const Listing& listing : listings) {
    const fs::path file = out / (listing.identifier + ".html");
    if (!write_file(file, page(listing))) {
      std::cerr << "cadre-store-pages: cannot write " << file.string() << "\n";
      return 1;
    }
    written.insert(file.filename());
  }
  for (const auto& entry : fs::directory_iterator(out, error)) {
    // Only what could be a store page of ours is removed.
    const fs::path& path = entry.path();
    if (path.extension() == ".html" && package_name(path.stem().string()) &&
        !written.count(path.filename())) {
      fs::remove(path, error);
    }
  }
  for (const auto& name : written) std::cout << (out / name).string() << "\n";
  return 0;
}
