// The harmonic vocoder. Callers push one frame of spectral parameters at a time and pull audio one
// frame length at a time:
//
//   Lumeth lumeth;
//   LumethCreator<SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter>(
//       tables, 80, 16000, 0, &lumeth);
//   for (...) {
//     lumeth.PushFrameParameters(mcep, {}, band_ap, f0);
//     lumeth.PullFrameWaveform(&samples);  // A frame's samples, or none yet.
//   }
//
// Between the two it keeps a ring of frames and schedules pitch periods on the frame timeline
// (where duration scaling acts); each period is synthesized by the DSP engine from its end frames,
// once sampled and processed, and passes gain, equaliser and compressor. Samples lag the frames:
// a period needs its right frame. There is no flush: what no period has reached is dropped by the
// next Reset.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vocalis/schemas/acoustics/lumeth_params.pb.h"
#include "vocalis/schemas/transforms/speech_morphing_transform.pb.h"
#include "vocalis/synthesis/dsp/dynamic_range_compression.h"
#include "vocalis/synthesis/dsp/low_shelf_equalizer.h"
#include "vocalis/synthesis/vocoder/lumeth/circular_buffer.h"
#include "vocalis/synthesis/vocoder/lumeth/dsp_engine.h"
#include "vocalis/synthesis/vocoder/lumeth/spectral_processor.h"
#include "vocalis/synthesis/vocoder/lumeth/spectral_samplers.h"
#include "vocalis/synthesis/vocoder/lumeth/speech_morphing.h"
#include "vocalis/synthesis/vocoder/prerequisites/lumeth_prerequisite_data.h"

namespace speech::fenra {

class Lumeth {
 public:
  // Takes the three parts; the tables must outlive the vocoder.
  bool Initialize(const LumethPrerequisiteData* prerequisite_data,
                  std::unique_ptr<SpectralSamplerBase> spectral_sampler,
                  std::unique_ptr<SpectralProcessor> spectral_processor,
                  std::unique_ptr<DspEngine> dsp_engine);

  // Forgets all frames and samples, for a new utterance. Settings stay.
  void Reset();

  // A frame without spectral parameters, or one that the full ring cannot take, is refused.
  bool PushFrameParameters(const std::vector<float>& raw_amplitudes,
                           const std::vector<float>& raw_phases,
                           const std::vector<float>& raw_aperiodicities, float f0);

  // On success `waveform` holds exactly one frame length of samples, or none when more frames are
  // needed.
  bool PullFrameWaveform(std::vector<float>* waveform);

  // Time stretch within [0.1, 10]; ignored while duration scaling is not allowed.
  bool SetDurationScalingFactor(float value);
  // Multiplies the F0 of the frames pushed afterwards, within [0.25, 4]; ignored while F0
  // scaling is not allowed.
  bool SetF0ScalingFactor(float value);
  // Takes over a parameter message, stopping at the first value that a part refuses.
  bool SetParams(const LumethParams& params);

  // The palette of morphing targets, which must outlive the vocoder.
  void set_morphing_palette(const SpeechMorphingTransformPalette* palette) {
    morphing_palette_ = palette;
  }
  // Selects a target of the palette by speaker id; "" is the palette's default, and an empty
  // default turns morphing off.
  bool SetMorphing(const std::string& name);
  const std::string& morphing_target() const { return morphing_target_; }

  SpectralSamplerBase* spectral_sampler() const { return spectral_sampler_.get(); }
  SpectralProcessor* spectral_processor() { return spectral_processor_.get(); }
  DspEngine* dsp_engine() { return dsp_engine_.get(); }
  int frame_size() const { return frame_size_; }
  float duration_scaling_factor() const { return duration_scaling_factor_; }

  // For every synthesized period, the index of its last sample in the output, and whether its
  // right frame is voiced.
  const std::vector<int>& period_ends() const { return period_ends_; }
  const std::vector<bool>& period_voicing() const { return period_voicing_; }

 private:
  bool FindPeriodFrames(int left_frame_index, int* right_frame_index, int* t0);
  bool CollectPeriodFrames(int left_index, int right_index, DspEngine::FrameList* frames);
  bool SampleAndProcess(SpeechFrame* frame);
  void OutputStage(std::vector<float>* samples);

  bool allow_f0_scaling_ = true;
  bool allow_duration_scaling_ = true;
  bool use_duration_scale_ = false;
  int frame_size_ = 0;
  int number_pushed_frames_ = -1;
  float duration_scaling_factor_ = 1;
  float inverse_duration_scaling_factor_ = 1;
  float f0_scaling_factor_ = 1;
  std::vector<float> buffer_;
  double synthesis_time_ = -1;
  CircularBuffer frame_buffer_;
  std::unique_ptr<SpectralSamplerBase> spectral_sampler_;
  std::unique_ptr<SpectralProcessor> spectral_processor_;
  std::unique_ptr<DspEngine> dsp_engine_;
  const LumethPrerequisiteData* prerequisite_data_ = nullptr;
  SpeechMorphing speech_morphing_;
  const SpeechMorphingTransformPalette* morphing_palette_ = nullptr;
  std::string morphing_target_;
  DynamicRangeCompressor compressor_;
  LowShelfEqualizer equalizer_;
  bool apply_low_shelf_equalizer_ = false;
  float output_gain_ = 1;
  std::vector<int> period_ends_;
  std::vector<bool> period_voicing_;
  std::vector<float> period_wave_;
};

// Builds a ready vocoder whose sampler is of class Sampler. The frame period is in samples at
// the input rate; an output rate of 0 keeps the input rate.
template <typename Sampler>
bool LumethCreator(const LumethPrerequisiteData& prerequisite_data, int frame_period,
                   float input_sample_rate, float output_sample_rate, Lumeth* lumeth);

extern template bool LumethCreator<SpectralSamplerForMcep>(const LumethPrerequisiteData&, int,
                                                           float, float, Lumeth*);
extern template bool LumethCreator<SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter>(
    const LumethPrerequisiteData&, int, float, float, Lumeth*);
extern template bool LumethCreator<SpectralSamplerForMelLspWithBandAperiodicities>(
    const LumethPrerequisiteData&, int, float, float, Lumeth*);
extern template bool LumethCreator<SpectralSamplerForMcepWithDbAperiodicitiesAndPostFilter>(
    const LumethPrerequisiteData&, int, float, float, Lumeth*);

}  // namespace speech::fenra
