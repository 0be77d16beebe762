// Label text: SDL_ttf renders a string once into a GL texture, kept while it is being drawn.
// Needs the GL context current for every call and for its destruction.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct _TTF_Font;

namespace platform {

// The game's font among its assets (copied from Debian's fonts-dejavu-core by the build).
extern const char* const kDefaultFontPath;

class TextCache {
 public:
  // The title face is the font's bold sibling (DejaVuSans-Bold beside DejaVuSans), or the regular
  // one where there is none.
  enum class Weight { Regular, Bold };
  struct Texture {
    GLuint id = 0;
    int width = 0, height = 0;  // the text's box, for laying it out
    // The part of the box the texture holds: the ink and a clear texel around it (no more of
    // the box, which is clear), from the box's left and top. Width 0 for no ink.
    int left = 0, top = 0, inkWidth = 0, inkHeight = 0;
    uint64_t lastUsed = 0;
    uint64_t serial = 0;  // unique to what it shows, from 2 up: GL reuses freed ids
  };

  explicit TextCache(std::function<void(const std::string&)> report) : report_(std::move(report)) {}
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;
  ~TextCache();

  // Starts SDL_ttf with the font, read once through SDL's files: a relative path is an asset's
  // name (platform/assets.h), an absolute one a file. False (told once, naming the file) when it
  // cannot, and labels are then not drawn.
  bool open(const std::string& fontPath);
  // White text (tinted when drawn) at `pixelSize`, wrapped at `wrapWidth` pixels (0: only at line
  // breaks) and centred line by line. Null for empty text or when it cannot be rendered.
  const Texture* get(const std::string& text, int pixelSize, int wrapWidth,
                     Weight weight = Weight::Regular);
  // Frees the textures no frame has used for a while (labels that count down make new ones).
  void endFrame();
  // Frees every texture and opened size (the font's bytes stay); `get` makes them again. The
  // context must be current.
  void clear();
  // Deletes every texture (the context must be current), or forgets them all without a GL call
  // (the context is gone); labels are rendered again when next drawn.
  void releaseTextures();
  void abandonTextures();

 private:
  _TTF_Font* font(int pixelSize, Weight weight);

  // Looked up by a view of the text, so that drawing a known label copies nothing.
  struct Key {
    std::string text;
    int size, wrap, weight;
  };
  struct KeyView {
    std::string_view text;
    int size, wrap, weight;
  };
  struct KeyLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      if (a.size != b.size) return a.size < b.size;
      if (a.wrap != b.wrap) return a.wrap < b.wrap;
      if (a.weight != b.weight) return a.weight < b.weight;
      return std::string_view(a.text) < std::string_view(b.text);
    }
  };

  std::function<void(const std::string&)> report_;
  std::string path_;
  std::string regular_, bold_;  // the font files' bytes, which every opened size reads from
  bool ttfStarted_ = false;
  bool failed_ = false;
  bool renderFailureTold_ = false;
  uint64_t frame_ = 0;
  uint64_t nextSerial_ = 2;
  std::map<std::pair<int, int>, _TTF_Font*> fonts_;  // by size and weight
  std::map<Key, Texture, KeyLess> textures_;
  // The map's nodes of textures let go, kept for the next new ones: a label whose text changes
  // (a count, a timer) then costs no allocation of ours in the frame that draws it.
  std::vector<std::map<Key, Texture, KeyLess>::node_type> spare_;
};

}  // namespace platform
