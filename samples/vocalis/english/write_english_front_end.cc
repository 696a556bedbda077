// Writes the English front end and its pipeline below the folder of sample data.
#include <google/protobuf/text_format.h>

#include <filesystem>
#include <fstream>

#include "base/logging.h"
#include "samples/vocalis/english/english_front_end.h"

int main(int argc, char** argv) {
  CHECK_EQ(argc, 2) << "usage: write_english_front_end <samples folder>";
  const std::string folder = std::string(argv[1]) + "/english";
  std::filesystem::create_directories(folder);
  samples::WriteEnglishFrontEnd(folder);
  std::string pipeline;
  CHECK(
      google::protobuf::TextFormat::PrintToString(samples::EnglishPipeline("english"), &pipeline));
  std::ofstream(folder + "/pipeline.txt") << pipeline;
  return 0;
}
