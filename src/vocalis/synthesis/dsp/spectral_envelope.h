// The spectral envelope of a short voiced frame, drawn through the peaks of its harmonics.
#pragma once

#include <vector>

namespace speech::fenra {

// Analyses the samples from `first_sample` to `last_sample`, both included, whose pitch period is
// `period` samples. The frame must have 257 to 1024 samples; it is padded to N = 1024 or 2048.
// `envelope` receives the natural-log amplitudes of the bins 0 to N/2 - 1, and `mean_power` the
// frame's windowed mean square.
//
// Returns false, leaving `envelope` alone, when the frame leaves the signal or has another size,
// when the sample rate is below 5 kHz, or when the number of peaks does not suit the period.
bool EstimateSpectralEnvelope(const std::vector<float>& signal, int first_sample, int last_sample,
                              float period, float sample_rate, float* mean_power,
                              std::vector<float>* envelope);

}  // namespace speech::fenra
