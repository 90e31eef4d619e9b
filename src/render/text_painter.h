#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

#include <SDL.h>
#include <SDL_ttf.h>

namespace render {

enum class Align { Left, Centre, Right };

// Draws text with a real font, keeping the textures of recent strings.
class TextPainter {
 public:
  TextPainter(SDL_Renderer* renderer, std::string font_path);
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;
  ~TextPainter();

  [[nodiscard]] bool ready() const { return !fonts_failed_; }
  // Draws `text` at a pixel size with its anchor point at (x, y): horizontally
  // by `align`, vertically centred.
  void draw(const std::string& text, float x, float y, int pixel_size, SDL_Color color,
            Align align = Align::Centre, bool outline = false);
  // The size the text would take.
  [[nodiscard]] SDL_Point measure(const std::string& text, int pixel_size);

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    std::uint64_t last_used = 0;
  };
  TTF_Font* font(int pixel_size);
  Entry* texture_for(const std::string& text, int pixel_size, SDL_Color color);
  void evict();

  SDL_Renderer* renderer_;
  std::string font_path_;
  bool fonts_failed_ = false;
  std::unordered_map<int, TTF_Font*> fonts_;
  std::unordered_map<std::string, Entry> cache_;
  std::uint64_t clock_ = 0;
};

}  // namespace render
