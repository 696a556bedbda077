// Small helpers of the embedded synthesizer: one bit of a bit vector, and element and column
// statistics access on feature tracks.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "vocalis/storage/bit_vector.h"
#include "vocalis/synthesis/linguistic/track/track.h"

namespace speech::fenra::hmm {

// Bit `index` of a bit vector.
class BitRef {
 public:
  BitRef(uint32_t index, BitVector* bits) : index_(index), bits_(bits) {}
  bool Get() const { return bits_->Get(index_); }
  // Sets the bit when `flag` is true, clears it otherwise.
  void Set(bool flag) { bits_->Set(index_, flag); }

 private:
  uint32_t index_;
  BitVector* bits_;
};

// The value of channel `column` in frame `row`; both must exist.
inline float* TrackElement(Track* track, int row, int column) { return &track->Value(row, column); }

// For each of the first `columns` channels over the first `rows` frames: the mean and the
// population variance (squared deviations over the row count).
void ColumnMeanVariance(const Track& track, int columns, int rows,
                        std::vector<std::pair<float, float>>* stats);

}  // namespace speech::fenra::hmm
