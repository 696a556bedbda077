#include "vocalis/synthesis/hmm/embedded/embedded_support.h"

namespace speech::fenra::hmm {

void ColumnMeanVariance(const Track& track, int columns, int rows,
                        std::vector<std::pair<float, float>>* stats) {
  stats->assign(columns, {0.0f, 0.0f});
  // No rows, as for the log F0 of an utterance without a voiced frame, leave every column at 0
  // rather than at the NaN of an empty mean, which global variance would spread over the speech.
  if (rows <= 0) return;
  for (int c = 0; c < columns; ++c) {
    double sum = 0;
    for (int r = 0; r < rows; ++r) sum += track.Value(r, c);
    const double mean = sum / rows;
    double squares = 0;
    for (int r = 0; r < rows; ++r) {
      const double deviation = track.Value(r, c) - mean;
      squares += deviation * deviation;
    }
    (*stats)[c] = {static_cast<float>(mean), static_cast<float>(squares / rows)};
  }
}

}  // namespace speech::fenra::hmm
