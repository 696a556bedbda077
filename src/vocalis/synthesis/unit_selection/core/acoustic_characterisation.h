// A named acoustic description that base types and units carry: a waveform, a track, a frame of
// floats, one float, one integer or a serialized message. The part of the name before its first
// "_" says which.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/synthesizer/waveform.h"
#include "vocalis/synthesis/linguistic/track/track.h"

namespace speech::fenra {

class AcousticCharacterisation {
 public:
  // The stored type numbers.
  enum Type { kWave = 0, kTrack = 1, kFrame = 2, kVal = 3, kIndex = 4, kProto = 5, kUnset = 6 };

  // The type that a characterisation of this name holds: "track", "frame", "val", "index" or
  // "proto" before the first "_" (or as the whole name). False for any other prefix.
  static bool TypeOfName(std::string_view name, Type* type);

  AcousticCharacterisation() = default;

  Type type() const { return static_cast<Type>(value_.index()); }

  // A characterisation of its own with the same value.
  std::unique_ptr<AcousticCharacterisation> Clone() const;

  void SetWave(Waveform wave) {
    value_.emplace<kWave>(std::make_unique<Waveform>(std::move(wave)));
  }
  void SetTrack(Track track) { value_.emplace<kTrack>(std::make_unique<Track>(std::move(track))); }
  void SetFrame(std::vector<float> frame) { value_.emplace<kFrame>(std::move(frame)); }
  void SetVal(float value) { value_.emplace<kVal>(value); }
  void SetIndex(int32_t value) { value_.emplace<kIndex>(value); }
  void SetProto(std::string bytes) { value_.emplace<kProto>(std::move(bytes)); }
  void Reset() { value_.emplace<kUnset>(); }

  // Each returns null unless the characterisation has that type.
  const Waveform* wave() const;
  const Track* track() const;
  const std::vector<float>* frame() const;
  const float* val() const;
  const int32_t* index() const;
  const std::string* proto() const;

  // The value as the text voice file stores it: tracks and floats with 6 decimals, a frame's values
  // each followed by a space, an index as unsigned decimal, a message's bytes as they are.
  std::string ToString() const;
  // The name as the text voice file stores it: with the number of values (frames) or bytes
  // (messages) after a space.
  std::string NameText(const std::string& name) const;
  // Stores the value under `name` as a feature: texts for frames and messages, a float, a 64-bit
  // integer; the waveform and track kinds store that they cannot be exported.
  void AddToTreeMap(const std::string& name, TreeMap* features) const;

 private:
  std::variant<std::unique_ptr<Waveform>, std::unique_ptr<Track>, std::vector<float>, float,
               int32_t, std::string, std::monostate>
      value_{std::in_place_index<kUnset>};
};

}  // namespace speech::fenra
