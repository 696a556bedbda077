// The sample tone at each rate, behind its rate byte and a buffer size that holds it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "samples/vocalis/speex/speex_samples.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  bool written = true;
  for (size_t i = 0; i < std::size(samples::kSpeexSampleRates); ++i) {
    const int rate = samples::kSpeexSampleRates[i];
    std::ofstream file(folder / ("tone_" + std::to_string(rate) + ".spx"), std::ios::binary);
    written &= static_cast<bool>(file << static_cast<char>(i) << '\xff'
                                      << samples::MakeSpeexSample(rate).frames);
  }
  return written ? 0 : 1;
}
