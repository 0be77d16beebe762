/*
 * Turns a recorded run of the game into JSON text and back, and keeps it in a file. A recording
 * holds the starting state, the inputs in step order, and checkpoints that each build on the one
 * before. Writing passes from writeRecording through formatRecording to small JSON builders;
 * reading passes from readRecording through parseRecording to a parser for each kind of entry,
 * which is given the previous entry's step or checkpoint to check the order. Inputs are lists
 * without field names, so the builders and parseInput must agree on the order of fields. Parsing
 * stops at the first fault.
 */
#include "app/recording.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/progress_file.h"
#include "engine/services.h"

namespace app {

namespace {

using nlohmann::json;

// The fixed width of four digits lets formatRecording join the values of many steps without
// separators, and parseSecond cut them apart again.
std::string hex16(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04x", v);
  return buf;
}

// Takes exactly the given number of lowercase digits, as hex16 and hex64 write them; uppercase is
// refused. Each digit shifts the earlier ones up four bits: "00ff" goes 0, 0, 15, 255. More than
// 16 digits would not fit in out. After a failure out may hold a partial value.
bool parseHex(const std::string& s, size_t digits, uint64_t& out) {
  if (s.size() != digits) return false;
  out = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    out = out << 4 | static_cast<uint64_t>(d);
  }
  return true;
}

// Anything that is neither down nor motion comes out as "up", so the caller must pass one of the
// three finger events.
const char* fingerPhase(Uint32 type) {
  return type == SDL_FINGERDOWN ? "down" : type == SDL_FINGERMOTION ? "move" : "up";
}

// Gives the fields that follow the step, kind word first. An unsupported event gives null, which
// recordable uses as its test. A field added or moved here has to be added or moved in parseInput
// as well.
json eventJson(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      return {"window", e.window.event};
    case SDL_APP_WILLENTERBACKGROUND:
      return {"background"};
    case SDL_APP_DIDENTERFOREGROUND:
      return {"foreground"};
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return {e.type == SDL_KEYDOWN ? "keydown" : "keyup", static_cast<int>(e.key.keysym.scancode),
              e.key.repeat};
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      return {e.type == SDL_CONTROLLERDEVICEADDED ? "padadded" : "padremoved", e.cdevice.which};
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      return {"padbutton", e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN ? 1 : 0};
    case SDL_CONTROLLERAXISMOTION:
      return {"padaxis", e.caxis.axis, e.caxis.value};
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      return {"finger",           fingerPhase(e.type), e.tfinger.touchId,
              e.tfinger.fingerId, e.tfinger.x,         e.tfinger.y};
    case SDL_MOUSEMOTION:
      return {"mousemotion", e.motion.which, e.motion.x, e.motion.y, e.motion.xrel, e.motion.yrel};
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return {"mousebutton",   e.type == SDL_MOUSEBUTTONDOWN ? 1 : 0,
              e.button.button, e.button.which,
              e.button.x,      e.button.y};
    default:
      return {};
  }
}

// Builds one flat list with the step in front: a capture at step 90 becomes [90, "captured", 1].
// An event's fields are appended one by one so that they are not nested. An unsupported event
// would leave a list with the step alone, which parseInput refuses, so events need to pass
// recordable first.
json inputJson(const RecordedInput& in) {
  json j = json::array({in.step});
  switch (in.kind) {
    case RecordedInput::Kind::Event:
      for (auto& v : eventJson(in.event)) j.push_back(v);
      break;
    case RecordedInput::Kind::Key:
      j.push_back("key");
      j.push_back(in.source);
      j.push_back(in.key);
      j.push_back(in.down ? 1 : 0);
      break;
    case RecordedInput::Kind::Captured:
      j.push_back("captured");
      j.push_back(in.down ? 1 : 0);
      break;
    case RecordedInput::Kind::Geometry:
      j.push_back("geometry");
      for (int v : {in.a, in.b, in.c, in.d}) j.push_back(v);
      break;
    case RecordedInput::Kind::Screen:
      j.push_back("screen");
      j.push_back(in.a);
      j.push_back(in.b);
      j.push_back(in.scale);
      break;
  }
  return j;
}

