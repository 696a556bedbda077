// Named, symmetric tables of distances between n items that a flexible voice file may carry, kept
// as their strict upper triangle; and the diphone fallback, which widens the search for a diphone
// that the voice lacks to the fallback phones of either half.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/synthesis/common/tree_map.h"

namespace speech::fenra {

class DistanceTable {
 public:
  // Stored distances are quantised to this many steps a unit.
  static constexpr float kQuantisationScale = 10.0f;

  // n items, all at distance 0; n = 0 changes nothing.
  void Allocate(uint32_t n, const std::string& name);
  // "<TABLE> name n", the n(n-1)/2 distances row by row, and a closing token. False, with the
  // table unchanged, when the first token is not "<TABLE>" or the count does not fit the file.
  bool Read(tts::FileResource& file);
  void Quantise(float scale);
  void Write(tts::FileResource& file) const;

  uint32_t size() const { return n_; }
  const std::string& name() const { return name_; }
  // The distance between items i and j, which differ.
  float Distance(uint32_t i, uint32_t j) const;
  // Row i holds the distances from item i to items i + 1 ... n - 1. Once quantised, each is kept
  // as the float that its byte stands for, QuantizeRoundTrip's value, rather than as the byte and
  // the scale: every look-up gives the same number, without dividing on each one.
  const std::vector<std::vector<float>>& rows() const { return rows_; }

 private:
  std::vector<std::vector<float>> rows_;
  uint32_t n_ = 0;
  std::string name_ = "?";
};

using DistanceTables = std::map<std::string, DistanceTable>;

// Reads `count` tables, quantising each; a table that fails to read is still stored, under the
// name it had read by then ("?" when none). Reading stops early only at the end of the file.
std::unique_ptr<DistanceTables> ReadDistanceTables(tts::FileResource& file, int64_t count);
void WriteDistanceTables(const DistanceTables& tables, tts::FileResource& file);

class DiphoneFallback {
 public:
  // Reads "unit_type" and "phoneme_fallback_map" (phone to its fallbacks in order of preference)
  // from the voice parameters, which must outlive it.
  explicit DiphoneFallback(const TreeMap* params) : params_(params) {}

  // False when either setting is missing.
  bool Init();
  bool is_diphone() const { return is_diphone_; }
  bool ready() const { return ready_; }

  // The diphone and every diphone of a fallback of either half, the left phone varying slowest.
  // False, with an error, unless the name is two phones joined by "-".
  bool GetFallbacks(const std::string& name, std::vector<std::string>* out) const;

 private:
  void Expand(const std::string& phone, std::vector<std::string>* out) const;

  const TreeMap* params_;
  bool is_diphone_ = false;
  bool ready_ = false;
};

}  // namespace speech::fenra
