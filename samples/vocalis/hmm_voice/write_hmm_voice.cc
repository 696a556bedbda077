// Writes the sample HMM voice, its front end and its pipeline below the folder of sample data.
#include <filesystem>
#include <fstream>

#include <google/protobuf/text_format.h>

#include "base/logging.h"
#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"

int main(int argc, char** argv) {
  CHECK_EQ(argc, 2) << "usage: write_hmm_voice <samples folder>";
  const std::string folder = std::string(argv[1]) + "/hmm_voice";
  std::filesystem::create_directories(folder);
  samples::WriteHmmVoice(folder);
  std::string pipeline;
  CHECK(google::protobuf::TextFormat::PrintToString(samples::HmmVoicePipeline("hmm_voice"),
                                                    &pipeline));
  std::ofstream(folder + "/pipeline.txt") << pipeline;
  return 0;
}
