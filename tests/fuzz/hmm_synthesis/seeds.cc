// The sample voice with and without mixed excitation.
#include <filesystem>
#include <fstream>

#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  bool written = true;
  for (bool mixed : {false, true}) {
    std::ofstream file(folder / (mixed ? "mixed.hmm" : "plain.hmm"), std::ios::binary);
    written &= static_cast<bool>(file << samples::HmmVoiceFile(mixed));
  }
  return written ? 0 : 1;
}
