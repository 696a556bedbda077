#include "vocalis/network/predictors/lstm_model_resource.h"

#include <type_traits>

#include "vocalis/framework/file/paths.h"
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/framework/resources/data_source.h"
#include "vocalis/network/config/model_loader.h"
#include "vocalis/network/engine/neural_network_inference.h"
#include "vocalis/schemas/config/engine_config.pb.h"
#include "vocalis/schemas/resources/lstm_model_resource_params.pb.h"

namespace speech::tts {
namespace {

sarno::Res Invalid(const char* message) { return sarno::Res(sarno::kStatusInvalidParams, message); }

std::unique_ptr<lstm::MeanStdDev> ReadStatistics(const std::string& base_directory,
                                                 const DataSourceParams& source) {
  auto statistics = std::make_unique<lstm::MeanStdDev>();
  if (!ReadProtoFromDataSource(base_directory, source, statistics.get()).ok()) return nullptr;
  return statistics;
}

// Only the speech-parameter predictor codes a frame's position.
template <typename Predictor>
std::unique_ptr<Predictor> MakePredictor(const tav::NeuralNetworkConfig* network,
                                         const lstm::MeanStdDev& input,
                                         const lstm::MeanStdDev& output,
                                         const ParametricSynthesisConfig& durations,
                                         const AcousticFrameConfig& frames,
                                         const LstmModelResourceParams& params) {
  if constexpr (std::is_same_v<Predictor, PortableLstmPredictSpeechParams>) {
    return std::make_unique<Predictor>(network, input, output, durations, frames,
                                       params.apply_voicemod(),
                                       params.frame_position_code_length());
  } else {
    return std::make_unique<Predictor>(network, input, output, durations, frames,
                                       params.apply_voicemod());
  }
}

template <typename Predictor>
class LstmModelResourceBuilder
    : public CompoundResource<LstmModelResourceParams, PortableLstmModelResource<Predictor>> {
  using Resource = PortableLstmModelResource<Predictor>;

  sarno::Res Create(const sarno::Params&, const LstmModelResourceParams& params,
                    sarno::ResourceManager* manager, const std::string& base_directory,
                    std::unique_ptr<Resource>* out) override {
    const EngineConfig* engine_config = nullptr;
    RETURN_IF_FAILED(manager->GetResource(params.engine_config_ref(), &engine_config));
    if (!engine_config->has_parametric_synthesis()) {
      return Invalid("No parametric_synthesis config found in engine config.");
    }
    const AcousticFrameConfig* frame_config = nullptr;
    RETURN_IF_FAILED(manager->GetResource(params.acoustic_frame_config_ref(), &frame_config));

    std::unique_ptr<lstm::MeanStdDev> input =
        ReadStatistics(base_directory, params.input_mean_std_dev());
    if (input == nullptr) return Invalid("Failed to read input mean/std dev file.");
    std::unique_ptr<lstm::MeanStdDev> output =
        ReadStatistics(base_directory, params.output_mean_std_dev());
    if (output == nullptr) return Invalid("Failed to read output mean/std dev file.");

    const std::optional<std::string> network_path =
        DataFilePath(base_directory, params.nn_config());
    if (!network_path) return Invalid("Failed to read NeuralNetworkConfig.");
    auto network = std::make_unique<tav::NeuralNetworkConfig>();
    if (tav::CreateModelLoader(network.get())->Load(*network_path) != tav::kLoaded) {
      return Invalid("Failed to read NeuralNetworkConfig.");
    }
    tav::NetworkQuantizationRecoverer().Recover(network.get());

    std::unique_ptr<Predictor> predictor =
        MakePredictor<Predictor>(network.get(), *input, *output,
                                 engine_config->parametric_synthesis(), *frame_config, params);
    if (!predictor->Init()) return Invalid("Failed to initialize LstmModelResourece");
    *out = std::make_unique<Resource>(*frame_config, std::move(network), std::move(input),
                                      std::move(output), std::move(predictor));
    return sarno::Res();
  }
};

using PortableLstmPredictDurationsResourceResourceBuilder =
    LstmModelResourceBuilder<PortableLstmPredictDurations>;
using PortableLstmPredictSpeechParamsResourceResourceBuilder =
    LstmModelResourceBuilder<PortableLstmPredictSpeechParams>;

REGISTER_CLASS(PortableLstmPredictDurationsResourceResourceBuilder);
REGISTER_CLASS(PortableLstmPredictSpeechParamsResourceResourceBuilder);

}  // namespace
}  // namespace speech::tts
