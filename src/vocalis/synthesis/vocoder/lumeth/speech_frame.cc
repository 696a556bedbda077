#include "vocalis/synthesis/vocoder/lumeth/speech_frame.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "vocalis/framework/log/require.h"

namespace speech::fenra {
namespace {

constexpr float kLowestVoicedF0 = 40;        // Hz; lower is taken as unvoiced.
constexpr float kHighestF0Fraction = 0.25f;  // Of the rate.
constexpr float kUnvoicedPeriodSeconds = 0.01f;
constexpr float kOctaveCeiling = 800;
constexpr float kOctaveFloor = 25;

void DumpVector(std::ostream& out, const std::vector<float>& values) {
  out << "[ ";
  for (const float value : values) out << value << ' ';
  out << ']';
}

}  // namespace

bool IsGoodValue(float value) {
  REQUIRE_COMPARISON(value, "value", <, kIrrationallyHighNumberForAnySpeechParameterization,
                     "kIrrationallyHighNumberForAnySpeechParameterization");
  REQUIRE_COMPARISON(value, "value", >, -kIrrationallyHighNumberForAnySpeechParameterization,
                     "-kIrrationallyHighNumberForAnySpeechParameterization");
  return true;
}

bool AllValuesAreSane(const std::vector<float>& vec) {
  for (size_t n = 0; n < vec.size(); ++n) REQUIRE(IsGoodValue(vec[n]));
  return true;
}

bool SpeechFrame::Initialize(float sampling_rate_hz, int frame_index,
                             const std::vector<float>& amplitudes_in,
                             const std::vector<float>& phases_in,
                             const std::vector<float>& aperiodicities_in, float f0_hz) {
  REQUIRE_AS(IsGoodValue(sampling_rate_hz), "IsGoodValue(sampling_rate)");
  REQUIRE_COMPARISON(sampling_rate_hz, "sampling_rate", >=, 4000.0f, "4000.0f");
  sampling_rate = sampling_rate_hz;
  REQUIRE_AS(AllValuesAreSane(amplitudes_in), "AllValuesAreSane(amplitudes)");
  REQUIRE_AS(AllValuesAreSane(phases_in), "AllValuesAreSane(phases)");
  REQUIRE_AS(AllValuesAreSane(aperiodicities_in), "AllValuesAreSane(aperiodicities)");
  raw_amplitudes = amplitudes_in;
  raw_phases = phases_in;
  raw_aperiodicities = aperiodicities_in;
  voiced_run_samples = 0;
  flat_excitation = phases_in.empty() && aperiodicities_in.empty();
  index = frame_index;
  REQUIRE_AS(SetF0AndResetHarmonics(f0_hz), "SetF0AndResetHarmonics(f0_Hz)");
  return true;
}

bool SpeechFrame::SetF0AndResetHarmonics(float f0_hz) {
  REQUIRE_AS(IsGoodValue(f0_hz), "IsGoodValue(f0_Hz)");
  const float rate = sampling_rate;
  float f = f0_hz;
  if (f != 0 && f < kLowestVoicedF0) f = 0;
  f = std::min(f, rate * kHighestF0Fraction);
  f0 = f;
  f0_unvoiced = rate / std::round(rate * kUnvoicedPeriodSeconds);
  if (f == 0) {
    f0_actual = f0_unvoiced;
    t0 = static_cast<int>(std::round(rate / f0_unvoiced));
  } else {
    while (f > kOctaveCeiling) f *= 0.5f;
    while (f < kOctaveFloor) f *= 2;
    t0 = static_cast<int>(std::round(rate / f));
    f0 = f0_actual = rate / t0;
  }
  num_sinusoids = static_cast<int>(rate * 0.5f / f0_actual);
  frequencies.resize(num_sinusoids);
  for (int i = 0; i < num_sinusoids; ++i) frequencies[i] = (i + 1) * f0_actual;
  amplitudes.clear();
  phases.clear();
  aperiodicities.clear();
  processed = false;
  return true;
}

bool SpeechFrame::Sanity() const {
  REQUIRE_EQ(num_sinusoids, frequencies.size());
  REQUIRE_EQ(num_sinusoids, amplitudes.size());
  REQUIRE_EQ(num_sinusoids, phases.size());
  REQUIRE_EQ(num_sinusoids, aperiodicities.size());
  return true;
}

bool InRange(int index, const SpeechFrame& frame) {
  REQUIRE_GE(index, 0);
  REQUIRE_LT(index, frame.num_sinusoids);
  return true;
}

bool InRange(const HarmonicRange& index, const SpeechFrame& frame) {
  REQUIRE_GE(index.start, 0);
  REQUIRE_GE(index.end, 0);
  REQUIRE_LE(index.start, index.end);
  REQUIRE_LT(index.end, frame.num_sinusoids);
  return true;
}

std::string SpeechFrame::Dump() const {
  std::ostringstream out;
  out << "FRAME:\n";
  const auto line = [&](const char* name, const auto& value) {
    out << "frame[" << index << "].message." << name << " = " << value << ";\n";
  };
  const auto vector_line = [&](const char* name, const std::vector<float>& values) {
    out << "frame[" << index << "].message." << name << " = ";
    DumpVector(out, values);
    out << ";\n";
  };
  vector_line("raw_amplitudes", raw_amplitudes);
  vector_line("raw_phases", raw_phases);
  vector_line("raw_aperiodicities", raw_aperiodicities);
  line("f0_unvoiced", f0_unvoiced);
  line("f0_unvoiced", f0_unvoiced);
  line("f0_actual", f0_actual);
  line("t0", t0);
  line("num_sinusoids", num_sinusoids);
  line("processed", processed);
  vector_line("frequencies", frequencies);
  vector_line("amplitudes", amplitudes);
  vector_line("phases", phases);
  vector_line("aperiodicities", aperiodicities);
  return out.str();
}

}  // namespace speech::fenra
