// One-dimensional codebooks for the quantized density forms: Lloyd's algorithm under the
// absolute distance.
#pragma once

#include <vector>

namespace speech::fenra::hmm {

class ScalarQuantizer {
 public:
  // A codebook of `levels` values for `values`, started from evenly spaced samples and refined
  // until the mean distance improves by less than `threshold` relative to itself, or after
  // `max_iterations`. Empty values give a codebook of zeros.
  static void Train(const std::vector<float>& values, int levels, int max_iterations,
                    float threshold, std::vector<float>* codebook, bool verbose);

  // The index of the code nearest to `value`, the lowest of equally near ones, with that code in
  // `code` when given; 0, and no code, for an empty codebook.
  static int Nearest(const std::vector<float>& codebook, float value, float* code = nullptr);
};

}  // namespace speech::fenra::hmm