// Reads one entry's fields in turn, each checked against its range; the first fault is kept.
class Fields {
 public:
  // Keeps a reference to the array, so the JSON value must outlive this object. The text in where
  // opens the fault message.
  Fields(const json& array, std::string where) : a_(array), where_(std::move(where)) {}
  // Returns lo after a fault, so the result lies within the bounds even then and a caller can cast
  // it before asking whether the read succeeded.
  int64_t integer(const char* what, int64_t lo, int64_t hi) {
    const json* v = next(what);
    if (!v) return lo;
    // fail returns nothing; the comma lets one statement record the fault and then return lo.
    if (!v->is_number_integer()) return fail(std::string(what) + " is not a whole number"), lo;
    // A number above INT64_MAX would turn negative in the conversion, so it is cut to INT64_MAX
    // first. Where hi is smaller, the range check then refuses it as too large.
    int64_t n =
        v->is_number_unsigned() && v->get<uint64_t>() > INT64_MAX ? INT64_MAX : v->get<int64_t>();
    if (n < lo || n > hi)
      return fail(std::string(what) + " " + std::to_string(n) + " is outside " +
                  std::to_string(lo) + " to " + std::to_string(hi)),
             lo;
    return n;
  }
  float number(const char* what, float lo, float hi) {
    const json* v = next(what);
    if (!v) return lo;
    if (!v->is_number()) return fail(std::string(what) + " is not a number"), lo;
    double d = v->get<double>();
    // The float bounds are widened to double for the comparison, so a bound that was itself
    // written out still passes: 0.01f is really about 0.0099999998, and it meets the same value
    // here.
    if (!std::isfinite(d) || d < lo || d > hi)
      return fail(std::string(what) + " is outside " + std::to_string(lo) + " to " +
                  std::to_string(hi)),
             lo;
    return static_cast<float>(d);
  }
  std::string word(const char* what) {
    const json* v = next(what);
    if (!v) return {};
    if (!v->is_string()) return fail(std::string(what) + " is not a word"), std::string();
    return v->get<std::string>();
  }
  // To be called after the last read, since it takes fields not yet read as a fault: [5,
  // "background", 1] leaves one over. A fault found earlier is kept and the count is skipped.
  bool done() {
    if (ok() && i_ != a_.size()) fail("has " + std::to_string(a_.size() - i_) + " fields too many");
    return ok();
  }
  bool ok() const { return why_.empty(); }
  // Later faults are dropped, because they may merely follow from the first one.
  void fail(const std::string& w) {
    if (why_.empty()) why_ = where_ + ": " + w;
  }
  const std::string& why() const { return why_; }

 private:
  // Hands out nothing once a fault is recorded, so a caller can read a whole row of fields and
  // check once at the end. The bound is tested first because indexing past the end of a const JSON
  // array is undefined.
  const json* next(const char* what) {
    if (!ok()) return nullptr;
    if (i_ >= a_.size()) {
      fail(std::string("has no ") + what);
      return nullptr;
    }
    return &a_[i_++];
  }
  const json& a_;
  std::string where_;
  size_t i_ = 0;
  std::string why_;
};

