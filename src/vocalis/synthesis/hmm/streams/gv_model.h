// The global-variance model of one stream: per static dimension, the variance that an utterance's
// trajectory should have, and the weight of a miss. Stored as the 32-bit dimension, then the means
// and the variances as 64-bit floats, little-endian.
#pragma once

#include <cstdint>
#include <vector>

#include "vocalis/framework/file/file_resource.h"

namespace speech::fenra::hmm {

struct GvModel {
  std::vector<double> means;      // Target variances.
  std::vector<double> variances;  // Their variances.

  int dimension() const { return static_cast<int>(means.size()); }

  // False on a short file, a dimension that is negative or larger than the file, or a value
  // that is not finite or a negative variance.
  bool Read(tts::FileResource& file);
  // False, after an ERROR line, when the file takes less than everything.
  bool Write(tts::FileResource& file) const;
  // Same dimension and every value within `tolerance`; logs each value outside it.
  bool Equals(const GvModel& other, double tolerance) const;
};

}  // namespace speech::fenra::hmm
