// The sample voice's pipeline in both encodings.
#include <filesystem>
#include <fstream>
#include <string>

#include <google/protobuf/text_format.h>

#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  const sarno::PipelineDef definition = samples::HmmVoicePipeline();
  std::string text;
  if (!google::protobuf::TextFormat::PrintToString(definition, &text)) return 1;
  std::ofstream(folder / "hmm_voice.txt") << text;
  std::ofstream(folder / "hmm_voice.pb", std::ios::binary) << definition.SerializeAsString();
  return 0;
}
