// The input columns of the voices' networks: one specification's linguistic features, then a few
// features of a frame's position within it. Failures log one line and return false.
#pragma once

#include <Eigen/Core>
#include <vector>

#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

// 1 / (1 + e^-x), the exponential in single and the rest in double precision.
float Logistic(float x);

class NeuralNetworkUtils {
 public:
  // `coarse_coding_length` entries code a frame's position; 0 gives no position features.
  explicit NeuralNetworkUtils(int coarse_coding_length)
      : coarse_coding_length_(coarse_coding_length) {}

  int coarse_coding_length() const { return coarse_coding_length_; }

  // The inputs that a frame adds: the coarse coding of its position, and one duration.
  int NumExtraFeatures() const { return coarse_coding_length_ + 1; }

  // Codes `value` of 0..`maximum` into the first `code_length` entries of `code`: raised-cosine
  // bumps of half-width 2 centred on as many evenly spaced points. A maximum of 0 codes the top
  // point; a code of one entry holds the plain value. Fails for a value above the maximum.
  static bool CoarseCoding(float value, float maximum, int code_length, std::vector<float>* code);

  // The extra features of frame `frame_index` of `num_frames` in a specification that lasts
  // `duration_in_seconds`: its position's code, then the squashed duration.
  bool SetExtraFeatures(float duration_in_seconds, int num_frames, int frame_index,
                        std::vector<float>* extra_features) const;

  // Writes column `frame_index`: the bool features as 0 or 1, the int features squashed, the
  // float features, then the extras. Fails unless they fill the column exactly; nothing is
  // written outside it.
  bool FeatureToFrame(const FeatureData& feature_data, const std::vector<float>& extra_features,
                      int frame_index, Eigen::MatrixXf* frame) const;

 private:
  const int coarse_coding_length_;
};

}  // namespace speech::tts
