// Writes speex/<rate>.frames and speex/<rate>.pcm below the folder that is its argument.

#include <filesystem>
#include <fstream>
#include <string>

#include "samples/vocalis/speex/speex_samples.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "speex";
  std::filesystem::create_directories(folder);
  for (const int rate : samples::kSpeexSampleRates) {
    const samples::SpeexSample sample = samples::MakeSpeexSample(rate);
    std::ofstream frames(folder / (std::to_string(rate) + ".frames"), std::ios::binary);
    std::ofstream pcm(folder / (std::to_string(rate) + ".pcm"), std::ios::binary);
    if (!(frames << sample.frames).flush() || !(pcm << sample.pcm).flush()) return 1;
  }
  return 0;
}