// lastStep is the step of the input before, or 0 for the first. Equal steps are accepted, so
// several inputs can share one step; a lower step is refused. in is overwritten even when the
// entry turns out to be faulty.
bool parseInput(const json& j, size_t index, uint64_t lastStep, RecordedInput& in,
                std::string& why) {
  const std::string where = "input " + std::to_string(index + 1);
  if (!j.is_array()) {
    why = where + " is not a list";
    return false;
  }
  Fields f(j, where);
  in = RecordedInput{};
  in.step = static_cast<uint64_t>(f.integer("step", 0, INT64_MAX));
  if (f.ok() && in.step < lastStep) f.fail("comes before the input ahead of it");
  const std::string kind = f.word("kind");
  // The branches for SDL events fill in this event and do not set in.kind, so they rely on the
  // default that RecordedInput{} gives it.
  SDL_Event& e = in.event;
  constexpr int64_t kCoord = 1 << 20;
  // Left empty on purpose: with the step or kind already faulty, no branch may run, and the done
  // check at the end reports the fault.
  if (!f.ok()) {
  } else if (kind == "key") {
    in.kind = RecordedInput::Kind::Key;
    in.source = static_cast<int>(f.integer("source", INT32_MIN, INT32_MAX));
    in.key = static_cast<int>(f.integer("key", 0, static_cast<int>(engine::Key::Count) - 1));
    in.down = f.integer("down", 0, 1) != 0;
  } else if (kind == "captured") {
    in.kind = RecordedInput::Kind::Captured;
    in.down = f.integer("captured", 0, 1) != 0;
  } else if (kind == "geometry" || kind == "screen") {
    in.kind = kind == "screen" ? RecordedInput::Kind::Screen : RecordedInput::Kind::Geometry;
    in.a = static_cast<int>(f.integer("width", 1, 16384));
    in.b = static_cast<int>(f.integer("height", 1, 16384));
    if (kind == "screen") {
      in.scale = f.number("render scale", 0.01f, 1.f);
    } else {
      in.c = static_cast<int>(f.integer("pixel width", 1, 65536));
      in.d = static_cast<int>(f.integer("pixel height", 1, 65536));
    }
  } else if (kind == "window") {
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(f.integer("event", 0, 255));
  } else if (kind == "background") {
    e.type = SDL_APP_WILLENTERBACKGROUND;
  } else if (kind == "foreground") {
    e.type = SDL_APP_DIDENTERFOREGROUND;
  } else if (kind == "keydown" || kind == "keyup") {
    e.type = kind == "keydown" ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode =
        static_cast<SDL_Scancode>(f.integer("scancode", 0, SDL_NUM_SCANCODES - 1));
    e.key.repeat = static_cast<Uint8>(f.integer("repeat", 0, 255));
    // The state has no field of its own in the file; it follows from the type, here and for the
    // buttons below.
    e.key.state = e.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  } else if (kind == "padadded" || kind == "padremoved") {
    e.type = kind == "padadded" ? SDL_CONTROLLERDEVICEADDED : SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = static_cast<Sint32>(f.integer("device", INT32_MIN, INT32_MAX));
  } else if (kind == "padbutton") {
    e.cbutton.button = static_cast<Uint8>(f.integer("button", 0, SDL_CONTROLLER_BUTTON_MAX - 1));
    // Read after the button because eventJson writes them in that order. The type can be set only
    // once this field is known.
    const bool down = f.integer("down", 0, 1) != 0;
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  } else if (kind == "padaxis") {
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(f.integer("axis", 0, SDL_CONTROLLER_AXIS_MAX - 1));
    e.caxis.value = static_cast<Sint16>(f.integer("value", INT16_MIN, INT16_MAX));
  } else if (kind == "finger") {
    const std::string type = f.word("phase");
    e.type = type == "down" ? SDL_FINGERDOWN : type == "move" ? SDL_FINGERMOTION : SDL_FINGERUP;
    // An unknown word was given the "up" type above, so it has to be refused here. The message
    // quotes at most 20 bytes of it, which keeps a long word from filling the output.
    if (f.ok() && type != "down" && type != "move" && type != "up")
      f.fail("phase " + type.substr(0, 20) + " is none of down, move, up");
    e.tfinger.touchId = f.integer("touch device", INT64_MIN, INT64_MAX);
    e.tfinger.fingerId = f.integer("finger", INT64_MIN, INT64_MAX);
    // SDL gives finger positions as fractions of the window, 0 to 1, so this range leaves room for
    // one full width or height outside on either side.
    e.tfinger.x = f.number("x", -1.f, 2.f);
    e.tfinger.y = f.number("y", -1.f, 2.f);
  } else if (kind == "mousemotion") {
    e.type = SDL_MOUSEMOTION;
    e.motion.which = static_cast<Uint32>(f.integer("mouse", 0, UINT32_MAX));
    e.motion.x = static_cast<Sint32>(f.integer("x", -kCoord, kCoord));
    e.motion.y = static_cast<Sint32>(f.integer("y", -kCoord, kCoord));
    e.motion.xrel = static_cast<Sint32>(f.integer("x motion", -kCoord, kCoord));
    e.motion.yrel = static_cast<Sint32>(f.integer("y motion", -kCoord, kCoord));
  } else if (kind == "mousebutton") {
    e.type = f.integer("down", 0, 1) ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(f.integer("button", 0, 255));
    e.button.which = static_cast<Uint32>(f.integer("mouse", 0, UINT32_MAX));
    e.button.x = static_cast<Sint32>(f.integer("x", -kCoord, kCoord));
    e.button.y = static_cast<Sint32>(f.integer("y", -kCoord, kCoord));
    e.button.state = e.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  } else {
    f.fail("kind " + kind.substr(0, 20) + " is no input the game takes");
  }
  // Faults from the reads above surface here, together with fields left over.
  if (!f.done()) {
    why = f.why();
    return false;
  }
  return true;
}

