// The synthesis half of PSOLA: synthesis periods mapped onto analysis periods, windowed frames
// overlap-added at the synthesis pitchmarks, power, tapering and resampling.
#include <algorithm>
#include <cmath>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/dsp/ar_noise.h"
#include "vocalis/synthesis/dsp/linear_prediction.h"
#include "vocalis/synthesis/dsp/pi.h"
#include "vocalis/synthesis/dsp/polyphase_resampler.h"
#include "vocalis/synthesis/unit_selection/dsp/psola.h"

namespace speech::fenra {
namespace {

constexpr int kMaxRepeats = 20;    // Uses of one analysis frame in a row.
constexpr int kTargetSlack = 10;   // Samples the synthesis time may run ahead of the target.
constexpr int kMaxRunSearch = 10;  // Frames searched for the end of a repeated run.
constexpr int kNoiseOrder = 16;    // Of the LPC noise that replaces repeated unvoiced frames.
constexpr int kNoisePoints = 4;
constexpr double kNoiseFrameSeconds = 0.02;
constexpr double kNoiseGain = 0.9;
constexpr double kPeakMargin = 0.999;
constexpr int kOutputReserve = 512;         // Samples beyond the last synthesis pitchmark.
constexpr float kRateGranularity = 100.0f;  // Hz.

// h_m[i] = 0.5 (1 - cos(2 pi (i + 1) / (2 m))): a rising half Hann of m points that ends at 1.
void HalfHann(int m, std::vector<double>* h) {
  h->resize(m);
  for (int i = 0; i < m; ++i) (*h)[i] = 0.5 * (1 - std::cos(2 * kPi * (i + 1) / (2.0 * m)));
}

}  // namespace

bool Psola::NearTransition(int k) const {
  const int n = num_marks();
  for (int d : {-2, -1, 1, 2}) {
    if (voicing_[std::clamp(k + d, 0, n - 1)] != voicing_[k]) return true;
  }
  return false;
}

void Psola::MapFrames() {
  const int n = num_marks();
  const double s = frequency_scaling_;
  map_frames_.clear();
  int target = NearTransition(0) ? pitchmarks_[0]
                                 : static_cast<int>(std::round(s * duration_[0] * pitchmarks_[0]));
  int time = GetPeriod(-1);
  map_frames_.push_back(0);
  int uses = 1;
  int k = 0;
  while (true) {
    const int next_time = time + GetPeriod(k - 1);
    if (next_time <= target + kTargetSlack &&
        (uses == 0 || (!NearTransition(k) && uses < kMaxRepeats))) {
      map_frames_.push_back(k);
      ++uses;
      time = next_time;
      continue;
    }
    ++k;
    uses = 0;
    if (k > n - 1) break;
    const int increment = k < n - 1 ? pitchmarks_[k + 1] - pitchmarks_[k]
                                    : static_cast<int>(input_.size()) - 1 - pitchmarks_[n - 1];
    target = NearTransition(k)
                 ? target + increment
                 : static_cast<int>(std::round(s * duration_[k] * increment) + target);
  }
  map_frames_.back() = n - 1;
}

// The end of the run of frames repeating map[j - 1]: the first frame from j on that differs,
// searched below min(j + 10, M - 2), or that bound.
int Psola::RunEnd(int j) const {
  const int bound = std::min(j + kMaxRunSearch, static_cast<int>(map_frames_.size()) - 2);
  int e = j;
  while (e < bound && map_frames_[e] == map_frames_[j - 1]) ++e;
  // Near the end the bound can lie before j; the run then ends at j, so that it is at least one
  // frame long and a gain or glide over it never divides by a run of length 0.
  return std::max(e, j);
}

void Psola::PlaceSynthesisPitchmarks() {
  const int n = num_marks();
  const int m = static_cast<int>(map_frames_.size());
  const double s = frequency_scaling_;
  const std::vector<int>& pm = pitchmarks_;
  const auto shortened = [&](int period, int frame) {
    return std::round(static_cast<float>(period) / static_cast<float>(pitch_[frame] / s));
  };
  synthesis_.assign(m, 0);
  synthesis_[0] = static_cast<int>(std::round(pm[0] / pitch_[0] * s));
  double increment = synthesis_[0];
  int repeats = 0;
  int run_length = 1;
  for (int j = 1; j < m; ++j) {
    const int a = map_frames_[j];
    if (a != 0) {
      repeats = map_frames_[j - 1] == a ? repeats + 1 : 0;
      const int period = pm[a] - pm[a - 1];
      const bool voiced_before = voicing_[a - 1];
      const bool voiced = voicing_[a];
      if (!voiced_before && !voiced) {
        increment = period;
      } else if (voiced_before && !voiced) {
        increment = shortened(period, a - 1);
      } else if (!voiced_before) {
        // The factor is a float, the bounds are doubles: a factor of exactly 1.2 lies above
        // 1.2 and moves the pitch.
        const auto u = static_cast<float>(pitch_[a] / s);
        const bool pitch_moves = u > 1.2 || u < 0.85;
        increment = pitch_moves && a < n - 1 && voicing_[a + 1]
                        ? std::round(static_cast<float>(pm[a + 1] - pm[a]) / u)
                        : period;
      } else if (repeats == 0 || a == n - 1 || !voicing_[a + 1]) {
        increment = shortened(period, a - 1);
      } else {
        // A repeated voiced period glides from the period before the mark to the one after.
        if (repeats == 1) run_length = RunEnd(j) - (j - 1);
        const int next_period = pm[a + 1] - pm[a];
        if (std::fabs(1 - static_cast<double>(period) / next_period) < 0.25) {
          const double before = std::round(period / pitch_[a - 1] * s);
          const double after = std::round(next_period / pitch_[a] * s);
          const double w = static_cast<double>(repeats) / run_length;
          increment = std::round(before * (1 - w) + after * w);
        } else {
          increment = shortened(period, a - 1);
        }
      }
    }
    synthesis_[j] = static_cast<int>(increment + synthesis_[j - 1]);
  }
}

bool Psola::ValidateMapSanity() const {
  const int n = num_marks();
  for (int a : map_frames_) {
    if (a < 0 || a >= n) {
      FENRA_LOG_ERROR(
          "Psola::ValidateMapSanity: `map_frames_` (= %d) index is out of bounds [0, %d)", a, n);
      return false;
    }
  }
  return true;
}

void Psola::FrameWindow(const AnalysisFrame& frame, bool first, bool last,
                        std::vector<double>* window) const {
  const int ts_left = frame.ts_left;
  const int ts_right = frame.ts_right;
  // Synthesis marks that do not rise leave a side with no length; that side stays empty rather
  // than sizing its half window by a negative count.
  window->assign(std::max(ts_left + ts_right, 0), 0.0);
  std::vector<double> h;
  if (frame.ta_left >= 1 && ts_left > 0) {
    const int m = std::min(ts_left, frame.ta_left);
    HalfHann(m, &h);
    if (first) h.assign(m, 0.0);
    if (frame.ta_left > ts_left) {
      for (int i = 0; i < ts_left; ++i) (*window)[i] = 1 - h[ts_left - 1 - i];
    } else {
      const int offset = ts_left - frame.ta_left;
      for (int i = 0; i < frame.ta_left; ++i) (*window)[offset + i] = 1 - h[frame.ta_left - 1 - i];
    }
  }
  if (frame.ta_right >= 1 && ts_right > 0) {
    const int m = std::min(ts_right, frame.ta_right);
    HalfHann(m, &h);
    if (last) h.assign(m, 1.0);
    const int count = std::min(ts_right, frame.ta_right);
    for (int i = 0; i < count; ++i) (*window)[ts_left + i] = h[count - 1 - i];
  }
}

bool Psola::MakeAnalysisFrames() {
  const int n = num_marks();
  const int m = static_cast<int>(map_frames_.size());
  const int length = static_cast<int>(input_.size());
  const std::vector<int>& pm = pitchmarks_;
  frames_.assign(m, AnalysisFrame());
  std::vector<double> window;
  for (int j = 0; j < m; ++j) {
    const int a = map_frames_[j];
    AnalysisFrame frame;
    frame.ts_left = j == 0 ? synthesis_[0] : synthesis_[j] - synthesis_[j - 1];
    frame.ts_right = j == m - 1 ? GetPeriod(n - 1) : synthesis_[j + 1] - synthesis_[j];
    frame.ta_left = a == 0 ? pm[0] : pm[a] - pm[a - 1];
    frame.ta_right = a == n - 1 ? length - 1 - pm[a] : pm[a + 1] - pm[a];
    if (frame.ta_right == 0) frame.ta_right = frame.ta_left;
    if (frame.ta_left == 0) frame.ta_left = frame.ta_right;
    if (frame.ta_right == 0) {
      frame.ta_left = frame.ts_left;
      frame.ta_right = frame.ts_right;
    }
    if (frame.ta_left + frame.ta_right > kMaxAnalysisWindow) {
      FENRA_LOG_WARNING("analysis window is too big (Ta = %d)", frame.ta_left + frame.ta_right);
      return false;
    }
    // The frame's energy under its own analysis window.
    AnalysisFrame analysis = frame;
    analysis.ts_left = frame.ta_left;
    analysis.ts_right = frame.ta_right;
    FrameWindow(analysis, j == 0, j == m - 1, &window);
    const int start = std::max(pm[a] - frame.ta_left, 0);
    const int end = std::min(pm[a] + frame.ta_right, length - 1);
    const int offset = start - pm[a] + frame.ta_left;
    double energy = 0;
    double weight = 0;
    for (int k = start; k < end; ++k) {
      const double w = window[k - start + offset];
      energy += w * input_[k] * input_[k];
      weight += w;
    }
    frame.rms = weight > 0 ? std::sqrt(energy / weight) : 0;
    frames_[j] = frame;
  }
  return true;
}

// Replaces the frames j to e - 1, repeats of an unvoiced frame, by LPC noise between the
// neighbouring frames' spectra, cross-faded with the windows of frames j - 1 and e.
bool Psola::AddNoise(int j, int e) {
  const int m = static_cast<int>(map_frames_.size());
  const int start = synthesis_[j - 1];
  const int length = synthesis_[e] - start + 1;
  if (length > kMaxNoiseLength) {
    FENRA_LOG_WARNING("OverLapAdd: noise frame is longer than maximum");
    return false;
  }
  std::vector<int32_t> analysis_centres(kNoisePoints);
  std::vector<int32_t> synthesis_centres(kNoisePoints);
  for (int k = 0; k < kNoisePoints; ++k) {
    const double w = k / 3.0;
    analysis_centres[k] = static_cast<int32_t>(
        std::round(w * pitchmarks_[map_frames_[e]] + (1 - w) * pitchmarks_[map_frames_[j - 1]]));
    synthesis_centres[k] =
        static_cast<int32_t>(std::round(w * synthesis_[e] + (1 - w) * synthesis_[j - 1]));
  }
  std::vector<double> gains(kNoisePoints);
  std::vector<double> reflections(size_t{kNoisePoints} * kNoiseOrder);
  const int frame_length = static_cast<int>(std::round(kNoiseFrameSeconds * sample_rate_));
  LpcAnalysisAtMarks(input_.data(), analysis_centres.data(), static_cast<int>(input_.size()),
                     frame_length, kNoiseOrder, kNoisePoints, nullptr, gains.data(),
                     reflections.data());
  std::vector<double> noise;
  const bool made =
      SynthesizeArNoise(length, synthesis_centres, reflections.data(), gains,
                        static_cast<int>(sample_rate_), kNoiseOrder, kNoisePoints, &noise);
  // The cross-fade: what frame j - 1 leaves to its right, 1 between, and what frame e takes to its
  // left, ending one sample before the end.
  std::vector<double> fade(length, 1.0);
  std::vector<double> window;
  FrameWindow(frames_[j - 1], j - 1 == 0, false, &window);
  const int before = std::min(frames_[j - 1].ts_right, length);
  for (int i = 0; i < before; ++i) fade[i] = 1 - window[frames_[j - 1].ts_left + i];
  FrameWindow(frames_[e], false, e == m - 1, &window);
  const int after = std::min(frames_[e].ts_left, length - 1);
  for (int i = 0; i < after; ++i)
    fade[length - 1 - after + i] = 1 - window[frames_[e].ts_left - after + i];
  fade[length - 1] = 0;
  const int end = synthesis_[e] - 1;
  // Grown only, as for the frames: nothing already added is cut off.
  if (static_cast<int>(output_.size()) < end) output_.resize(end, 0.0);
  for (int i = std::max(start, 0); i < end && i - start < static_cast<int>(noise.size()); ++i) {
    output_[i] += kNoiseGain * fade[i - start] * noise[i - start];
  }
  return made;
}

bool Psola::OverLapAdd() {
  if (!ValidateMapSanity()) {
    FENRA_LOG_ERROR("OverLapAdd: incorrect mapping");
    return false;
  }
  bool ok = MakeAnalysisFrames();
  const int n = num_marks();
  const int m = static_cast<int>(map_frames_.size());
  const int length = static_cast<int>(input_.size());
  const std::vector<int>& pm = pitchmarks_;
  output_.clear();
  output_.reserve(synthesis_.back() + kOutputReserve);
  const bool with_effects = !pulse_effects_.empty();
  std::vector<double> window;
  int repeats = 0;
  int run_start = 0;
  int run_end = 0;
  int run_length = 1;
  for (int j = 0; j < m; ++j) {
    const int a = map_frames_[j];
    const int prev = j == 0 ? -1 : map_frames_[j - 1];
    const int next = j == m - 1 ? -1 : map_frames_[j + 1];
    const bool edge = j == 0 || j == m - 1;
    const bool unvoiced_around =
        !voicing_[std::max(a - 1, 0)] && !voicing_[a] && !voicing_[std::min(a + 1, n - 1)];
    if (!edge && unvoiced_around && a == prev && a > 0 && j < m - 2) {
      const int e = RunEnd(j);
      if (AddNoise(j, e)) {
        j = e - 1;  // Frame e comes next.
        repeats = 0;
        continue;
      }
      // Noise that could not be made, too long or from marks it cannot use, leaves the repeated
      // frames to be copied like voiced ones, so that the run is not left silent; the overlap-add
      // still reports the failure.
      ok = false;
    }
    // The run counts as for the synthesis pitchmarks: repeats of the first frame keep their gain.
    if (edge || a != prev) {
      repeats = 0;
    } else if (a > 0 && ++repeats == 1) {
      run_start = j - 1;
      run_end = RunEnd(j);
      run_length = run_end - run_start;
    }
    double gain = 1;
    if (repeats > 0 && frames_[run_start].rms > 0) {
      const double w = static_cast<double>(repeats) / run_length;
      gain = (w * frames_[run_end].rms + (1 - w) * frames_[run_start].rms) / frames_[run_start].rms;
    }

    struct Pulse {
      double amplitude;
      int offset;
    };
    Pulse pulses[2] = {{1, 0}, {0, 0}};
    if (with_effects) {
      const int period =
          j == 0 ? synthesis_[0]
          : j == m - 1
              ? frames_[j].ts_right
              : static_cast<int>(std::round((synthesis_[j + 1] - synthesis_[j - 1]) / 2.0));
      const double* effects = &pulse_effects_[4 * size_t(a)];
      if (!edge && voicing_[a] && voicing_[prev] && voicing_[next] && j % 2 == 1) {
        pulses[0].amplitude = 1 - effects[3];
        pulses[0].offset = static_cast<int>(std::round(-effects[2] * period));
      }
      if (effects[0] != 0 && effects[1] > 0) {
        pulses[1].offset = static_cast<int>(std::round(period * effects[0])) + pulses[0].offset;
        pulses[1].amplitude = effects[1] * pulses[0].amplitude;
      }
    }

    const AnalysisFrame& frame = frames_[j];
    FrameWindow(frame, j == 0, j == m - 1, &window);
    for (const Pulse& pulse : pulses) {
      if (!(pulse.amplitude > 0)) continue;
      const int centre = synthesis_[j] + pulse.offset;
      // A pulse moved before the start of the output has nowhere to go.
      if (centre < 0) continue;
      // The output only grows: a second pulse placed before the first must not cut off what the
      // first one added.
      if (static_cast<int>(output_.size()) < centre + frame.ts_right) {
        output_.resize(centre + frame.ts_right, 0.0);
      }
      // The frame reads the input around its own analysis mark, as far as the input reaches.
      // Bounding every frame by the first mark's offset and the last mark's tail instead would
      // cut short the window of every period longer than those, so that even all factors 1
      // would not give back a unit whose periods grow.
      const int left = std::min({frame.ts_left, pm[a], centre});
      const int right =
          std::min({frame.ts_right, length - 1 - pm[a], static_cast<int>(output_.size()) - centre});
      const double scale = pulse.amplitude * gain;
      for (int i = -left; i < right; ++i) {
        output_[centre + i] += scale * window[frame.ts_left + i] * input_[pm[a] + i];
      }
    }
  }
  return ok;
}

void Psola::ApplyPower() {
  const int m = static_cast<int>(map_frames_.size());
  const int size = static_cast<int>(output_.size());
  const int n = num_marks();
  for (int i = 0; i < std::min(synthesis_[0], size); ++i) output_[i] *= power_[0];
  for (int j = 1; j < m; ++j) {
    const int from = synthesis_[j - 1];
    const int to = std::min(synthesis_[j], size);
    // Marks that do not rise have no samples between them to ramp, and no step to divide by.
    if (synthesis_[j] <= from) continue;
    const double start = power_[map_frames_[j - 1]];
    const double step = (power_[map_frames_[j]] - start) / (synthesis_[j] - from);
    for (int i = std::max(from, 0); i < to; ++i) output_[i] *= start + step * (i - from);
  }
  for (int i = std::max(synthesis_[m - 1], 0); i < size; ++i) output_[i] *= power_[n - 1];
  double peak = 0;
  for (double y : output_) peak = std::max(peak, std::fabs(y));
  const double limit = kPeakMargin * kMaxAmplitude;
  if (peak >= limit) {
    for (double& y : output_) y *= limit / peak;
  }
}

bool Psola::TaperUnit(int start, int fade_in, int end, int fade_out, std::vector<double>* signal) {
  std::vector<double>& y = *signal;
  const int size = static_cast<int>(y.size());
  // Edges outside the signal are taken at its bounds, so that the fades never reach outside it.
  start = std::clamp(start, 0, size);
  const int f = std::max(std::min(start, fade_in), 0);
  for (int i = 0; i < start - f; ++i) y[i] = 0;
  for (int i = 0; i < f; ++i) y[start - f + i] *= static_cast<float>(i) / static_cast<float>(f);
  end = std::clamp(end, 0, size);
  const int e = std::max(std::min(fade_out, size - 1 - end), 0);
  for (int i = 0; i < e; ++i) y[end + i] *= 1 - static_cast<float>(i) / static_cast<float>(e);
  for (int i = end + e; i < size; ++i) y[i] = 0;
  return true;
}

bool Psola::Resample() {
  // Both rates in whole 100 Hz steps, the scaled one rounded as the factor was made.
  const int from = static_cast<int>(std::round(sample_rate_ / kRateGranularity) * kRateGranularity);
  const int to = static_cast<int>(
      std::round(sample_rate_ / (kRateGranularity * frequency_scaling_)) * kRateGranularity);
  PolyphaseResampler resampler(from, to, true);
  std::vector<double> resampled;
  if (!resampler.Resample(output_, &resampled)) return false;
  output_ = std::move(resampled);
  const float inverse = 1.0f / frequency_scaling_;
  for (int& mark : synthesis_) mark = static_cast<int>(std::round(mark * inverse));
  return true;
}

bool Psola::Process() {
  const int n = num_marks();
  // A Psola that holds no pitchmarks (its unit was refused) has no frames to map.
  if (n == 0) return false;
  double estimate = 0;
  for (int i = 0; i < n; ++i) estimate += voicing_[i] ? duration_[i] * pitch_[i] : duration_[i];
  if (std::ceil(estimate) > kMaxSynthesisFrames) {
    FENRA_LOG_ERROR("Too many output synthesis frames");
    return false;
  }
  MapFrames();
  PlaceSynthesisPitchmarks();
  if (!OverLapAdd()) FENRA_LOG_WARNING("error occurred during overlap-add");
  // An overlap-add that produced nothing leaves the unit as it was, rather than replacing its
  // audio by silence.
  if (frames_.empty() || output_.empty()) return false;
  ApplyPower();
  const AnalysisFrame& first = frames_.front();
  const AnalysisFrame& last = frames_.back();
  TaperUnit(synthesis_.front(), std::min(first.ta_left, first.ts_left), synthesis_.back(),
            std::min(last.ta_right, last.ts_right), &output_);
  if (frequency_scaling_ != 1.0f && !Resample()) return false;
  return true;
}

void Psola::GetOutput(UnitAudio* unit) const {
  unit->samples.resize(output_.size());
  for (size_t i = 0; i < output_.size(); ++i) {
    const double y = output_[i];
    unit->samples[i] = y >= 32767 ? 32767 : y <= -32768 ? -32768 : static_cast<int16_t>(y);
  }
  unit->sample_rate = sample_rate_;
  unit->first_pitchmark = synthesis_.front();
  unit->last_pitchmark = synthesis_.back();
  std::vector<float> analysis(map_frames_.size());
  std::vector<float> synthesis(map_frames_.size());
  for (size_t j = 0; j < map_frames_.size(); ++j) {
    analysis[j] = static_cast<float>(pitchmarks_[map_frames_[j]]);
    synthesis[j] = static_cast<float>(synthesis_[j]);
  }
  unit->time_warper = std::make_unique<TimeWarper>(analysis, synthesis);
  // Without a usable warp (marks that do not rise) the join stays where it was.
  if (unit->time_warper->valid()) {
    unit->join_sample = static_cast<int>(unit->time_warper->AnalysisToSynthesis(join_sample_));
  }
  const auto count = static_cast<int>(output_.size());
  unit->last_sample_index = count - 1;
  unit->span = count + 1 - synthesis_.front();
  unit->pitchmarks.assign(synthesis_.begin(), synthesis_.end());
  unit->voicing.resize(map_frames_.size());
  for (size_t j = 0; j < map_frames_.size(); ++j) unit->voicing[j] = voicing_[map_frames_[j]];
}

}  // namespace speech::fenra
