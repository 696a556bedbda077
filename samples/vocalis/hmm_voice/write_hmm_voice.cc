// Writes the sample HMM voice below the folder of sample data.
#include <filesystem>
#include <fstream>

#include "base/logging.h"
#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"

int main(int argc, char** argv) {
  CHECK_EQ(argc, 2) << "usage: write_hmm_voice <samples folder>";
  const std::string folder = std::string(argv[1]) + "/hmm_voice";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/voice.hmm", std::ios::binary) << samples::HmmVoiceFile();
  return 0;
}
