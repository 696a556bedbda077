// What label reachability stores: the renumbering of the labels of one side of a transducer, and
// for each state the renumbered labels that it can read next, as intervals. A look-ahead
// transducer keeps one for each side on which it looks ahead, shared by all who use it.
//
// The two kinds differ only in how a file holds the interval sets: the plain kind in fixed widths,
// the compact kind of grammar rules in the width of the rule's labels.
#pragma once

#include <cstdint>
#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "vocalis/fst/io/binary_io.h"
#include "vocalis/fst/lookahead/interval_set.h"
#include "vocalis/fst/settings.h"

namespace nlp_fst {

namespace reach_coding {

// Whether the stream can still hold `count` records of `record_bytes` each. Small claims are let
// through unasked, since reading them fails soon enough, and asking costs two seeks.
inline bool CanHold(std::istream& stream, uint64_t count, uint64_t record_bytes) {
  constexpr uint64_t kUnaskedBytes = 4096;
  if (count <= kUnaskedBytes / record_bytes) return true;
  const std::optional<uint64_t> remaining = RemainingBytes(stream);
  if (!remaining || count <= *remaining / record_bytes) return true;
  stream.setstate(std::ios::failbit);
  return false;
}

// An int64 count of records of at least `record_bytes` each.
inline bool ReadRecordCount(std::istream& stream, uint64_t record_bytes, int64_t* count) {
  return ReadCount(stream, count) && CanHold(stream, *count, record_bytes);
}

}  // namespace reach_coding

// Each set as an int64 interval count, int32 bounds and its int32 element count.
struct PlainReachCoding {
  static void ReportNoMap() { FST_ERROR() << "LabelReachableData: No relabeling data"; }

  static bool WriteSet(std::ostream& stream, const IndexIntervalSet& set) {
    WriteValue<int64_t>(stream, set.Size());
    for (const IndexInterval& interval : set.Intervals()) {
      WriteValue<int32_t>(stream, interval.begin);
      WriteValue<int32_t>(stream, interval.end);
    }
    WriteValue<int32_t>(stream, set.Count());
    return true;
  }

  static bool ReadSet(std::istream& stream, IndexIntervalSet* set) {
    int64_t size = 0;
    if (!reach_coding::ReadRecordCount(stream, 8, &size)) return false;
    set->Intervals().resize(size);
    for (IndexInterval& interval : set->Intervals()) {
      if (!ReadValue(stream, &interval.begin) || !ReadValue(stream, &interval.end)) return false;
    }
    int32_t count = -1;
    if (!ReadValue(stream, &count)) return false;
    set->SetCount(count);
    return true;
  }
};

// The compact kind belongs to the relabeler of grammar rules, whose name its lines carry.
#pragma push_macro("LOG_SOURCE")
#undef LOG_SOURCE
#define LOG_SOURCE "speech/portable/grm/compact_label_lookahead_relabeler"

// Each set as its interval count and bounds in the unsigned type `Alpha`; no element count.
template <class Alpha>
struct CompactReachCoding {
  static void ReportNoMap() { FST_ERROR() << "CompactLabelReachableData: no relabeling data"; }

  static bool WriteSet(std::ostream& stream, const IndexIntervalSet& set) {
    if (!Fits(set.Size())) {
      FST_ERROR() << "Can't fit interval set into an AlphaType.";
      return false;
    }
    for (const IndexInterval& interval : set.Intervals()) {
      if (!Fits(interval.begin) || !Fits(interval.end)) {
        FST_ERROR() << "Can't fit interval bounds into an AlphaType.";
        return false;
      }
    }
    WriteValue(stream, static_cast<Alpha>(set.Size()));
    for (const IndexInterval& interval : set.Intervals()) {
      WriteValue(stream, static_cast<Alpha>(interval.begin));
      WriteValue(stream, static_cast<Alpha>(interval.end));
    }
    return true;
  }

  static bool ReadSet(std::istream& stream, IndexIntervalSet* set) {
    Alpha size = 0;
    if (!ReadValue(stream, &size) || !reach_coding::CanHold(stream, size, 2 * sizeof(Alpha))) {
      return false;
    }
    set->Intervals().resize(size);
    for (IndexInterval& interval : set->Intervals()) {
      Alpha begin = 0;
      Alpha end = 0;
      if (!ReadValue(stream, &begin) || !ReadValue(stream, &end)) return false;
      if (!Fits(begin) || !Fits(end)) return false;  // 32-bit bounds must be valid labels.
      interval = {static_cast<int32_t>(begin), static_cast<int32_t>(end)};
    }
    set->SetCount(-1);
    return true;
  }

