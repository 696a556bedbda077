#include "vocalis/synthesis/hmm/densities/scalar_quantizer.h"

#include <cfloat>
#include <cmath>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra::hmm {

int ScalarQuantizer::Nearest(const std::vector<float>& codebook, float value, float* code) {
  int best = 0;
  for (int k = 1; k < static_cast<int>(codebook.size()); ++k) {
    if (std::fabs(codebook[k] - value) < std::fabs(codebook[best] - value)) best = k;
  }
  if (code != nullptr && !codebook.empty()) *code = codebook[best];
  return best;
}

void ScalarQuantizer::Train(const std::vector<float>& values, int levels, int max_iterations,
                            float threshold, std::vector<float>* codebook_out, bool verbose) {
  std::vector<float>& codebook = *codebook_out;
  codebook.assign(levels, 0.0f);
  // Without values there is no code to start from, nor a distortion to divide by: the codebook
  // stays all zero.
  if (values.empty()) return;
  const int n = static_cast<int>(values.size());
  const int step = static_cast<int>(std::floor(static_cast<float>(n) / levels));
  for (int k = 0; k < levels; ++k) codebook[k] = values[static_cast<size_t>(k) * step];

  float previous = FLT_MAX;
  float distortion = 0;
  std::vector<double> sums(levels);
  std::vector<int> members(levels);
  for (int iteration = 0;; ++iteration) {
    sums.assign(levels, 0);
    members.assign(levels, 0);
    double total = 0;
    for (float value : values) {
      const int k = Nearest(codebook, value);
      total += std::fabs(value - codebook[k]);
      sums[k] += value;
      ++members[k];
    }
    distortion = static_cast<float>(total / n);
    if (std::fabs((previous - distortion) / distortion) < threshold || iteration > max_iterations) {
      break;
    }
    for (int k = 0; k < levels; ++k) {
      codebook[k] = members[k] > 0 ? static_cast<float>(sums[k] / members[k]) : 0.0f;
    }
    previous = distortion;
  }
  if (verbose) FENRA_LOG_INFO("Done. rmqe: %f", std::sqrt(distortion));
}

}  // namespace speech::fenra::hmm
