/*
 * Turns strings into textures with SDL_ttf and copies them to the renderer. Drawing asks for a
 * texture by text, size and colour; a miss opens the font at that size if needed, renders the
 * string and stores the result, dropping old entries when the cache is full. A font failure is
 * remembered, after which strings not already cached are silently skipped.
 */
#include "render/text_painter.h"

#include <algorithm>
#include <vector>

#include "platform/log.h"

namespace render {

namespace {
constexpr std::size_t cache_limit = 512;
}

TextPainter::TextPainter(SDL_Renderer* renderer, std::string font_path)
    : renderer_(renderer), font_path_(std::move(font_path)) {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    engine::log(std::string("text: cannot start the font library: ") + TTF_GetError());
    fonts_failed_ = true;
  }
}

// Must run while the renderer and the font library are still alive, since both the textures and
// the fonts are released through them.
TextPainter::~TextPainter() {
  for (auto& [key, entry] : cache_) SDL_DestroyTexture(entry.texture);
  for (auto& [size, f] : fonts_) TTF_CloseFont(f);
}

TTF_Font* TextPainter::font(int pixel_size) {
  if (fonts_failed_) return nullptr;
  pixel_size = std::clamp(pixel_size, 6, 200);
  if (auto found = fonts_.find(pixel_size); found != fonts_.end()) return found->second;
  TTF_Font* f = TTF_OpenFont(font_path_.c_str(), pixel_size);
  if (f == nullptr) {
    engine::log("text: cannot open the font " + font_path_ + ": " + TTF_GetError());
    // One failure at any size stops all later font lookups, so the log gets a single message
    // instead of one per string and frame.
    fonts_failed_ = true;
    return nullptr;
  }
  fonts_[pixel_size] = f;
  return f;
}

TextPainter::Entry* TextPainter::texture_for(const std::string& text, int pixel_size, SDL_Color color) {
  // The text comes last because it may hold any character, while the fields before it are only
  // numbers. White "5$" at 24 pixels gives "24|255,255,255,255|5$".
  const std::string key = std::to_string(pixel_size) + "|" + std::to_string(color.r) + "," +
                          std::to_string(color.g) + "," + std::to_string(color.b) + "," +
                          std::to_string(color.a) + "|" + text;
  ++clock_;
  if (auto found = cache_.find(key); found != cache_.end()) {
    found->second.last_used = clock_;
    return &found->second;
  }
  TTF_Font* f = font(pixel_size);
  if (f == nullptr || text.empty()) return nullptr;
  SDL_Surface* surface = TTF_RenderUTF8_Blended(f, text.c_str(), color);
  if (surface == nullptr) return nullptr;
  Entry entry;
  entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
  entry.width = surface->w;
  entry.height = surface->h;
  entry.last_used = clock_;
  SDL_FreeSurface(surface);
  if (entry.texture == nullptr) return nullptr;
  // Evicting before the insert keeps the new entry out of reach of the cut. The returned pointer
  // survives rehashing, but only lasts until a later eviction removes its entry.
  if (cache_.size() >= cache_limit) evict();
  return &(cache_[key] = entry);
}

void TextPainter::evict() {
  // Drop the older half.
  std::vector<std::uint64_t> ages;
  ages.reserve(cache_.size());
  for (const auto& [key, e] : cache_) ages.push_back(e.last_used);
  std::nth_element(ages.begin(), ages.begin() + static_cast<std::ptrdiff_t>(ages.size() / 2), ages.end());
  // Each lookup advances the clock and stamps at most one entry, so the stamps are distinct. With
  // 512 entries the cut is the 257th oldest stamp, so 256 go and 256 stay.
  const std::uint64_t cut = ages[ages.size() / 2];
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (it->second.last_used < cut) {
      SDL_DestroyTexture(it->second.texture);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

SDL_Point TextPainter::measure(const std::string& text, int pixel_size) {
  TTF_Font* f = font(pixel_size);
  int w = 0;
  int h = 0;
  if (f != nullptr) TTF_SizeUTF8(f, text.c_str(), &w, &h);
  return {w, h};
}

void TextPainter::draw(const std::string& text, float x, float y, int pixel_size, SDL_Color color,
                       Align align, bool outline) {
  if (outline) {
    const SDL_Color shadow{20, 20, 30, color.a};
    for (const auto& [dx, dy] : {std::pair{-1.5f, 0.0f}, {1.5f, 0.0f}, {0.0f, -1.5f}, {0.0f, 1.5f}}) {
      // Passing false for the outline ends the recursion after one level. The four copies share
      // one cached texture, and the text itself is then drawn over them.
      draw(text, x + dx, y + dy, pixel_size, shadow, align, false);
    }
  }
  Entry* e = texture_for(text, pixel_size, color);
  if (e == nullptr) return;
  float left = x;
  if (align == Align::Centre) left -= static_cast<float>(e->width) * 0.5f;
  if (align == Align::Right) left -= static_cast<float>(e->width);
  const SDL_FRect dst{left, y - static_cast<float>(e->height) * 0.5f, static_cast<float>(e->width),
                      static_cast<float>(e->height)};
  SDL_RenderCopyF(renderer_, e->texture, nullptr, &dst);
}

}  // namespace render
