/*
 * Turns label text into GL textures and keeps them for reuse from frame to frame. Opening loads
 * the font bytes into memory; fonts are then opened from those bytes by size and weight as labels
 * need them. A lookup either marks a cached texture as used in this frame or renders, crops and
 * uploads a new one. The end of each frame drops textures left unused too long and keeps their map
 * nodes for later labels. Calls that create or delete textures need the GL context current.
 */
#include "platform/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>

#include "platform/assets.h"

namespace platform {

const char* const kDefaultFontPath = "fonts/DejaVuSans.ttf";

namespace {
constexpr uint64_t kKeepFrames = 120;  // about two seconds at 60 frames a second
constexpr size_t kMaxTextures = 512;
constexpr size_t kMaxFontBytes = 32u << 20;
constexpr size_t kSpareNodes = 64;       // made at the start, ready for the first new labels
constexpr size_t kSpareTextLength = 47;  // the text each of those holds without growing
}  // namespace

// Fonts must be closed before TTF_Quit, which runs only if this object's TTF_Init succeeded.
TextCache::~TextCache() {
  releaseTextures();
  for (auto& [size, f] : fonts_)
    if (f) TTF_CloseFont(f);
  if (ttfStarted_) TTF_Quit();
}

bool TextCache::open(const std::string& fontPath) {
  path_ = !fontPath.empty() && fontPath.front() == '/' ? fontPath : assetPath(fontPath);
  // Every open size reads from the bytes about to be replaced.
  clear();
  // Lets a later open recover after a failed one; while the flag is set, get returns null.
  failed_ = false;
  regular_.clear();
  bold_.clear();
  std::string why;
  if (!readThroughSdl(path_, regular_, why, kMaxFontBytes)) {
    failed_ = true;
    report_("cannot read the font: " + why + "; labels are not drawn");
    return false;
  }
  // The bold sibling is optional: titles are drawn in the regular face without it.
  if (size_t dot = path_.rfind(".ttf"); dot != std::string::npos && dot + 4 == path_.size())
    if (!readThroughSdl(path_.substr(0, dot) + "-Bold.ttf", bold_, why, kMaxFontBytes))
      bold_.clear();
  if (!ttfStarted_) {
    if (TTF_Init() != 0) {
      failed_ = true;
      report_(std::string("cannot start SDL_ttf (") + TTF_GetError() + "); labels are not drawn");
      return false;
    }
    ttfStarted_ = true;
  }
  // This capacity is also the limit endFrame keeps to, so storing a spare node there never
  // reallocates.
  spare_.reserve(kMaxTextures);
  while (spare_.size() < kSpareNodes) {
    // A map node can only be made by inserting it. The sizes -1, -2 and so on keep these keys
    // distinct, and the node is taken out again at once.
    Key key{std::string(), -static_cast<int>(spare_.size()) - 1, 0, 0};
    key.text.reserve(kSpareTextLength);
    spare_.push_back(textures_.extract(textures_.emplace(std::move(key), Texture{}).first));
  }
  // Opened once here to find out now, not at the first label, whether the file is usable.
  if (!font(32, Weight::Regular)) {
    failed_ = true;
    report_("cannot open the font " + path_ + " (" + TTF_GetError() + "); labels are not drawn");
    return false;
  }
  return true;
}

_TTF_Font* TextCache::font(int pixelSize, Weight weight) {
  auto key = std::make_pair(pixelSize, static_cast<int>(weight));
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  auto openFrom = [pixelSize](const std::string& bytes) -> TTF_Font* {
    if (bytes.empty()) return nullptr;
    // SDL reads these bytes in place, so regular_ and bold_ must stay unchanged while a font is
    // open. The 1 below hands the stream to SDL_ttf to close.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    return rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
  };
  TTF_Font* f = weight == Weight::Bold ? openFrom(bold_) : nullptr;
  if (!f) f = openFrom(regular_);
  if (f) TTF_SetFontWrappedAlign(f, TTF_WRAPPED_ALIGN_CENTER);
  // A null result is stored too, so a size that failed is not tried again until clear.
  fonts_[key] = f;
  return f;
}

// The pointer stays valid while its entry is in the map, so callers must not hold it past endFrame
// or clear. Null means there is nothing to draw.
const TextCache::Texture* TextCache::get(const std::string& text, int pixelSize, int wrapWidth,
                                         Weight weight) {
  if (failed_ || text.empty()) return nullptr;
  pixelSize = std::clamp(pixelSize, 4, 256);
  wrapWidth = std::max(wrapWidth, 0);
  KeyView view{text, pixelSize, wrapWidth, static_cast<int>(weight)};
  if (auto it = textures_.find(view); it != textures_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  if (textures_.size() >= kMaxTextures) return nullptr;  // endFrame makes room again
  TTF_Font* f = font(pixelSize, weight);
  SDL_Surface* rendered =
      f ? TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                         static_cast<Uint32>(wrapWidth))
        : nullptr;
  // RGBA32 means bytes in the order R, G, B, A on any machine, which the alpha test and the GL
  // upload below rely on.
  SDL_Surface* rgba =
      rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
  if (rendered) SDL_FreeSurface(rendered);
  if (!rgba) {
    // Only the first failure is reported; the label is not cached, so each later call tries it
    // again.
    if (!renderFailureTold_) {
      renderFailureTold_ = true;
      report_(std::string("cannot render the label \"") + text + "\": " + TTF_GetError());
    }
    return nullptr;
  }
  Texture t;
  t.width = rgba->w;
  t.height = rgba->h;
  t.lastUsed = frame_;
  t.serial = nextSerial_++;
  // A wrapped label's box is as wide as its wrap, mostly clear: only the ink is kept and drawn,
  // with a clear texel on each side, so that filtering at its edge reads what it read in the box.
  const auto* px = static_cast<const uint8_t*>(rgba->pixels);
  // The bounds start inverted, so x1 stays -1 for a label without ink.
  int x0 = t.width, x1 = -1, y0 = t.height, y1 = -1;
  for (int y = 0; y < t.height; ++y) {
    const uint8_t* row = px + static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch);
    for (int x = 0; x < t.width; ++x)
      if (row[x * 4 + 3] != 0) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  }
  if (x1 >= 0) {
    // Ink in columns 10 to 20 of a wide box gives left 9 and width 22 - 9 = 13, columns 9 to 21.
    t.left = std::max(x0 - 1, 0);
    t.top = std::max(y0 - 1, 0);
    t.inkWidth = std::min(x1 + 2, t.width) - t.left;
    t.inkHeight = std::min(y1 + 2, t.height) - t.top;
  }
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Row length and skips make GL read just the ink rectangle out of the full surface, without a
  // cropped copy.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, t.left);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, t.top);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, std::max(t.inkWidth, 1), std::max(t.inkHeight, 1), 0,
               GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
  // Unpack settings belong to the context, so they are reset or later uploads would read from the
  // wrong place.
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  SDL_FreeSurface(rgba);
  if (spare_.empty())
    return &(textures_[Key{text, pixelSize, wrapWidth, static_cast<int>(weight)}] = t);
  auto node = std::move(spare_.back());
  spare_.pop_back();
  // The key can be changed only while the node is outside the map; assign reuses the string's
  // storage when the text fits.
  node.key().text.assign(text);
  node.key().size = pixelSize;
  node.key().wrap = wrapWidth;
  node.key().weight = static_cast<int>(weight);
  node.mapped() = t;
  return &textures_.insert(std::move(node)).position->second;
}

void TextCache::clear() {
  releaseTextures();
  for (auto& [size, f] : fonts_)
    if (f) TTF_CloseFont(f);
  fonts_.clear();
}

void TextCache::releaseTextures() {
  for (auto& [key, t] : textures_) glDeleteTextures(1, &t.id);
  textures_.clear();
}

// Forgets the textures without deleting them, for when their context is gone: in a new one the
// same ids could name other textures. Fonts stay open.
void TextCache::abandonTextures() {
  textures_.clear();
}

void TextCache::endFrame() {
  ++frame_;
  for (auto it = textures_.begin(); it != textures_.end();) {
    // With 120 frames kept, a label last used in frame 10 goes when the counter reaches 131.
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      glDeleteTextures(1, &it->second.id);
      // Taken first, because extract and erase both leave the current iterator unusable for
      // stepping on.
      auto next = std::next(it);
      if (spare_.size() < spare_.capacity())
        spare_.push_back(textures_.extract(it));
      else
        textures_.erase(it);
      it = next;
    } else {
      ++it;
    }
  }
}

}  // namespace platform
