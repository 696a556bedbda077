#include "vocalis/synthesis/vocoder/lumeth/lumeth.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/dsp/interpolator.h"

namespace speech::fenra {
namespace {

constexpr int kReservedPeriods = 512;

// Below this duration factor every frame of a period takes part, not only its ends.
constexpr float kAllFramesBelowDurationFactor = 0.5f;
constexpr int kMostPeriodFrames = 5;

// Moves the first `count` samples of `source` into `head`; false, with both unchanged, when
// `source` holds fewer.
bool SplitHeadFromVector(int count, std::vector<float>* source, std::vector<float>* head) {
  if (count < 0 || static_cast<size_t>(count) > source->size()) return false;
  head->assign(source->begin(), source->begin() + count);
  source->erase(source->begin(), source->begin() + count);
  return true;
}

// The duration scale of the voice settings, -7 to 7, as a factor. The table is fixed and always
// accepted; a refusal would be logged and fail the caller.
bool DurationScaleToFactor(float value, float* factor) {
  static const float kScale[] = {-7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7};
  static const float kFactor[] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                  1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f};
  InterpolatorLinear interpolator;
  REQUIRE_AS(interpolator.Initialize(kScale, kFactor, 15),
             "interpolator.Initialize(scale, factor)");
  *factor = interpolator.Interpolate(value);
  return true;
}

int CeilToInt(double x) { return static_cast<int>(std::ceil(x)); }

// The frames of the ring that a period spans, which the period may change.
using PeriodFrames = std::vector<SpeechFrame*>;

// Lists of the same frame twice, or of one index repeated, are reduced.
void RemoveDuplicateFrames(PeriodFrames* frames) {
  if (frames->size() <= 2) return;
  if (frames->front() == frames->back()) {
    *frames = {frames->front(), frames->back()};
    return;
  }
  PeriodFrames kept = {frames->front()};
  for (size_t i = 1; i < frames->size(); ++i) {
    if ((*frames)[i]->index != kept.back()->index) kept.push_back((*frames)[i]);
  }
  if (kept.size() == 1) kept.push_back(kept.front());
  *frames = kept;
}

// Keeps the ends and the loudest inner frames, at most five in all.
bool SelectLoudestFrames(PeriodFrames* frames) {
  while (frames->size() > kMostPeriodFrames) {
    int best_index = -1;
    for (size_t i = 1; i + 1 < frames->size(); ++i) {
      if (best_index < 0 ||
          (*frames)[i]->raw_amplitudes[0] < (*frames)[best_index]->raw_amplitudes[0]) {
        best_index = i;
      }
    }
    REQUIRE_GE(best_index, 1);
    frames->erase(frames->begin() + best_index);
  }
  return true;
}

// The harmonic counts of a list must move one way, from the left frame's to the right frame's.
bool SanityCheckFrameSequence(const DspEngine::FrameList& frames) {
  if (frames.size() < 3) return true;
  const bool rising = frames.front()->amplitudes.size() < frames.back()->amplitudes.size();
  for (size_t n = 1; n < frames.size(); ++n) {
    const size_t before = frames[n - 1]->amplitudes.size();
    const size_t after = frames[n]->amplitudes.size();
    if (rising ? before <= after : before >= after) continue;
    std::string dump;
    for (const SpeechFrame* frame : frames) dump += frame->Dump();
    LOG(ERROR) << "condition failed: frames[n - 1]->amplitudes.size() (" << before << ") "
               << (rising ? "<=" : ">=") << " frames[n]->amplitudes.size() (" << after
               << "). message: " << dump;
    return false;
  }
  return true;
}

}  // namespace

bool Lumeth::Initialize(const LumethPrerequisiteData* prerequisite_data,
                        std::unique_ptr<SpectralSamplerBase> spectral_sampler,
                        std::unique_ptr<SpectralProcessor> spectral_processor,
                        std::unique_ptr<DspEngine> dsp_engine) {
  prerequisite_data_ = prerequisite_data;
  spectral_sampler_ = std::move(spectral_sampler);
  spectral_processor_ = std::move(spectral_processor);
  dsp_engine_ = std::move(dsp_engine);
  frame_size_ = spectral_processor_->frame_size();
  const float rate = spectral_sampler_->output_sample_rate();
  REQUIRE_AS(equalizer_.Initialize(rate),
             "equalizer_.Initialize( spectral_sampler_->output_sample_rate())");
  apply_low_shelf_equalizer_ = false;
  REQUIRE_AS(compressor_.Initialize(LumethParams::NO_COMPRESSION, output_gain_, rate),
             "compressor_.Initialize( LumethParams_DynamicRangeCompressionType_NO_COMPRESSION, "
             "output_gain_, spectral_sampler_->output_sample_rate())");
  Reset();
  return true;
}

