// The sample editor assets' white-balance model.
#include <filesystem>
#include <fstream>
#include <vector>

#include "samples/pictor/editor/editor_samples.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::vector<float> model = samples::ImpulseAwbModel();
  std::ofstream file(std::filesystem::path(argv[1]) / "colorchecker_model.dat", std::ios::binary);
  file.write(reinterpret_cast<const char*>(model.data()), model.size() * sizeof(float));
  return file ? 0 : 1;
}
