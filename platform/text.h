// Label text: SDL_ttf renders a string once into a GL texture, kept while it is being drawn.
// Needs the GL context current for every call and for its destruction.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>

struct _TTF_Font;

namespace platform {

// The font shipped by Debian's fonts-dejavu-core.
extern const char* const kDefaultFontPath;

class TextCache {
 public:
  struct Texture {
    GLuint id = 0;
    int width = 0, height = 0;
    uint64_t lastUsed = 0;
  };

  explicit TextCache(std::function<void(const std::string&)> report) : report_(std::move(report)) {}
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;
  ~TextCache();

  // Starts SDL_ttf with the font; false (told once) when it cannot, and labels are then not drawn.
  bool open(const std::string& fontPath);
  // White text (tinted when drawn) at `pixelSize`, wrapped at `wrapWidth` pixels (0: only at line
  // breaks) and centred line by line. Null for empty text or when it cannot be rendered.
  const Texture* get(const std::string& text, int pixelSize, int wrapWidth);
  // Frees the textures no frame has used for a while (labels that count down make new ones).
  void endFrame();

 private:
  _TTF_Font* font(int pixelSize);

  std::function<void(const std::string&)> report_;
  std::string path_;
  bool ttfStarted_ = false;
  bool failed_ = false;
  bool renderFailureTold_ = false;
  uint64_t frame_ = 0;
  std::map<int, _TTF_Font*> fonts_;
  std::map<std::tuple<std::string, int, int>, Texture> textures_;
};

}  // namespace platform