void Lumeth::Reset() {
  frame_buffer_.Clear();
  buffer_.clear();
  number_pushed_frames_ = -1;
  synthesis_time_ = -1;
  allow_duration_scaling_ = true;
  use_duration_scale_ = false;
  allow_f0_scaling_ = true;
  if (spectral_processor_ != nullptr) spectral_processor_->voiced_run_ = 0;
  period_ends_.clear();
  period_voicing_.clear();
  period_ends_.reserve(kReservedPeriods);
  period_voicing_.reserve(kReservedPeriods);
}

bool Lumeth::SetDurationScalingFactor(float value) {
  if (!allow_duration_scaling_) return true;
  REQUIRE_COMPARISON(value, "value", >=, 0.10f, "0.10f");
  REQUIRE_COMPARISON(value, "value", <=, 10.00f, "10.00f");
  if (use_duration_scale_ && !DurationScaleToFactor(value, &value)) return false;
  duration_scaling_factor_ = value;
  inverse_duration_scaling_factor_ = 1 / value;
  return true;
}

bool Lumeth::SetF0ScalingFactor(float value) {
  if (!allow_f0_scaling_) return true;
  REQUIRE_COMPARISON(value, "value", >=, 0.25f, "0.25f");
  REQUIRE_COMPARISON(value, "value", <=, 4.00f, "4.00f");
  f0_scaling_factor_ = value;
  return true;
}

bool Lumeth::PushFrameParameters(const std::vector<float>& raw_amplitudes,
                                 const std::vector<float>& raw_phases,
                                 const std::vector<float>& raw_aperiodicities, float f0) {
  // Every sampler needs the spectrum, and the choice of loud frames reads its gain.
  REQUIRE(!raw_amplitudes.empty());
  ++number_pushed_frames_;
  const float morphed_f0 = speech_morphing_.MapF0(f0) * f0_scaling_factor_;
  auto frame = std::make_unique<SpeechFrame>();
  if (!frame->Initialize(spectral_sampler_->output_sample_rate(), number_pushed_frames_,
                         raw_amplitudes, raw_phases, raw_aperiodicities, morphed_f0)) {
    LOG(ERROR) << "Error: (!(frame->Initialize( spectral_sampler_->output_sample_rate(), "
                  "number_pushed_frames_, amplitudes, phases, aperiodicities, "
                  "f0_scaling_factor_ * f0))). message: "
               << morphed_f0;
    return false;
  }
  const int run = frame->voiced() ? spectral_processor_->voiced_run_ + frame_size_ : 0;
  frame->voiced_run_samples = run;
  spectral_processor_->voiced_run_ = run;
  REQUIRE(!frame_buffer_.IsFull());
  REQUIRE_AS(frame_buffer_.Push(std::move(frame)), "frame_buffer_.Push(frame)");
  return true;
}

bool Lumeth::FindPeriodFrames(int left_frame_index, int* right_frame_index, int* t0) {
  if (frame_buffer_.empty()) return false;
  const SpeechFrame* left = frame_buffer_.Get(left_frame_index);
  if (left == nullptr) return false;
  const double frame_size = frame_size_;
  const double rho = inverse_duration_scaling_factor_;
  int period = left->voiced() ? left->t0 : left->t0 / 2;
  int right = CeilToInt((synthesis_time_ + 1 + period * rho) / frame_size) - 1;
  const int unscaled = CeilToInt((synthesis_time_ + 1 + period) / frame_size) - 1;
  const int end = frame_buffer_.end_index();
  if (right > end || unscaled > end) return false;
  double step = period * rho;
  if (!left->voiced() && frame_buffer_.Get(unscaled)->voiced()) {
    // At an onset the first voiced period starts the voice at its own length.
    period = frame_buffer_.Get(unscaled)->t0;
    right = CeilToInt((synthesis_time_ + 1 + period) / frame_size) - 1;
    if (right > end) return false;
    step = period;
  }
  synthesis_time_ += step;
  REQUIRE_COMPARISON(left_frame_index, "left_frame_index", <=, right, "*right_frame_index");
  *right_frame_index = right;
  *t0 = period;
  return true;
}

bool Lumeth::SampleAndProcess(SpeechFrame* frame) {
  REQUIRE_AS(spectral_sampler_->Sample(frame), "spectral_sampler_->Sample(frame)");
  REQUIRE_AS(spectral_processor_->Process(frame), "spectral_processor_->Process(frame)");
  return true;
}

