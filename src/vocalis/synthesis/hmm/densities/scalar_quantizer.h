// One-dimensional codebooks for the quantized density forms: Lloyd's algorithm under the
// absolute distance.
#pragma once

#include <vector>

namespace speech::fenra::hmm {

// A codebook of `levels` values for `values`, started from evenly spaced samples and refined
// until the mean distance improves by less than `threshold` relative to itself, or after
// `max_iterations`. Empty values give a codebook of zeros.
std::vector<float> TrainScalarQuantizer(const std::vector<float>& values, int levels,
                                        int max_iterations, float threshold, bool verbose);

// The index of the code nearest to `value`, the lowest of equally near ones; 0 for an empty
// codebook.
int NearestCodeword(const std::vector<float>& codebook, float value);

}  // namespace speech::fenra::hmm
