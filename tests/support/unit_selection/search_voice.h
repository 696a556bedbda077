// Small fast voices with random units for the tests and benchmarks of the unit search: every base
// type has the same number of models and every model the same number of units, with random pitch,
// durations and coefficients. Unit u belongs to recording u % num_recordings and follows unit
// u - num_recordings there, so that units of different base types join seamlessly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"
#include "vocalis/synthesis/unit_selection/voice/unit_selection_voice.h"

namespace test_support {

struct SearchVoiceShape {
  std::vector<std::string> basetypes = {"sil-k", "k-a", "a-t", "t-a", "a-sil"};
  int models_per_basetype = 2;
  int units_per_model = 3;
  int num_recordings = 4;
  uint32_t seed = 1;
  // Unit u starts at pitchmark u / num_recordings * 10 of its recording and spans this many, half
  // of them to its middle: at most 10 keeps the units of one recording apart.
  int pitchmarks_per_unit = 0;
};

// The voice traits of a fast voice.
template <typename Voice>
struct TraitsOf;
template <>
struct TraitsOf<speech::fenra::DUnitSelectionVoice> {
  using Type = speech::fenra::DVoiceTraits;
};
template <>
struct TraitsOf<speech::fenra::DIUnitSelectionVoice> {
  using Type = speech::fenra::ParameterizedDIVoiceTraits<speech::fenra::kNumMfcc>;
};

// The phones, classes, cost weights and base-type join costs of the search voices, as a params
// file holds them and parsed.
std::string SearchVoiceParamsText(const std::string& extra = "");
speech::fenra::TreeMap SearchVoiceParams(const std::string& extra = "");

// The units of a voice of that shape, in the flexible form.
void FillSearchInventory(const SearchVoiceShape& shape, speech::fenra::FlexibleInventory* voice);

// A composite audio of the shape's recordings, "rec_0" on, each with a pitchmark every 100
// samples, as many as its units span.
std::string SearchVoiceCompositeAudio(const SearchVoiceShape& shape);

// A compiled voice mapped from its own bytes, which it keeps.
template <typename Voice>
struct MappedVoice {
  std::string bytes;
  std::unique_ptr<speech::tts::FileResource> file;
  Voice voice;
};

template <typename Voice>
std::unique_ptr<MappedVoice<Voice>> MakeSearchVoice(const SearchVoiceShape& shape,
                                                    const speech::fenra::TreeMap& params);

// The flexible voice compiled and mapped as above; null when it does not compile.
template <typename Voice>
std::unique_ptr<MappedVoice<Voice>> CompileAndMap(const speech::fenra::FlexibleInventory& flexible,
                                                  const speech::fenra::TreeMap& params);

// An utterance of one specification item per name.
std::unique_ptr<speech::fenra::LinguisticUtterance> TargetsNamed(
    const std::vector<std::string>& names);

}  // namespace test_support
