// The sample tagging models.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/crf_model/sample_models.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::vector<std::string> models = fuzz::SampleCrfModels();
  bool written = true;
  for (size_t i = 0; i < models.size(); ++i) {
    std::ofstream file(std::filesystem::path(argv[1]) / ("model_" + std::to_string(i) + ".crf"),
                       std::ios::binary);
    written &= static_cast<bool>(file << models[i]);
  }
  return written ? 0 : 1;
}
