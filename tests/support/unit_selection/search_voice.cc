#include "tests/support/unit_selection/search_voice.h"

#include <random>

#include "tests/support/files/test_files.h"
#include "tests/support/linguistic/test_voice.h"
#include "tests/support/unit_selection/composite_audio_writer.h"
#include "tests/support/unit_selection/cost_params.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"

namespace test_support {

using speech::fenra::AcousticCharacterisation;
using speech::fenra::FlexibleBaseType;
using speech::fenra::FlexibleInventory;
using speech::fenra::FlexibleModel;
using speech::fenra::FlexibleUnit;
using speech::fenra::TreeMap;

namespace {

std::unique_ptr<AcousticCharacterisation> Value(float value) {
  auto c = std::make_unique<AcousticCharacterisation>();
  c->SetVal(value);
  return c;
}

std::unique_ptr<AcousticCharacterisation> Frame(std::vector<float> values) {
  auto c = std::make_unique<AcousticCharacterisation>();
  c->SetFrame(std::move(values));
  return c;
}

}  // namespace

void FillSearchInventory(const SearchVoiceShape& shape, FlexibleInventory* voice) {
  std::mt19937 random(shape.seed);
  std::uniform_real_distribution<float> f0(90.0f, 200.0f);
  std::uniform_real_distribution<float> duration(0.03f, 0.12f);
  std::uniform_real_distribution<float> coefficient(-20.0f, 20.0f);
  const int num_basetypes = static_cast<int>(shape.basetypes.size());
  const int num_models = num_basetypes * shape.models_per_basetype;
  const int num_units = num_models * shape.units_per_model;

  for (int b = 0; b < num_basetypes; ++b) {
    auto type = std::make_unique<FlexibleBaseType>();
    type->set_id(b);
    type->set_name(shape.basetypes[b]);
    type->set_meta_model_id(-1);
    for (int m = 0; m < shape.models_per_basetype; ++m) {
      type->models.push_back(b * shape.models_per_basetype + m);
    }
    type->SetAcousticCharacterisation("frame_mfcstdv_first",
                                      Frame(std::vector<float>(speech::fenra::kNumMfcc, 1.0f)));
    for (const char* name :
         {"val_dmfcavg_first", "val_dmfcstdv_first", "val_df0avg_first", "val_df0stdv_first"}) {
      type->SetAcousticCharacterisation(name, Value(1.0f));
    }
    voice->basetypes.push_back(std::move(type));
  }
  voice->models.SetSize(num_models);
  for (int m = 0; m < num_models; ++m) {
    FlexibleModel& model = voice->models.at(m);
    model.set_id(m);
    model.set_base_type_id(static_cast<uint16_t>(m / shape.models_per_basetype));
    std::vector<int32_t> units;
    for (int k = 0; k < shape.units_per_model; ++k) units.push_back(m * shape.units_per_model + k);
    model.set_units(units);
    model.set_name("model=" + std::to_string(m));
  }
  voice->units.SetSize(num_units);
  for (int u = 0; u < num_units; ++u) {
    FlexibleUnit& unit = voice->units.at(u);
    unit.ids.unit_id = u;
    unit.ids.model_id = u / shape.units_per_model;
    unit.ids.filename_id = static_cast<uint16_t>(u % shape.num_recordings);
    unit.ids.start_pm = static_cast<uint16_t>(u / shape.num_recordings * 10);
    unit.ids.num_pm_to_mid = static_cast<uint8_t>(shape.pitchmarks_per_unit / 2);
    unit.ids.num_pm_to_end = static_cast<uint8_t>(shape.pitchmarks_per_unit);
    unit.ids.prev_unit_id = u < shape.num_recordings ? UINT32_MAX : u - shape.num_recordings;
    for (const char* name :
         {"val_f0_first", "val_f0_last", "val_f0_leftmid", "val_f0_rightmid", "val_f0_mid"}) {
      unit.SetAcousticCharacterisation(name, Value(f0(random)));
    }
    unit.SetAcousticCharacterisation("val_duration_left", Value(duration(random)));
    unit.SetAcousticCharacterisation("val_duration_right", Value(duration(random)));
    for (const char* name : {"frame_mfc_first", "frame_mfc_last"}) {
      std::vector<float> frame(speech::fenra::kNumMfcc);
      for (float& value : frame) value = coefficient(random);
      unit.SetAcousticCharacterisation(name, Frame(frame));
    }
  }
}

std::string SearchVoiceCompositeAudio(const SearchVoiceShape& shape) {
  std::vector<Recording> recordings;
  const int units_per_recording = (static_cast<int>(shape.basetypes.size()) *
                                       shape.models_per_basetype * shape.units_per_model +
                                   shape.num_recordings - 1) /
                                  shape.num_recordings;
  const int pitchmarks = 10 * units_per_recording + 10;
  for (int r = 0; r < shape.num_recordings; ++r) {
    Recording recording{"rec_" + std::to_string(r)};
    for (int k = 0; k < pitchmarks; ++k) {
      recording.pitchmarks.push_back(100 * k);
      recording.voicing.push_back(k % 5 != 0);
    }
    for (int i = 0; i < 100 * pitchmarks; ++i) {
      recording.samples.push_back(static_cast<int16_t>((i * (r + 3)) % 2000 - 1000));
    }
    recordings.push_back(std::move(recording));
  }
  return CompositeAudioBytes(recordings);
}

std::string SearchVoiceParamsText(const std::string& extra) {
  return std::string(kTestVoicePhoneDefs) + kManhattanCostParams + R"(
phone_defs.obstruent { "dh" "k" "t" "s" } ;
phone_defs.sonorant { "@" "a" "ai" "o" "l" "n" "r" "N" } ;
unit_type "diphone" ;
synthesis_method "unit_selection" ;
target_distance_scale 1 ;
join_function.base_type.sil 0.25 ; join_function.base_type.none 0.5 ;
join_function.base_type.stop 1.5 ; join_function.base_type.fricative 1 ;
join_function.base_type.trill 1 ; join_function.base_type.approximant 1 ;
join_function.base_type.lateral 1 ; join_function.base_type.nasal 1 ;
join_function.base_type.affricate 1 ;
)" + extra;
}