// before is the checkpoint ahead of this one, or null for the first, which then counts from step 0
// with no known objects. The step texts and object digests in s describe what came after it, so
// they have no full meaning without it.
bool parseSecond(const json& j, size_t index, const RecordedSecond* before, RecordedSecond& s,
                 std::string& why) {
  const std::string where = "second " + std::to_string(index + 1);
  auto fail = [&](const std::string& w) {
    why = where + ": " + w;
    return false;
  };
  if (!j.is_object()) return fail("is not an object");
  // Comes before the lookups below, because j is const and looking up a missing key in a const
  // JSON object is undefined.
  for (const char* key : {"step", "world", "steps", "count", "objects"})
    if (!j.contains(key)) return fail(std::string("has no ") + key);
  // The JSON parser keeps a whole number without a minus sign as unsigned, so this one test
  // refuses -1, 1.5 and "1" alike.
  if (!j["step"].is_number_unsigned() || !j["count"].is_number_unsigned())
    return fail("step and count must be whole numbers");
  s.step = j["step"].get<uint64_t>();
  const uint64_t count = j["count"].get<uint64_t>();
  if (count < 1 || count > kRecordingMaxObjects)
    return fail("count " + std::to_string(count) + " is outside 1 to " +
                std::to_string(kRecordingMaxObjects));
  s.count = static_cast<size_t>(count);
  const uint64_t from = before ? before->step : 0;
  // Steps must rise from one checkpoint to the next, by at most 100000: after step 120 the next
  // may be 121 to 100120.
  if (s.step <= from || (before && s.step - from > 100000))
    return fail("step " + std::to_string(s.step) + " does not follow step " + std::to_string(from));
  if (!j["world"].is_string() || !parseHex(j["world"].get<std::string>(), 16, s.world))
    return fail("world is not 16 hexadecimal digits");
  if (!j["steps"].is_string()) return fail("steps is not a text");
  const std::string& steps = j["steps"].get_ref<const std::string&>();
  // Four digits for each step since the checkpoint before: from step 120 to step 180 there are 60
  // steps, so the text must be 240 characters long.
  if (steps.size() != 4 * (s.step - from))
    return fail("steps holds " + std::to_string(steps.size() / 4) + " steps, not " +
                std::to_string(s.step - from));
  s.steps.clear();
  for (size_t i = 0; i < steps.size(); i += 4) {
    uint64_t v = 0;
    if (!parseHex(steps.substr(i, 4), 4, v)) return fail("steps is not hexadecimal");
    s.steps.push_back(static_cast<uint16_t>(v));
  }
  if (!j["objects"].is_array() || j["objects"].size() > s.count)
    return fail("objects is not a list of at most count entries");
  s.changed.clear();
  for (const json& o : j["objects"]) {
    uint64_t d = 0;
    // The order of these tests matters: size and types are settled before the values are taken, as
    // get throws on a value of the wrong type.
    if (!o.is_array() || o.size() != 2 || !o[0].is_number_unsigned() ||
        o[0].get<uint64_t>() >= s.count || !o[1].is_string() ||
        !parseHex(o[1].get<std::string>(), 16, d))
      return fail("an object entry is not [index below count, 16 hexadecimal digits]");
    const auto i = static_cast<size_t>(o[0].get<uint64_t>());
    // Strictly rising indexes also rule out duplicates, which the count of new objects below
    // depends on.
    if (!s.changed.empty() && i <= s.changed.back().first)
      return fail("object entries are not in rising order");
    s.changed.emplace_back(i, d);
  }
  // Objects beyond the count the second before had no digest to keep.
  const size_t known = before ? before->count : 0;
  size_t covered = 0;
  // Indexes are distinct and below count, so counting those from known upwards is enough to prove
  // that no new object was left out. With 3 objects before and 5 now, 3 and 4 must both be listed.
  // When the count stays or shrinks, nothing has to be listed.
  for (const auto& [i, d] : s.changed)
    if (i >= known) ++covered;
  if (s.count > known && covered != s.count - known)
    return fail("objects new since the second before have no digest");
  return true;
}

}  // namespace