bool Lumeth::CollectPeriodFrames(int left_index, int right_index, DspEngine::FrameList* frames) {
  SpeechFrame* left = frame_buffer_.Get(left_index);
  SpeechFrame* right = frame_buffer_.Get(right_index);
  if (duration_scaling_factor_ > kAllFramesBelowDurationFactor) {
    *frames = {left, right};
    return true;
  }
  PeriodFrames spanned;
  for (int i = left_index; i <= right_index; ++i) spanned.push_back(frame_buffer_.Get(i));
  RemoveDuplicateFrames(&spanned);
  REQUIRE_AS(SelectLoudestFrames(&spanned), "SelectLoudestFrames(&period_frames)");
  const int m = static_cast<int>(spanned.size()) - 1;
  if (m > 1 && left->voiced() != right->voiced()) {
    spanned = {left, right};
  } else if (m > 1) {
    for (int i = 1; i < m; ++i) {
      // Inner frames are never ends of another period, so they may be changed here.
      SpeechFrame* inner = spanned[i];
      REQUIRE(inner->SetF0AndResetHarmonics(left->f0 + (right->f0 - left->f0) * i / m));
      inner->flat_excitation = true;
      REQUIRE_AS(spectral_sampler_->Sample(inner), "spectral_sampler_->Sample(period_frames[n])");
      REQUIRE_AS(spectral_processor_->Process(inner),
                 "spectral_processor_->Process(period_frames[n])");
    }
  }
  frames->assign(spanned.begin(), spanned.end());
  REQUIRE_AS(SanityCheckFrameSequence(*frames), "SanityCheckFrameSequence(period_frames)");
  return true;
}

void Lumeth::OutputStage(std::vector<float>* samples) {
  for (float& x : *samples) {
    x *= output_gain_;
    if (apply_low_shelf_equalizer_) x = equalizer_.Process(x);
    x = compressor_.Process(x);
  }
}

bool Lumeth::PullFrameWaveform(std::vector<float>* waveform) {
  while (true) {
    if (static_cast<int>(buffer_.size()) >= frame_size_) {
      REQUIRE(SplitHeadFromVector(frame_size_, &buffer_, waveform));
      return true;
    }
    const int left_index = frame_buffer_.start_index();
    int right_index = 0;
    int t0 = 0;
    if (!FindPeriodFrames(left_index, &right_index, &t0)) {
      waveform->clear();
      return true;
    }
    SpeechFrame* left = frame_buffer_.Get(left_index);
    SpeechFrame* right = frame_buffer_.Get(right_index);
    if (left_index == 0) {
      REQUIRE_AS(spectral_sampler_->Sample(left), "spectral_sampler_->Sample(left)");
      REQUIRE_AS(spectral_processor_->Process(left), "spectral_processor_->Process(left)");
    }
    REQUIRE_AS(spectral_sampler_->Sample(right), "spectral_sampler_->Sample(right)");
    REQUIRE_AS(spectral_processor_->Process(right), "spectral_processor_->Process(right)");

    DspEngine::FrameList period_frames;
    if (!CollectPeriodFrames(left_index, right_index, &period_frames)) return false;
    REQUIRE_AS(dsp_engine_->SynthesizePeriod(t0, period_frames, &period_wave_),
               "dsp_engine_->SynthesizePeriod( t0, period_frames, &period_wave)");
    period_ends_.push_back(period_ends_.empty() ? t0 - 1 : period_ends_.back() + t0);
    period_voicing_.push_back(right->voiced());
    OutputStage(&period_wave_);
    buffer_.insert(buffer_.end(), period_wave_.begin(), period_wave_.end());
    REQUIRE_AS(frame_buffer_.DeleteUntilItem(right_index),
               "frame_buffer_.DeleteUntilItem(right_frame_index)");
  }
}

