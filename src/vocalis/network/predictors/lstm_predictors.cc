#include "vocalis/network/predictors/lstm_predictors.h"

#include "vocalis/engine/utterance/acoustic_frame_helper.h"
#include "vocalis/engine/utterance/specification_helper.h"
#include "vocalis/engine/utterance/word_pause_helper.h"
#include "vocalis/framework/log/require.h"

namespace speech::tts {
namespace {

constexpr Specification::Type kParametric = Specification::PARAMETRIC_SYNTHESIS;

Eigen::Map<const Eigen::VectorXf> View(const google::protobuf::RepeatedField<float>& values) {
  return Eigen::Map<const Eigen::VectorXf>(values.data(), values.size());
}

// The two ways in which the predictors report a null argument.
enum NullLine { kMustNotBeNull, kIsNull };

bool Present(const void* pointer, const char* name, NullLine line) {
  if (pointer != nullptr) return true;
  if (line == kMustNotBeNull) {
    LOG(ERROR) << "condition failed: " << name << " (0) != NULL (0).";
  } else {
    LOG(ERROR) << "Error: " << name << " (0) == NULL (0).";
  }
  return false;
}

// The network outputs that one frame of `config` takes, or false for a negative dimensionality,
// which would make a frame read more outputs than it takes.
bool FrameSize(const AcousticFrameConfig& config, int64_t* size) {
  *size = config.has_voicing_spec() ? 1 : 0;
  for (const SpeechParamSpec* spec :
       {config.has_amplitude_spec() ? &config.amplitude_spec() : nullptr,
        config.has_aperiodicity_spec() ? &config.aperiodicity_spec() : nullptr,
        config.has_log_f0_spec() ? &config.log_f0_spec() : nullptr}) {
    if (spec == nullptr) continue;
    REQUIRE_COMPARISON(spec->dimensionality(), "dimensionality", >=, 0, "0");
    *size += spec->dimensionality();
  }
  return true;
}

}  // namespace

PortableLstmPredictBase::PortableLstmPredictBase(const tav::NeuralNetworkConfig* config,
                                                 const lstm::MeanStdDev& input,
                                                 const lstm::MeanStdDev& output,
                                                 const ParametricSynthesisConfig& duration_config,
                                                 const AcousticFrameConfig& frame_config,
                                                 bool apply_voicemod, int coarse_coding_length)
    : config_(config),
      input_size_(input.mean_size()),
      output_size_(output.mean_size()),
      input_means_(View(input.mean())),
      input_std_devs_(View(input.std_dev())),
      output_means_(View(output.mean())),
      output_std_devs_(View(output.std_dev())),
      nn_utils_(coarse_coding_length),
      frame_utils_(frame_config.frame_shift()),
      duration_config_(duration_config),
      frame_config_(frame_config),
      apply_voicemod_(apply_voicemod) {}

std::unique_ptr<tav::InferenceRunner> PortableLstmPredictBase::CreateEngine() const {
  return tav::CreateNeuralNetworkInference(*config_, 1, 1, 1);
}

bool PortableLstmPredictBase::CheckMeansStdDevs() const {
  REQUIRE_COMPARISON(input_means_.size(), "input_means_.size()", ==, input_std_devs_.size(),
                     "input_std_devs_.size()");
  REQUIRE_COMPARISON(output_means_.size(), "output_means_.size()", ==, output_std_devs_.size(),
                     "output_std_devs_.size()");
  for (int i = 0; i < input_std_devs_.size(); ++i) {
    REQUIRE_COMPARISON(input_std_devs_(i), "input_std_devs_(i)", >, 0, "0.0");
  }
  for (int i = 0; i < output_std_devs_.size(); ++i) {
    REQUIRE_COMPARISON(output_std_devs_(i), "output_std_devs_(i)", >, 0, "0.0");
  }
  return true;
}

bool PortableLstmPredictBase::CheckNetworkSizes() const {
  // The steps copy this many values into and out of the network's buffers.
  REQUIRE_COMPARISON(input_size_, "input_size_", ==, config_->n_inputs, "network n_inputs");
  REQUIRE_COMPARISON(output_size_, "output_size_", ==, config_->n_outputs, "network n_outputs");
  return true;
}

bool PortableLstmPredictBase::RunNetwork(bool reset, tav::InferenceRunner* neural_network,
                                         Eigen::MatrixXf* input, Eigen::MatrixXf* output) const {
  input->array().colwise() -= input_means_.array();
  input->array().colwise() /= input_std_devs_.array();
  for (int column = 0; column < input->cols(); ++column) {
    Eigen::Map<Eigen::VectorXf>(neural_network->GetInputBuffer(0), input_size_) =
        input->col(column);
    // A step that fails leaves the output of the one before; the prediction is then wrong.
    REQUIRE(neural_network->Run());
    output->col(column) =
        Eigen::Map<const Eigen::VectorXf>(neural_network->GetOutputBuffer(0), output_size_);
  }
  if (reset) neural_network->ResetState();
  output->array().colwise() *= output_std_devs_.array();
  output->array().colwise() += output_means_.array();
  return true;
}

bool PortableLstmPredictBase::AdjustDuration(Utterance* utterance,
                                             const Specification& specification, float predicted,
                                             float* duration) const {
  // A specification whose links lead to no word has no pause or scale to read: it is refused
  // rather than read out of the word list.
  const int word = WordOfSpecification(*utterance, specification);
  REQUIRE_COMPARISON(word, "word_index", !=, -1, "-1");
  *duration = WordPauseHelper(utterance, apply_voicemod_).GetScaledPauseLength(predicted, word);
  const float frame_shift = frame_utils_.frame_shift();
  if (*duration < frame_shift) {
    LOG(WARNING) << "Overwriting duration from " << *duration << " to " << frame_shift << ".";
    *duration = frame_shift;
  }
  return true;
}

bool PortableLstmPredictDurations::Init() {
  REQUIRE(CheckMeansStdDevs());
  REQUIRE_EQ(output_size_, 1);
  REQUIRE(CheckNetworkSizes());
  if (duration_config_.has_duration()) {
    initial_silence_seconds_ = duration_config_.duration().initial_silence_seconds();
    final_silence_seconds_ = duration_config_.duration().final_silence_seconds();
  }
  return true;
}

void PortableLstmPredictDurations::ApplySilences(Utterance* utterance) const {
  WordPauseHelper(utterance, apply_voicemod_)
      .SetBoundaryPauses(initial_silence_seconds_, final_silence_seconds_, false);
}

bool PortableLstmPredictDurations::Predict(Utterance* utterance) const {
  const int specification_size = SpecificationHelper(*utterance, kParametric).Size();
  REQUIRE_COMPARISON(specification_size, "specification_size", !=, 0, "0");
  // A network that the engine refuses gives no engine, which RunBatch refuses.
  const std::unique_ptr<tav::InferenceRunner> neural_network = CreateEngine();
  REQUIRE_AS(RunBatch(neural_network.get(), utterance), "RunBatch(neural_network.get(), utt)");
  frame_utils_.AddAcousticFrames(utterance);
  return frame_utils_.AddTimingInfo(apply_voicemod_, utterance);
}

bool PortableLstmPredictDurations::RunBatch(tav::InferenceRunner* neural_network,
                                            Utterance* utterance) const {
  if (!Present(utterance, "utterance", kMustNotBeNull)) return false;
  if (!Present(neural_network, "neural_network", kMustNotBeNull)) return false;
  SpecificationHelper specifications(utterance, kParametric);
  const int count = specifications.Size();
  Eigen::MatrixXf input(input_size_, count);
  const std::vector<float> extra_features;
  for (int i = 0; i < count; ++i) {
    const Specification* spec = &specifications.Get(i);
    REQUIRE_AS(nn_utils_.FeatureToFrame(spec->feature_data(), extra_features, i, &input),
               "nn_utils_.FeatureToFrame(spec->feature_data(), extra_features, i, &input)");
  }
  Eigen::MatrixXf output(output_size_, count);
  REQUIRE(RunNetwork(true, neural_network, &input, &output));

  ApplySilences(utterance);
  for (int j = 0; j < count; ++j) {
    float duration = 0;
    REQUIRE(AdjustDuration(utterance, specifications.Get(j), output(0, j), &duration));
    specifications.GetMutable(j)->add_durations(duration);
  }
  return true;
}

bool PortableLstmPredictDurations::PredictDuration(tav::InferenceRunner* neural_network,
                                                   Utterance* utterance,
                                                   Specification* spec) const {
  if (!Present(spec, "spec", kMustNotBeNull)) return false;
  if (!Present(neural_network, "neural_network", kMustNotBeNull)) return false;
  Eigen::MatrixXf input(input_size_, 1);
  const std::vector<float> extra_features;
  REQUIRE_AS(nn_utils_.FeatureToFrame(spec->feature_data(), extra_features, 0, &input),
             "nn_utils_.FeatureToFrame(spec->feature_data(), extra_features, 0, &input)");
  Eigen::MatrixXf output(output_size_, 1);
  REQUIRE(RunNetwork(false, neural_network, &input, &output));
  if (spec->links().has_own_index() && spec->links().own_index() == 0) ApplySilences(utterance);
  float duration = 0;
  REQUIRE(AdjustDuration(utterance, *spec, output(0, 0), &duration));
  spec->add_durations(duration);
  return true;
}

bool PortableLstmPredictSpeechParams::Init() {
  REQUIRE(CheckMeansStdDevs());
  int64_t frame_size = 0;
  REQUIRE(FrameSize(frame_config_, &frame_size));
  // A configuration without parameters would make every step predict no frame.
  REQUIRE_GT(frame_size, 0);
  if (output_size_ % frame_size != 0) {
    LOG(ERROR) << "Inconsistent output size: output_means=" << output_size_
               << " frame_config=" << frame_size
               << " (amplitude=" << frame_config_.amplitude_spec().dimensionality()
               << ", ap=" << frame_config_.aperiodicity_spec().dimensionality()
               << ", f0=" << frame_config_.log_f0_spec().dimensionality()
               << ", voicing=" << (frame_config_.has_voicing_spec() ? 1 : 0) << ")";
    return false;
  }
  frame_size_ = static_cast<int>(frame_size);  // At most output_size_, unless that is 0.
  frames_per_output_ = output_size_ / frame_size_;
  // Without outputs, too, a step would predict no frame.
  REQUIRE_GT(frames_per_output_, 0);
  REQUIRE(CheckNetworkSizes());
  return true;
}

bool PortableLstmPredictSpeechParams::StoreVocoderParam(
    const Eigen::Ref<const Eigen::VectorXf>& column, int start,
    AcousticFrame::VocoderParam* param) const {
  int index = start;
  if (frame_config_.has_amplitude_spec()) {
    for (int i = 0; i < frame_config_.amplitude_spec().dimensionality(); ++i) {
      param->add_amplitude(column[index++]);
    }
  }
  if (frame_config_.has_aperiodicity_spec()) {
    for (int i = 0; i < frame_config_.aperiodicity_spec().dimensionality(); ++i) {
      param->add_aperiodicity(column[index++]);
    }
  }
  if (frame_config_.has_log_f0_spec()) {
    for (int i = 0; i < frame_config_.log_f0_spec().dimensionality(); ++i) {
      param->set_log_f0(column[index++]);
    }
  }
  if (frame_config_.has_voicing_spec()) {
    param->set_voiced(ParametricSynthesisUtils::IsVoiced(column[index++]));
  }
  return true;
}

bool PortableLstmPredictSpeechParams::Predict(Utterance* utterance) const {
  REQUIRE_COMPARISON(utterance->parametric_synthesis_data().output_size(),
                     "utterance->parametric_synthesis_data().output_size()", >, 0, "0");
  if (utterance->parametric_synthesis_data().output(0).frame_size() == 0) return true;
  const std::unique_ptr<tav::InferenceRunner> neural_network = CreateEngine();
  REQUIRE_AS(RunBatch(neural_network.get(), utterance),
             "RunBatch(neural_network.get(), utterance)");
  return true;
}

bool PortableLstmPredictSpeechParams::RunBatch(tav::InferenceRunner* neural_network,
                                               Utterance* utterance) const {
  if (!Present(utterance, "utterance", kIsNull)) return false;
  if (!Present(neural_network, "neural_network", kIsNull)) return false;
  // Called on its own, too, so it checks the output that it fills, as Predict does.
  REQUIRE_COMPARISON(utterance->parametric_synthesis_data().output_size(),
                     "utterance->parametric_synthesis_data().output_size()", >, 0, "0");
  AcousticFrameHelper frame_helper(utterance, 0);
  const SpecificationHelper specifications(*utterance, kParametric);
  const int num_frames_in_utterance = frame_helper.NumFrames();
  const int m = frames_per_output_;
  // Fewer frames than one step predicts leave none to copy the last prediction from.
  REQUIRE_COMPARISON(num_frames_in_utterance, "num_frames_in_utterance", >=, m,
                     "frames_per_output");
  // Specifications that cover fewer frames than the utterance has leave columns unfed.
  Eigen::MatrixXf input = Eigen::MatrixXf::Zero(input_size_, num_frames_in_utterance / m);

  std::vector<float> extra_features;
  int frame_index = 0;
  int output_index = 0;
  for (int s = 0; s < specifications.Size(); ++s) {
    const Specification& spec = specifications.Get(s);
    REQUIRE_COMPARISON(spec.durations_size(), "spec.durations_size()", >, 0, "0");
    const int num_frames_in_spec = spec.links().last_child() - spec.links().first_child() + 1;
    const bool edge = s == 0 || s == specifications.Size() - 1;
    const float duration_in_seconds = edge ? kEdgeDurationSeconds : spec.durations(0);
    for (int t = 0; t < num_frames_in_spec; ++t, ++frame_index) {
      REQUIRE_COMPARISON(frame_index, "frame_index", <, num_frames_in_utterance,
                         "num_frames_in_utterance");
      if (frame_index % m != m - 1) continue;
      REQUIRE_AS(
          nn_utils_.SetExtraFeatures(duration_in_seconds, num_frames_in_spec, t, &extra_features),
          "nn_utils_.SetExtraFeatures( duration_in_seconds, num_frames_in_spec, j, "
          "&extra_features)");
      REQUIRE_AS(
          nn_utils_.FeatureToFrame(spec.feature_data(), extra_features, output_index++, &input),
          "nn_utils_.FeatureToFrame( spec.feature_data(), extra_features, output_index++, "
          "&input)");
    }
  }
  Eigen::MatrixXf output(output_size_, input.cols());
  REQUIRE(RunNetwork(true, neural_network, &input, &output));

  int written = 0;
  for (int i = 0; i < output.cols(); ++i) {
    for (int j = 0; j < m; ++j, ++written) {
      REQUIRE_AS(StoreVocoderParam(output.col(i), j * frame_size_,
                                   frame_helper.GetMutableVocoderParam(written)),
                 "StoreVocoderParam(output.col(i), j * frame_size_, "
                 "frame_helper.GetMutableVocoderParam(t))");
    }
  }
  // The frames after the last whole step repeat its last frame.
  const AcousticFrame::VocoderParam last = frame_helper.GetVocoderParam(written - 1);
  for (int t = written; t < num_frames_in_utterance; ++t) {
    *frame_helper.GetMutableVocoderParam(t) = last;
  }
  return true;
}

bool PortableLstmPredictSpeechParams::PredictSpeechParams(
    const Specification& spec, int frame_index, int num_frames, float duration_in_seconds,
    tav::InferenceRunner* neural_network, std::vector<AcousticFrame>* frames) const {
  if (!Present(frames, "frames", kIsNull)) return false;
  if (!Present(neural_network, "neural_network", kIsNull)) return false;
  // A step fills this many frames; fewer would be written past the caller's vector.
  REQUIRE_COMPARISON(frames->size(), "frames->size()", >=, frames_per_output_, "frames_per_output");
  std::vector<float> extra_features;
  REQUIRE_AS(
      nn_utils_.SetExtraFeatures(duration_in_seconds, num_frames, frame_index, &extra_features),
      "nn_utils_.SetExtraFeatures(duration_in_seconds, num_frames, t, &extra_features)");
  Eigen::MatrixXf input(input_size_, 1);
  REQUIRE_AS(nn_utils_.FeatureToFrame(spec.feature_data(), extra_features, 0, &input),
             "nn_utils_.FeatureToFrame(spec.feature_data(), extra_features, 0, &input)");
  Eigen::MatrixXf output(output_size_, 1);
  REQUIRE(RunNetwork(false, neural_network, &input, &output));
  for (int i = 0; i < frames_per_output_; ++i) {
    REQUIRE_AS(
        StoreVocoderParam(output.col(0), i * frame_size_, (*frames)[i].mutable_vocoder_param()),
        "StoreVocoderParam(output.col(0), i * frame_size_, frames->at(i).mutable_vocoder_param())");
  }
  return true;
}

}  // namespace speech::tts