std::string hex64(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

bool recordable(const SDL_Event& e) {
  // The router takes a held key's repeats for nothing.
  if (e.type == SDL_KEYDOWN && e.key.repeat) return false;
  // Focus changes are the only window events worth an entry, although eventJson could write the
  // others too.
  if (e.type == SDL_WINDOWEVENT)
    return e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
           e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
  return !eventJson(e).is_null();
}

std::string formatRecording(const Recording& r) {
  json j;
  j["format"] = kRecordingFormat;
  j["version"] = kRecordingVersion;
  j["seed"] = r.seed;
  j["scene"] = r.scene;
  j["stepSeconds"] = r.stepSeconds;
  j["screen"] = {r.screenWidth, r.screenHeight, r.renderScale};
  j["autoplay"] = r.autoplay;
  std::string store, why;
  // Past the limits the store is left out here, and parseRecording would refuse the result for
  // having no store. writeRecording therefore makes the same check before it calls this.
  if (formatProgress(r.store, store, why)) j["store"] = json::parse(store);
  json inputs = json::array();
  for (const RecordedInput& in : r.inputs) inputs.push_back(inputJson(in));
  j["inputs"] = std::move(inputs);
  json seconds = json::array();
  for (const RecordedSecond& s : r.seconds) {
    std::string steps;
    for (uint16_t v : s.steps) steps += hex16(v);
    json objects = json::array();
    for (const auto& [i, d] : s.changed) objects.push_back({i, hex64(d)});
    seconds.push_back({{"step", s.step},
                       {"world", hex64(s.world)},
                       {"steps", steps},
                       {"count", s.count},
                       {"objects", std::move(objects)}});
  }
  j["seconds"] = std::move(seconds);
  // One input and one second a line: small diffs, and still one JSON document.
  std::string out = "{";
  bool first = true;
  // This JSON type keeps its keys sorted, so the members come out in alphabetical order whatever
  // order they were set in above.
  for (auto it = j.begin(); it != j.end(); ++it) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    out += json(it.key()).dump() + ": ";
    // An empty list takes the other branch and is written as [].
    if (it->is_array() && (it.key() == "inputs" || it.key() == "seconds") && !it->empty()) {
      out += "[";
      for (size_t i = 0; i < it->size(); ++i) out += (i ? ",\n    " : "\n    ") + (*it)[i].dump();
      out += "\n  ]";
    } else {
      out += it->dump();
    }
  }
  return out + "\n}\n";
}

