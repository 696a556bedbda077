// What the dunmorr target cost scores with: the HMM model set of the voice's recordings (its
// states, its decision trees per slot, its duration distributions), each voice model's own
// distributions, and tables of distances between the distributions of one stream and state.
//
// No voice file of this system stores these: the record is filled by whoever has them, in memory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace speech::fenra {

// The streams that the cost can score. Each has its name in the weight maps and its slot in the
// model set's trees and the models' distribution tables.
enum DunmorrStream : int {
  kTrackMfc = 0,
  kTrackMe = 1,
  kTrackF0 = 2,
  kTrackDuration = 3,
  kTrackSupraSegmentalF0 = 4,
};
inline constexpr int kNumDunmorrStreams = 5;
inline constexpr int kNumDunmorrSlots = 5;

// The stream's name, or null for an id that is no stream.
const char* DunmorrStreamName(int stream);
// The stream's slot, or -1 for an id that is no stream.
int DunmorrStreamSlot(int stream);

// Distances between the n distributions of one stream and state. A full table holds every pair
// (a, b) at a * stride + b; a packed one only the pairs a < b, row by row, the pairs (b, a)
// reading the same value and every pair (a, a) the single value at `diagonal_index`.
struct PdfDistanceTable {
  std::vector<float> values;
  int stride = 0;
  int count = 0;
  bool packed = false;
  int diagonal_index = 0;

  // -1 for a distribution outside the table.
  float Distance(int a, int b) const;
};

struct DurationPdf {
  float mean = 0.0f;  // In frames.
  float variance = 0.0f;
};

// The HMM model set of the voice's recordings: its states, its decision trees per slot (slot 0
// the durations') and its duration distributions.
struct HmmModelSet {
  int num_states = 0;
  int sample_rate = 16000;
  int frame_period = 80;  // In samples.
  // The walk of the tree of a slot and state for a full-context label: the distribution of the
  // leaf it reaches, or -1 for none. Without it the set has no trees.
  std::function<int(const std::string& label, int slot, int state)> trees;
  // The leaf (from 1) of the duration tree that the label reaches, 0 for none. Without it the
  // model set has no duration trees.
  std::function<int(const std::string& label)> duration_leaf;
  // Per duration distribution (the leaf less one), its states.
  std::vector<std::vector<DurationPdf>> duration_pdfs;

  // The distribution that the tree of `slot` gives a full-context label's `state`, or -1 when the
  // label reaches no leaf or the set has no trees.
  int LookupPdf(const std::string& label, int slot, int state) const {
    return trees ? trees(label, slot, state) : -1;
  }
};

struct DunmorrData {
  HmmModelSet model_set;

  // The streams scored, in scoring order.
  std::vector<int> streams;
  // Per voice model id: its distributions, num_states entries per slot, the slot's at
  // slot_position[slot] * num_states + state.
  std::unordered_map<int32_t, std::vector<int32_t>> model_pdfs;
  std::array<int, kNumDunmorrSlots> slot_position{};
  // Per (stream, state).
  std::map<std::pair<int, int>, PdfDistanceTable> distances;
  // With base-type weighting: per base type, the duration share of each state.
  bool basetype_weighting = false;
  std::map<std::string, std::vector<float>> basetype_weights;
};

}  // namespace speech::fenra
