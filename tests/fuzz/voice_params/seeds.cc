// The params of the sample HMM voice for each synthesis method, and of the unit-selection voice of
// the search tests.
#include <filesystem>
#include <fstream>
#include <string>

#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"
#include "tests/support/unit_selection/search_voice.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  const std::pair<const char*, std::string> files[] = {
      {"hmm.params", samples::HmmVoiceParams("hmm")},
      {"embedded.params", samples::HmmVoiceParams("embedded_hmm", "lumeth_mcep_band_ap")},
      {"unit_selection.params", test_support::SearchVoiceParamsText("unit_scoring 1 ;")},
  };
  bool written = true;
  for (const auto& [name, text] : files) {
    std::ofstream file(folder / name, std::ios::binary);
    written &= static_cast<bool>(file << text);
  }
  return written ? 0 : 1;
}