// The result is built in r and moved to out at the very end, so a faulty recording leaves out as
// it was.
bool parseRecording(const std::string& text, Recording& out, std::string& why) {
  if (text.size() > kRecordingMaxFileBytes) {
    why = "the recording is " + std::to_string(text.size()) + " bytes long (at most " +
          std::to_string(kRecordingMaxFileBytes) + ")";
    return false;
  }
  // With the last argument false, bad JSON gives a discarded value instead of an exception.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    why = "the recording is not JSON";
    return false;
  }
  if (!j.is_object() || !j.contains("format") || j["format"] != kRecordingFormat) {
    why = std::string("the file is no recording (its format is not \"") + kRecordingFormat + "\")";
    return false;
  }
  // The type is tested as well as the value, because JSON numbers of different types compare by
  // value: the right version written with a decimal point would otherwise pass.
  if (!j.contains("version") || !j["version"].is_number_integer() ||
      j["version"] != kRecordingVersion) {
    why = "the recording's version is not " + std::to_string(kRecordingVersion) +
          " (a newer game's recording?)";
    return false;
  }
  Recording r;
  for (const char* key :
       {"seed", "scene", "stepSeconds", "screen", "autoplay", "store", "inputs", "seconds"})
    if (!j.contains(key)) {
      why = std::string("the recording has no ") + key;
      return false;
    }
  if (!j["seed"].is_number_unsigned() || j["seed"].get<uint64_t>() > UINT32_MAX) {
    why = "the seed is not a whole number from 0 to 4294967295";
    return false;
  }
  r.seed = static_cast<uint32_t>(j["seed"].get<uint64_t>());
  if (!j["scene"].is_string() || j["scene"].get<std::string>().empty() ||
      j["scene"].get<std::string>().size() > kRecordingMaxSceneBytes) {
    why = "the scene is not a name of 1 to " + std::to_string(kRecordingMaxSceneBytes) + " bytes";
    return false;
  }
  r.scene = j["scene"].get<std::string>();
  // Written as "not within" rather than "outside", so that a value that is not a number, for which
  // both comparisons are false, is refused too.
  if (!j["stepSeconds"].is_number() || !(j["stepSeconds"].get<double>() >= 0.001) ||
      !(j["stepSeconds"].get<double>() <= 0.1)) {
    why = "stepSeconds is not a number from 0.001 to 0.1";
    return false;
  }
  r.stepSeconds = j["stepSeconds"].get<double>();
  {
    Fields f(j["screen"], "the screen");
    // Recorded before the reads below, so that they return without indexing a value that is not a
    // list.
    if (!j["screen"].is_array()) f.fail("is not a list");
    r.screenWidth = static_cast<int>(f.integer("width", 1, 65536));
    r.screenHeight = static_cast<int>(f.integer("height", 1, 65536));
    r.renderScale = f.number("render scale", 0.01f, 1.f);
    if (!f.done()) {
      why = f.why();
      return false;
    }
  }
  if (!j["autoplay"].is_number_unsigned() || j["autoplay"].get<uint64_t>() > 1000000) {
    why = "autoplay is not a number of missions from 0 to 1000000";
    return false;
  }
  r.autoplay = static_cast<int>(j["autoplay"].get<uint64_t>());
  // Turned back into text so that parseProgress can apply the progress file's own checks and
  // limits to it.
  if (!parseProgress(j["store"].dump(), r.store, why)) {
    why = "the store: " + why;
    return false;
  }
  const json& inputs = j["inputs"];
  if (!inputs.is_array() || inputs.size() > kRecordingMaxInputs) {
    why = "inputs is not a list of at most " + std::to_string(kRecordingMaxInputs) + " entries";
    return false;
  }
  // Reserved after the size check, so the file cannot ask for more room than the limit allows.
  r.inputs.reserve(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    RecordedInput in;
    if (!parseInput(inputs[i], i, r.inputs.empty() ? 0 : r.inputs.back().step, in, why))
      return false;
    r.inputs.push_back(in);
  }
  const json& seconds = j["seconds"];
  if (!seconds.is_array() || seconds.size() > kRecordingMaxSeconds) {
    why = "seconds is not a list of at most " + std::to_string(kRecordingMaxSeconds) + " entries";
    return false;
  }
  r.seconds.reserve(seconds.size());
  for (size_t i = 0; i < seconds.size(); ++i) {
    RecordedSecond s;
    // The pointer leads into r.seconds and is used during this call alone; s joins the list
    // afterwards, when moving the elements can no longer harm it.
    if (!parseSecond(seconds[i], i, r.seconds.empty() ? nullptr : &r.seconds.back(), s, why))
      return false;
    r.seconds.push_back(std::move(s));
  }
  out = std::move(r);
  return true;
}

bool readRecording(const std::string& path, Recording& out, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    why = "the recording " + path + " is not a file";
    return false;
  }
  // Looked at before reading, so that an oversized file is not loaded into memory just to be
  // refused by parseRecording.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kRecordingMaxFileBytes) {
    why = "the recording " + path + " is larger than " + std::to_string(kRecordingMaxFileBytes) +
          " bytes";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  // Catches a file that could not be opened. An empty file gets past this and is refused by
  // parseRecording as not being JSON.
  if (!file) {
    why = "cannot read the recording " + path;
    return false;
  }
  if (!parseRecording(text.str(), out, why)) {
    why = path + ": " + why;
    return false;
  }
  return true;
}

bool writeRecording(const std::string& path, const Recording& r, std::string& why) {
  // A store past the progress file's limits would leave the recording without its start.
  if (std::string store; !formatProgress(r.store, store, why)) {
    why = "cannot record the store's values for " + path + ": " + why;
    return false;
  }
  // Through a neighbour file, so an interrupted write never leaves half a recording.
  const std::string part = path + ".part";
  {
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    file << formatRecording(r);
    // Pushes buffered bytes out, so that a full disk shows in the stream's state before the rename
    // and not at closing, when nobody would look.
    file.flush();
    if (!file) {
      why = "cannot write the recording " + path;
      std::error_code ec;
      std::filesystem::remove(part, ec);
      return false;
    }
  }
  std::error_code ec;
  // Done after the block above has closed the stream. The new file lies beside the old one, so the
  // rename replaces it in one step on POSIX systems.
  std::filesystem::rename(part, path, ec);
  if (ec) {
    // The message has to be built before the removal, which reuses ec and would overwrite the
    // reason.
    why = "cannot write the recording " + path + " (" + ec.message() + ")";
    std::filesystem::remove(part, ec);
    return false;
  }
  return true;
}

}  // namespace app
