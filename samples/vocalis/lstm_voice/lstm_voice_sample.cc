#include "samples/vocalis/lstm_voice/lstm_voice_sample.h"

#include <google/protobuf/text_format.h>

#include <cmath>
#include <fstream>

#include "base/logging.h"
#include "samples/vocalis/english/english_front_end.h"
#include "samples/vocalis/lstm_voice/lstm_voice_networks.h"
#include "vocalis/schemas/acoustics/mean_stddev.pb.h"

namespace samples {
namespace {

// Whether a phoneme is a vowel, the stress of its syllable and the syllables of its word.
constexpr char kFeatureSet[] = R"(
  nf { stream: 'phoneme' feature: 'vowel' }
  nf { stream: 'syllable' feature: 'stress' }
  nf { stream: 'word' feature: 'num_syllables' })";
constexpr int kFeatures = 3;
constexpr int kPositionCode = 3;  // The resource's default.

constexpr char kFrames[] = R"(
  frame_shift: 0.005 sample_rate: 16000 dsp_type: PROC_TYPE_SWOP_APR_MGC_LF0_D_A
  amplitude_spec { dimensionality: 6 windows {} }
  aperiodicity_spec { dimensionality: 5 windows {} }
  log_f0_spec { dimensionality: 1 windows {} }
  voicing_spec { dimensionality: 1 })";

constexpr char kEngine[] = R"(
  vocoder { lumeth_params { dynamic_range_compression: NO_COMPRESSION
                            apply_low_shelf_equalizer: false } }
  parametric_synthesis { duration { initial_silence_seconds: 0.05
                                    final_silence_seconds: 0.1 } })";

// Durations: 80 ms, give or take 20 ms for each unit the network's output moves.
constexpr float kDurationMean = 0.08f;
constexpr float kDurationStdDev = 0.02f;

std::string Statistics(const std::vector<float>& means, const std::vector<float>& std_devs) {
  lstm::MeanStdDev statistics;
  for (const float mean : means) statistics.add_mean(mean);
  for (const float std_dev : std_devs) statistics.add_std_dev(std_dev);
  return statistics.SerializeAsString();
}

// One frame's parameters: a gently tilted spectrum, aperiodicity rising with frequency, 120 Hz
// and voiced.
std::vector<float> FrameBiases() {
  std::vector<float> frame = {6.5f, 0.8f, -0.2f, 0.1f, -0.05f, 0.02f};
  for (int band = 0; band < 5; ++band) frame.push_back(-30.0f + 5 * band);
  frame.push_back(std::log(120.0f));
  frame.push_back(1);
  CHECK_EQ(frame.size(), static_cast<size_t>(kLstmVoiceFrameSize));
  return frame;
}

}  // namespace

void WriteLstmVoice(const std::string& folder, int frames_per_step) {
  WriteEnglishFrontEnd(folder);
  const auto write = [&folder](const std::string& name, const std::string& bytes) {
    std::ofstream file(folder + "/" + name, std::ios::binary);
    file << bytes;
    CHECK(file.good()) << folder << "/" << name;
  };
  write("lstm_features.txt", kFeatureSet);
  write("lstm_frames.txt", kFrames);
  write("lstm_engine.txt", kEngine);

  LstmVoiceNetworkShape durations;
  durations.inputs = kFeatures;
  durations.output_biases = {0};
  durations.output_weight_scale = 0.5f;
  durations.seed = 11;
  write("lstm_durations.net", NetworkFileBytes(LstmVoiceNetwork(durations)));
  write("lstm_durations_in",
        Statistics(std::vector<float>(kFeatures, 0.5f), std::vector<float>(kFeatures, 0.5f)));
  write("lstm_durations_out", Statistics({kDurationMean}, {kDurationStdDev}));

  LstmVoiceNetworkShape speech;
  speech.inputs = kFeatures + kPositionCode + 1;
  for (int step = 0; step < frames_per_step; ++step) {
    for (const float value : FrameBiases()) speech.output_biases.push_back(value);
  }
  speech.output_weight_scale = 0.05f;
  speech.seed = 12;
  write("lstm_speech.net", NetworkFileBytes(LstmVoiceNetwork(speech)));
  write("lstm_speech_in", Statistics(std::vector<float>(speech.inputs, 0.5f),
                                     std::vector<float>(speech.inputs, 0.5f)));
  const size_t outputs = speech.output_biases.size();
  write("lstm_speech_out",
        Statistics(std::vector<float>(outputs, 0), std::vector<float>(outputs, 1)));
}

sarno::PipelineDef LstmVoicePipeline() {
  sarno::PipelineDef definition = EnglishPipeline();
  constexpr char kVoice[] = R"(
    resource { name: 'lstm_features' classname: 'AddSpecificationResource' params {
      [speech.tts.AddSpecificationResourceParams.id] {
        phonology_ref: 'phonology' data_source { path: 'lstm_features.txt' }
        specification_type: PARAMETRIC_SYNTHESIS } } }
    resource { name: 'lstm_frames' classname: 'AcousticFrameConfig' params {
      [speech.tts.DataSourceParams.id] { path: 'lstm_frames.txt' } } }
    resource { name: 'lstm_engine' classname: 'EngineConfig' params {
      [speech.tts.DataSourceParams.id] { path: 'lstm_engine.txt' } } }
    resource { name: 'lstm_vocoding' classname: 'Vocoding' params {
      [speech.tts.VocodingResourceParams.id] {
        acoustic_frame_config_ref: 'lstm_frames' engine_config_ref: 'lstm_engine' } } }
    resource { name: 'lstm_durations' classname: 'PortableLstmPredictDurationsResource' params {
      [speech.tts.LstmModelResourceParams.id] {
        engine_config_ref: 'lstm_engine' acoustic_frame_config_ref: 'lstm_frames'
        nn_config: 'lstm_durations.net' input_mean_std_dev { path: 'lstm_durations_in' }
        output_mean_std_dev { path: 'lstm_durations_out' } } } }
    resource { name: 'lstm_speech' classname: 'PortableLstmPredictSpeechParamsResource' params {
      [speech.tts.LstmModelResourceParams.id] {
        engine_config_ref: 'lstm_engine' acoustic_frame_config_ref: 'lstm_frames'
        nn_config: 'lstm_speech.net' input_mean_std_dev { path: 'lstm_speech_in' }
        output_mean_std_dev { path: 'lstm_speech_out' } } } }
    stream { name: 'lstm' classname: 'LstmSynthesizerStream' params {
      [speech.tts.ResourceReferenceParams.id] {
        add_specification_ref: 'lstm_features' lstm_dur_model_ref: 'lstm_durations'
        lstm_speech_model_ref: 'lstm_speech' vocoding_ref: 'lstm_vocoding' } } }
    connect { from: 'lstm' to: 'controller_events' })";
  sarno::PipelineDef voice;
  CHECK(google::protobuf::TextFormat::ParseFromString(kVoice, &voice));
  // The pronunciations go to the voice instead of straight to the events.
  for (sarno::ConnectionDef& connect : *definition.mutable_connect()) {
    if (connect.to() == "controller_events") connect.set_to("lstm");
  }
  definition.MergeFrom(voice);
  return definition;
}

}  // namespace samples