bool Lumeth::SetParams(const LumethParams& params) {
  REQUIRE_AS(spectral_processor_->set_maximum_voiced_frequency(params.maximum_voiced_frequency()),
             "spectral_processor_->set_maximum_voiced_frequency( "
             "params.maximum_voiced_frequency())");
  REQUIRE_AS(spectral_processor()->set_aperiodicity_boost(params.aperiodicity_boost()),
             "spectral_processor()->set_aperiodicity_boost( params.aperiodicity_boost())");
  spectral_processor_->set_use_noise_modulation(params.use_noise_modulation());
  REQUIRE_AS(dsp_engine()->set_modulation_factor(params.modulation_factor()),
             "dsp_engine()->set_modulation_factor( params.modulation_factor())");
  REQUIRE_AS(spectral_sampler()->set_unvoiced_scale_factor_in_dB(params.unvoiced_scale_factor()),
             "spectral_sampler()->set_unvoiced_scale_factor_in_dB( "
             "params.unvoiced_scale_factor())");
  spectral_sampler_->set_phase_model(params.phase_model());
  REQUIRE_AS(compressor_.Initialize(params.dynamic_range_compression(), params.output_gain(),
                                    spectral_sampler()->output_sample_rate()),
             "compressor_.Initialize( params.dynamic_range_compression(), params.output_gain(), "
             "spectral_sampler()->output_sample_rate())");
  REQUIRE_AS(spectral_sampler()->set_postfilter_enhancement_factor(params.postfilter_factor()),
             "spectral_sampler()->set_postfilter_enhancement_factor( params.postfilter_factor())");
  if (spectral_sampler_->output_sample_rate() == 0) {
    REQUIRE_AS(spectral_sampler()->set_output_sample_rate(params.output_sample_rate()),
               "spectral_sampler()->set_output_sample_rate( params.output_sample_rate())");
  }
  output_gain_ = params.output_gain();
  apply_low_shelf_equalizer_ = params.apply_low_shelf_equalizer();
  use_duration_scale_ = params.use_duration_scale();
  allow_duration_scaling_ = params.allow_duration_scaling();
  allow_f0_scaling_ = params.allow_f0_scaling();
  return true;
}

bool Lumeth::SetMorphing(const std::string& requested) {
  if (morphing_palette_ == nullptr) {
    LOG(ERROR) << "Error: morphing_palette_ == nullptr";
    return false;
  }
  const std::string name =
      requested.empty() ? morphing_palette_->default_speaker_reference() : requested;
  if (name.empty()) {
    spectral_sampler_->set_speech_morphing(nullptr);
    speech_morphing_.Initialize(&prerequisite_data_->mel_warper(), SpeechMorphingTransform());
    morphing_target_.clear();
    return true;
  }
  if (name == morphing_target_) return true;
  for (int n = 0; n < morphing_palette_->speaker_size(); ++n) {
    const SpeechMorphingTransform& speaker = morphing_palette_->speaker(n);
    REQUIRE_AS(speaker.has_speaker_id(), "morphing_palette_->speaker(n).has_speaker_id()");
    if (speaker.speaker_id() != name) continue;
    if (!speech_morphing_.Initialize(&prerequisite_data_->mel_warper(), speaker)) {
      LOG(ERROR) << "Error: !(speech_morphing_.Initialize( &prerequisite_data_->mel_warper(), "
                    "transform))";
      LOG(ERROR) << "Error: !(SetMorphing(morphing_palette_->speaker(n)))";
      return false;
    }
    spectral_sampler_->set_speech_morphing(&speech_morphing_);
    morphing_target_ = name;
    return true;
  }
  LOG(ERROR) << "Morphing target `" << name << "` not found.";
  return false;
}

template <typename Sampler>
bool LumethCreator(const LumethPrerequisiteData& prerequisite_data, int frame_period,
                   float input_sample_rate, float output_sample_rate, Lumeth* lumeth) {
  auto dsp_engine = std::make_unique<DspEngine>();
  REQUIRE(dsp_engine->Initialize());
  auto spectral_sampler = std::make_unique<Sampler>();
  REQUIRE_AS(spectral_sampler->Initialize(prerequisite_data, input_sample_rate, output_sample_rate),
             "spectral_sampler->Initialize( prerequisite_data, input_sample_rate, "
             "output_sample_rate)");
  const int processed_output_sample_rate = static_cast<int>(spectral_sampler->output_sample_rate());
  const int frame_size =
      static_cast<int>(processed_output_sample_rate / input_sample_rate * frame_period);
  auto spectral_processor = std::make_unique<SpectralProcessor>();
  REQUIRE_AS(spectral_processor->Initialize(processed_output_sample_rate, frame_size),
             "spectral_processor->Initialize( processed_output_sample_rate, frame_size)");
  REQUIRE_AS(lumeth->Initialize(&prerequisite_data, std::move(spectral_sampler),
                                std::move(spectral_processor), std::move(dsp_engine)),
             "lumeth->Initialize( &prerequisite_data, spectral_sampler, spectral_processor, "
             "dsp_engine)");
  return true;
}

template bool LumethCreator<SpectralSamplerForMcep>(const LumethPrerequisiteData&, int, float,
                                                    float, Lumeth*);
template bool LumethCreator<SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter>(
    const LumethPrerequisiteData&, int, float, float, Lumeth*);
template bool LumethCreator<SpectralSamplerForMelLspWithBandAperiodicities>(
    const LumethPrerequisiteData&, int, float, float, Lumeth*);
template bool LumethCreator<SpectralSamplerForMcepWithDbAperiodicitiesAndPostFilter>(
    const LumethPrerequisiteData&, int, float, float, Lumeth*);

}  // namespace speech::fenra
