#include "vocalis/synthesis/dsp/ap_bands.h"

#include "base/logging.h"

namespace speech::fenra {
namespace {

// The upper edge of every band, in Hz; none for a rate without a layout.
std::vector<double> UpperEdges(double sampling_rate) {
  if (sampling_rate == 8000) return {1000, 1500, 2000, 3000, 4000};
  if (sampling_rate == 16000) return {1000, 2000, 4000, 6000, 8000};
  if (sampling_rate == 22050) return {900, 2400, 4400, 6200, 8000, 10000, 11025};
  if (sampling_rate == 24000) return {900, 2400, 4400, 6200, 8000, 10000, 12000};
  if (sampling_rate == 48000) {
    return {900, 2400, 4400, 6200, 8000, 10000, 12000, 14000, 16000, 18000, 24000};
  }
  return {};
}

}  // namespace

bool ApBands::Initialize() {
  // Starts afresh, so that a second call does not list every band twice.
  bands_.clear();
  for (const double edge : UpperEdges(sampling_rate_)) {
    bands_.push_back({bands_.empty() ? 0 : bands_.back().high_hz, edge});
  }
  if (bands_.empty()) LOG(ERROR) << "Unsupported sampling rate (in Hz): " << sampling_rate_;
  return !bands_.empty();
}

}  // namespace speech::fenra
