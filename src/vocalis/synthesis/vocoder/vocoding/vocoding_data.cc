#include "vocalis/synthesis/vocoder/vocoding/vocoding_data.h"

#include <cmath>

#include "base/logging.h"
#include "vocalis/framework/file/file_resource.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/framework/resources/data_source.h"
#include "vocalis/framework/resources/proto_files.h"
#include "vocalis/schemas/config/engine_config.pb.h"
#include "vocalis/schemas/resources/vocoding_resource_params.pb.h"

namespace speech::tts {
namespace {

// Coefficients per frame of a stream: its dimensionality over its windows (statics and dynamics).
// A spec without windows is refused: the division would be by zero.
bool StreamSize(const SpeechParamSpec& spec, int32_t* size) {
  REQUIRE_GT(spec.windows_size(), 0);
  *size = spec.dimensionality() / spec.windows_size();
  return true;
}

}  // namespace

bool VocodingData::has_log_magnitudes() const {
  return dsp_type_ == PROC_TYPE_SWOP_APR_LF0 || dsp_type_ == PROC_TYPE_SWOP_APR_LF0_D_A;
}

bool VocodingData::Init(const AcousticFrameConfig& spec, const fenra::LumethParams& params,
                        const fenra::SpeechMorphingTransformPalette& palette) {
  lumeth_params_ = params;
  if (!Init(spec)) {
    LOG(ERROR) << "Error: !(Init(spec))";
    return false;
  }
  morphing_palette_ = palette;
  return true;
}

bool VocodingData::Init(const AcousticFrameConfig& spec) {
  input_sample_rate_ = spec.sample_rate();
  frame_period_ = static_cast<int32_t>(std::round(spec.sample_rate() * spec.frame_shift()));
  use_linear_ap_ = spec.use_linear_ap();
  freq_warp_ = spec.frequency_warping();
  dsp_type_ = spec.dsp_type();
  use_mel_lsp_ = spec.mgc_gamma_stage() != 0;
  REQUIRE(spec.has_amplitude_spec());
  REQUIRE(StreamSize(spec.amplitude_spec(), &amplitude_size_));
  if (has_log_magnitudes()) {
    REQUIRE_AS(mcep_converter_.Initialize(amplitude_size_, kLargeMcepSize, freq_warp_),
               "mcep_converter_.Initialize( amplitude_size_, kLargeMcepSize, freq_warp_)");
  }
  REQUIRE(spec.has_aperiodicity_spec());
  REQUIRE(StreamSize(spec.aperiodicity_spec(), &aperiodicity_size_));
  REQUIRE(precomputed_.Initialize(input_sample_rate_, amplitude_size_));
  return true;
}

namespace {

constexpr int kVocodingResourceError = -79202;

sarno::Res Failure(const char* message) {
  LOG(ERROR) << message;
  return sarno::Res(kVocodingResourceError, message);
}

class VocodingResourceBuilder : public CompoundResource<VocodingResourceParams, VocodingData> {
  sarno::Res Create(const sarno::Params&, const VocodingResourceParams& params,
                    sarno::ResourceManager* manager, const std::string& base_directory,
                    std::unique_ptr<VocodingData>* out) override {
    const EngineConfig* engine_config = nullptr;
    RETURN_IF_FAILED(manager->GetResource(params.engine_config_ref(), &engine_config));
    const AcousticFrameConfig* frame_config = nullptr;
    RETURN_IF_FAILED(manager->GetResource(params.acoustic_frame_config_ref(), &frame_config));
    if (!engine_config->has_vocoder()) return Failure("No vocoder config found in engine config.");
    if (!engine_config->vocoder().has_lumeth_params()) {
      return Failure("No lumeth params found in engine config.");
    }

    fenra::SpeechMorphingTransformPalette palette;
    if (params.has_morphing_palette()) {
      std::unique_ptr<FileResource> file =
          OpenDataSource(base_directory, params.morphing_palette());
      if (file == nullptr) return Failure("Failed to open morphing params data resource.");
      if (!ReadProtoFromFileResource(file.get(), &palette)) {
        return Failure("Failed to read morphing params data resource.");
      }
      if (params.has_default_target_speaker_reference()) {
        palette.set_default_speaker_reference(params.default_target_speaker_reference());
      }
    }

    auto data = std::make_unique<VocodingData>();
    if (!data->Init(*frame_config, engine_config->vocoder().lumeth_params(), palette)) {
      return Failure("Failed to initialize VocodingResource");
    }
    *out = std::move(data);
    return sarno::Res();
  }
};

// Built for a resource definition of class "Vocoding".
REGISTER_CLASS(VocodingResourceBuilder);

}  // namespace
}  // namespace speech::tts