 private:
  template <class T>
  static bool Fits(T value) {
    return value >= 0 && static_cast<uint64_t>(value) <= std::numeric_limits<Alpha>::max() &&
           static_cast<uint64_t>(value) <= std::numeric_limits<int32_t>::max();
  }
};

#pragma pop_macro("LOG_SOURCE")

template <class Coding>
class BasicLabelReachableData {
 public:
  using LabelMap = std::unordered_map<int32_t, int32_t>;

  // Which side the data describes, and whether Write keeps the renumbering.
  BasicLabelReachableData(bool input_side, bool keep_relabel_map)
      : input_side_(input_side), keep_relabel_map_(keep_relabel_map) {}

  bool InputSide() const { return input_side_; }
  // The renumbered value of the final pseudo-label kNoLabel.
  int32_t FinalIndex() const { return final_index_; }
  void SetFinalIndex(int32_t index) { final_index_ = index; }
  // The renumbered labels that state `s` can read next; `s` must be below the number of sets.
  const IndexIntervalSet& GetIntervalSet(int32_t s) const { return interval_sets_[s]; }
  std::vector<IndexIntervalSet>& GetIntervalSets() { return interval_sets_; }
  const std::vector<IndexIntervalSet>& GetIntervalSets() const { return interval_sets_; }

  // Data read without its renumbering reports that, and gives an empty one.
  const LabelMap& LabelToIndex() const {
    if (!has_relabel_map_) Coding::ReportNoMap();
    return label_to_index_;
  }
  LabelMap* MutableLabelToIndex() { return &label_to_index_; }

  // Null on a stream that ends early, or that claims more entries than it holds.
  static std::unique_ptr<BasicLabelReachableData> Read(std::istream& stream) {
    bool input_side = false;
    bool keep_relabel_map = false;
    if (!ReadBool(stream, &input_side) || !ReadBool(stream, &keep_relabel_map)) return nullptr;
    auto data = std::make_unique<BasicLabelReachableData>(input_side, keep_relabel_map);
    data->has_relabel_map_ = keep_relabel_map;
    if (keep_relabel_map && !data->ReadMap(stream)) return nullptr;
    int64_t num_sets = 0;
    if (!ReadValue(stream, &data->final_index_) ||
        !reach_coding::ReadRecordCount(stream, 1, &num_sets)) {
      return nullptr;
    }
    data->interval_sets_.resize(num_sets);
    for (IndexIntervalSet& set : data->interval_sets_) {
      if (!Coding::ReadSet(stream, &set)) return nullptr;
    }
    return data;
  }

  // False if the stream fails, or a set does not fit the file's widths: true whatever happened
  // would let the writer of a look-ahead transducer report a file that it never finished.
  bool Write(std::ostream& stream) const {
    WriteValue<bool>(stream, input_side_);
    WriteValue<bool>(stream, keep_relabel_map_);
    if (keep_relabel_map_) {
      WriteValue<int64_t>(stream, static_cast<int64_t>(label_to_index_.size()));
      for (const auto& [label, index] : label_to_index_) {
        WriteValue<int32_t>(stream, label);
        WriteValue<int32_t>(stream, index);
      }
    }
    WriteValue<int32_t>(stream, final_index_);
    WriteValue<int64_t>(stream, static_cast<int64_t>(interval_sets_.size()));
    for (const IndexIntervalSet& set : interval_sets_) {
      if (!Coding::WriteSet(stream, set)) return false;
    }
    return static_cast<bool>(stream);
  }

  // Whether the data can serve a transducer of `num_states` states.
  bool Fits(int64_t num_states) const {
    return static_cast<int64_t>(interval_sets_.size()) == num_states;
  }

 private:
  static bool ReadBool(std::istream& stream, bool* value) {
    uint8_t byte = 0;
    if (!ReadValue(stream, &byte)) return false;
    *value = byte != 0;
    return true;
  }

  // A label that comes twice keeps its first index.
  bool ReadMap(std::istream& stream) {
    int64_t size = 0;
    if (!reach_coding::ReadRecordCount(stream, 8, &size)) return false;
    for (int64_t i = 0; i < size; ++i) {
      int32_t label = 0;
      int32_t index = 0;
      if (!ReadValue(stream, &label) || !ReadValue(stream, &index)) return false;
      label_to_index_.emplace(label, index);
    }
    return true;
  }

  bool input_side_;
  bool keep_relabel_map_;
  bool has_relabel_map_ = true;
  int32_t final_index_ = -1;
  LabelMap label_to_index_;
  std::vector<IndexIntervalSet> interval_sets_;
};

using LabelReachableData = BasicLabelReachableData<PlainReachCoding>;

// The grammar rules' kind lives with the grammar helpers.
namespace grm_utils::internal {
template <class Alpha>
using CompactLabelReachableData = BasicLabelReachableData<CompactReachCoding<Alpha>>;
}  // namespace grm_utils::internal

}  // namespace nlp_fst
