// The two networks of an LSTM voice: one predicts each parametric specification's duration, the
// other each acoustic frame's vocoder parameters. Both normalise the network's inputs and outputs
// with a mean and a standard deviation per dimension, and feed it one column, one time step, at a
// time.
//
// Predict() runs a whole utterance on an engine of its own, so recurrent state starts afresh. The
// streaming calls, PredictDuration() and PredictSpeechParams(), run one step on the caller's
// engine, whose state carries from call to call. Every failure is logged and returns false.
//
// A predictor borrows the network configuration and both normalisations, which must outlive it;
// after Init() it changes nothing of its own, so one serves any number of threads.
#pragma once

#include <Eigen/Core>
#include <memory>
#include <vector>

#include "vocalis/network/engine/inference_runner.h"
#include "vocalis/network/predictors/acoustic_frames.h"
#include "vocalis/network/predictors/network_features.h"
#include "vocalis/schemas/acoustics/acoustic_frame_config.pb.h"
#include "vocalis/schemas/acoustics/mean_stddev.pb.h"
#include "vocalis/schemas/acoustics/parametric_synthesis_config.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

using AcousticFrame = ParametricSynthesisOutput::AcousticFrame;

// The duration that the acoustic network is told for an utterance's edge specifications, the
// silences, whose own lengths vary too much to be a useful feature.
inline constexpr float kEdgeDurationSeconds = 0.5f;

class PortableLstmPredictBase {
 public:
  PortableLstmPredictBase(const tav::NeuralNetworkConfig* config, const lstm::MeanStdDev& input,
                          const lstm::MeanStdDev& output,
                          const ParametricSynthesisConfig& duration_config,
                          const AcousticFrameConfig& frame_config, bool apply_voicemod,
                          int coarse_coding_length);
  virtual ~PortableLstmPredictBase() = default;

  // Checks the normalisation against itself and the network; runs once, before any prediction.
  virtual bool Init() = 0;

  // The whole utterance on an engine made for the call.
  virtual bool Predict(Utterance* utterance) const = 0;

  // The whole utterance on `neural_network`, whose state is reset afterwards.
  virtual bool RunBatch(tav::InferenceRunner* neural_network, Utterance* utterance) const = 0;

  // An engine over the predictor's network, or null when the network is refused.
  std::unique_ptr<tav::InferenceRunner> CreateEngine() const;

  const tav::NeuralNetworkConfig& network() const { return *config_; }

 protected:
  // Equal lengths of means and deviations, and each deviation positive.
  bool CheckMeansStdDevs() const;

  // As many inputs and outputs as the network has.
  bool CheckNetworkSizes() const;

  // Runs each column of `input` as one step: `input` is normalised in place, and `output`, of as
  // many columns, is filled and denormalised. With `reset` the engine's state is reset after.
  bool RunNetwork(bool reset, tav::InferenceRunner* neural_network, Eigen::MatrixXf* input,
                  Eigen::MatrixXf* output) const;

  // The predicted duration of a specification: the word's pause if it has one, scaled by its
  // voice modification when that applies, and at least one frame.
  bool AdjustDuration(Utterance* utterance, const Specification& specification, float predicted,
                      float* duration) const;

  const tav::NeuralNetworkConfig* const config_;
  const int input_size_;
  const int output_size_;
  const Eigen::Map<const Eigen::VectorXf> input_means_;
  const Eigen::Map<const Eigen::VectorXf> input_std_devs_;
  const Eigen::Map<const Eigen::VectorXf> output_means_;
  const Eigen::Map<const Eigen::VectorXf> output_std_devs_;
  const NeuralNetworkUtils nn_utils_;
  const ParametricSynthesisUtils frame_utils_;
  const ParametricSynthesisConfig duration_config_;
  const AcousticFrameConfig frame_config_;
  const bool apply_voicemod_;
};

class PortableLstmPredictDurations : public PortableLstmPredictBase {
 public:
  // Durations get no position features.
  PortableLstmPredictDurations(const tav::NeuralNetworkConfig* config,
                               const lstm::MeanStdDev& input, const lstm::MeanStdDev& output,
                               const ParametricSynthesisConfig& duration_config,
                               const AcousticFrameConfig& frame_config, bool apply_voicemod)
      : PortableLstmPredictBase(config, input, output, duration_config, frame_config,
                                apply_voicemod, 0) {}

  // Also requires a single output.
  bool Init() override;

  // Appends each specification's duration, then lays out the frames and times of the utterance.
  bool Predict(Utterance* utterance) const override;

  // Appends each specification's duration.
  bool RunBatch(tav::InferenceRunner* neural_network, Utterance* utterance) const override;

  // Appends the duration of one specification of `utterance`, one step on `neural_network`.
  bool PredictDuration(tav::InferenceRunner* neural_network, Utterance* utterance,
                       Specification* spec) const;

  float initial_silence_seconds() const { return initial_silence_seconds_; }
  float final_silence_seconds() const { return final_silence_seconds_; }

 private:
  // The fixed silences of the engine configuration, for the first and the last word.
  void ApplySilences(Utterance* utterance) const;

  float initial_silence_seconds_ = 0;
  float final_silence_seconds_ = 0;
};

class PortableLstmPredictSpeechParams : public PortableLstmPredictBase {
 public:
  PortableLstmPredictSpeechParams(const tav::NeuralNetworkConfig* config,
                                  const lstm::MeanStdDev& input, const lstm::MeanStdDev& output,
                                  const ParametricSynthesisConfig& duration_config,
                                  const AcousticFrameConfig& frame_config, bool apply_voicemod,
                                  int frame_position_code_length)
      : PortableLstmPredictBase(config, input, output, duration_config, frame_config,
                                apply_voicemod, frame_position_code_length) {}

  // Also requires the outputs to be a whole number of frames.
  bool Init() override;

  // Fills the vocoder parameters of every frame of the first output.
  bool Predict(Utterance* utterance) const override;
  bool RunBatch(tav::InferenceRunner* neural_network, Utterance* utterance) const override;

  // One step for position `frame_index` of the `num_frames` frames of `spec`, which lasts
  // `duration_in_seconds`: fills the vocoder parameters of the first frames_per_output() of
  // `frames`.
  bool PredictSpeechParams(const Specification& spec, int frame_index, int num_frames,
                           float duration_in_seconds, tav::InferenceRunner* neural_network,
                           std::vector<AcousticFrame>* frames) const;

  // How many consecutive frames one step predicts; 1 before Init().
  int frames_per_output() const { return frames_per_output_; }
  // Network outputs per frame.
  int frame_size() const { return frame_size_; }

 private:
  // Appends one frame's parameters, which begin at `start` of `column`. Always true.
  bool StoreVocoderParam(const Eigen::Ref<const Eigen::VectorXf>& column, int start,
                         AcousticFrame::VocoderParam* param) const;

  int frames_per_output_ = 1;
  int frame_size_ = 0;
};

}  // namespace speech::tts
