// Reads a network file into a NeuralNetworkConfig and brings it to the current format version.
#pragma once

#include <memory>
#include <string>

#include "vocalis/network/config/network_config.h"

namespace tav {

enum LoadStatus : int {
  kUpdateFailed = 0,  // Read, but it cannot be brought to the current version.
  kReadFailed = 1,    // Not a network description; the config may be partly filled.
  kLoaded = 2,
};

class ModelLoader {
 public:
  virtual ~ModelLoader() = default;

  void set_update_model(bool update_model) { update_model_ = update_model; }

  // A path that starts with '/' is a file; any other names an asset of the application.
  int Load(const std::string& path);
  virtual int LoadFromStream(speech_data::InputStream* stream) = 0;

 protected:
  bool update_model_ = true;
};

// Loads into `model`, which stays the caller's and must outlive the loader.
std::unique_ptr<ModelLoader> CreateModelLoader(NeuralNetworkConfig* model);

// Brings a config from an earlier format version to the current one. Version 0 needs nothing;
// version 1 is rebuilt as a chain of layers, each with one input connection and one matrix per
// weight set, the weights copied from its flat arrays. Later versions are refused.
class NeuralNetworkConfigUpdater {
 public:
  virtual ~NeuralNetworkConfigUpdater() = default;

  bool Update(NeuralNetworkConfig* config) {
    return UpdateToVersion(config, NeuralNetworkConfig::kVersion);
  }
  virtual bool UpdateToVersion(NeuralNetworkConfig* config, uint16_t target);
};

}  // namespace tav