TreeMap SearchVoiceParams(const std::string& extra) {
  return ParseParams(SearchVoiceParamsText(extra));
}

template <typename Voice>
std::unique_ptr<MappedVoice<Voice>> MakeSearchVoice(const SearchVoiceShape& shape,
                                                    const TreeMap& params) {
  FlexibleInventory flexible;
  FillSearchInventory(shape, &flexible);
  return CompileAndMap<Voice>(flexible, params);
}

template <typename Voice>
std::unique_ptr<MappedVoice<Voice>> CompileAndMap(const FlexibleInventory& flexible,
                                                  const TreeMap& params) {
  Voice compiled;
  if (!compiled.Configure(params) || !compiled.ConvertFrom(flexible)) return nullptr;
  auto mapped = std::make_unique<MappedVoice<Voice>>();
  mapped->bytes =
      BytesWrittenBy([&](speech::tts::FileResource& file) { return compiled.SaveBinary(file); });
  mapped->file = OpenBytes(mapped->bytes);
  speech::fenra::VoiceInfo info;
  speech::fenra::ReadVoiceHeader(&info, *mapped->file);
  if (!mapped->voice.LoadMemoryMapped(*mapped->file) || !mapped->voice.Configure(params)) {
    return nullptr;
  }
  return mapped;
}

template std::unique_ptr<MappedVoice<speech::fenra::DUnitSelectionVoice>> MakeSearchVoice(
    const SearchVoiceShape&, const TreeMap&);
template std::unique_ptr<MappedVoice<speech::fenra::DUnitSelectionVoice>> CompileAndMap(
    const FlexibleInventory&, const TreeMap&);
template std::unique_ptr<MappedVoice<speech::fenra::DIUnitSelectionVoice>> CompileAndMap(
    const FlexibleInventory&, const TreeMap&);
template std::unique_ptr<MappedVoice<speech::fenra::DIUnitSelectionVoice>> MakeSearchVoice(
    const SearchVoiceShape&, const TreeMap&);

std::unique_ptr<speech::fenra::LinguisticUtterance> TargetsNamed(
    const std::vector<std::string>& names) {
  auto utterance = std::make_unique<speech::fenra::LinguisticUtterance>();
  for (const std::string& name : names) {
    utterance->specifications().AppendNew()->features().SetString("name", name);
  }
  return utterance;
}

}  // namespace test_support
