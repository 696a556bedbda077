// The resources "PortableLstmPredictDurationsResource" and
// "PortableLstmPredictSpeechParamsResource": one network of an LSTM voice with the statistics that
// normalise it and a ready predictor over them. Built once when the voice loads, then only read,
// by any number of synthesis streams; each stream runs its own engines over network_config().
#pragma once

#include <memory>

#include "vocalis/network/config/network_config.h"
#include "vocalis/network/predictors/lstm_predictors.h"
#include "vocalis/schemas/acoustics/acoustic_frame_config.pb.h"
#include "vocalis/schemas/acoustics/mean_stddev.pb.h"

namespace speech::tts {

template <typename Predictor>
class PortableLstmModelResource {
 public:
  // Takes the predictor and what it borrows.
  PortableLstmModelResource(AcousticFrameConfig frame_config,
                            std::unique_ptr<tav::NeuralNetworkConfig> network_config,
                            std::unique_ptr<lstm::MeanStdDev> input_mean_std_dev,
                            std::unique_ptr<lstm::MeanStdDev> output_mean_std_dev,
                            std::unique_ptr<Predictor> predictor)
      : frame_config_(std::move(frame_config)),
        network_config_(std::move(network_config)),
        input_mean_std_dev_(std::move(input_mean_std_dev)),
        output_mean_std_dev_(std::move(output_mean_std_dev)),
        predictor_(std::move(predictor)) {}

  const Predictor* algo() const { return predictor_.get(); }
  const tav::NeuralNetworkConfig& network_config() const { return *network_config_; }
  const AcousticFrameConfig& frame_config() const { return frame_config_; }

 private:
  const AcousticFrameConfig frame_config_;
  const std::unique_ptr<tav::NeuralNetworkConfig> network_config_;
  const std::unique_ptr<lstm::MeanStdDev> input_mean_std_dev_;
  const std::unique_ptr<lstm::MeanStdDev> output_mean_std_dev_;
  // Declared last, so that the predictor is destroyed before what it borrows.
  const std::unique_ptr<Predictor> predictor_;
};

using LstmDurationModel = PortableLstmModelResource<PortableLstmPredictDurations>;
using LstmSpeechModel = PortableLstmModelResource<PortableLstmPredictSpeechParams>;

}  // namespace speech::tts
