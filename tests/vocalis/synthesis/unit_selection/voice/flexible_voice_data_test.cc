#include "vocalis/synthesis/unit_selection/voice/flexible_voice_data.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/engine_log/native_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/unit_selection/composite_audio_writer.h"

namespace speech::fenra {
namespace {

using test_support::BytesWrittenBy;
using test_support::OpenBytes;

std::unique_ptr<AcousticCharacterisation> Val(float value) {
  auto c = std::make_unique<AcousticCharacterisation>();
  c->SetVal(value);
  return c;
}

std::unique_ptr<AcousticCharacterisation> Proto(std::string bytes) {
  auto c = std::make_unique<AcousticCharacterisation>();
  c->SetProto(std::move(bytes));
  return c;
}

std::unique_ptr<AcousticCharacterisation> SmallTrack() {
  Track track;
  track.Resize(2, 2);
  track.set_frame_shift(0.005f);
  for (int f = 0; f < 2; ++f) {
    track.Time(f) = 0.005f * f;
    for (int c = 0; c < 2; ++c) track.Value(f, c) = 10.0f * f + c + 0.25f;
  }
  auto c = std::make_unique<AcousticCharacterisation>();
  c->SetTrack(std::move(track));
  return c;
}

// Two recordings in a composite audio, and a voice over them: two base types, two models and
// three units carrying every kind of characterisation the text form stores.
class FlexibleVoiceDataTest : public testing::Test {
 protected:
  void SetUp() override {
    file_ = OpenBytes(test_support::CompositeAudioBytes(
        {{"rec_a", std::vector<int16_t>(40, 1), {5, 15, 25}, {1, 1, 1}},
         {"rec_b", std::vector<int16_t>(40, 2), {10, 20}, {1, 0}}}));
    ASSERT_TRUE(composite_.Load(file_.get()));
    Fill(&voice_);
  }

  void Fill(FlexibleInventory* voice) {
    voice->data.set_composite_audio(&composite_);
    voice->data.filenames() = {"rec_a", "rec_b"};
    for (int i = 0; i < 2; ++i) {
      auto basetype = std::make_unique<FlexibleBaseType>();
      basetype->set_id(i);
      basetype->set_name(i == 0 ? "a-b" : "b-a");
      basetype->set_meta_model_id(7 + i);
      basetype->models = {i};
      basetype->SetAcousticCharacterisation("val_mean", Val(0.5f + i));
      basetype->SetAcousticCharacterisation("proto_spec", Proto(std::string("x\0y", 3)));
      voice->basetypes.push_back(std::move(basetype));
    }
    ASSERT_TRUE(voice->models.SetSize(2));
    for (int i = 0; i < 2; ++i) {
      FlexibleModel& model = voice->models.at(i);
      model.set_id(i);
      model.set_base_type_id(static_cast<uint16_t>(i));
      model.set_name(i == 0 ? "phone=a;stress=1" : "plain");
      model.set_units(i == 0 ? std::vector<int32_t>{0, 2} : std::vector<int32_t>{1});
    }
    ASSERT_TRUE(voice->units.SetSize(3));
    for (int i = 0; i < 3; ++i) {
      FlexibleUnit& unit = voice->units.at(i);
      unit.ids.unit_id = i;
      unit.ids.model_id = i == 1 ? 1 : 0;
      unit.ids.filename_id = static_cast<uint16_t>(i % 2);
      unit.ids.start_pm = static_cast<uint16_t>(i);
      unit.ids.num_pm_to_mid = 1;
      unit.ids.num_pm_to_end = 2;
      unit.ids.prev_unit_id = i == 0 ? UINT32_MAX : static_cast<uint32_t>(i - 1);
      unit.start = 0.125f * i;
      unit.mid = unit.start + 0.0625f;
      unit.end = unit.start + 0.125f;
      auto frame = std::make_unique<AcousticCharacterisation>();
      frame->SetFrame({1.5f, -2.25f, static_cast<float>(i)});
      auto index = std::make_unique<AcousticCharacterisation>();
      index->SetIndex(-3 + i);
      unit.SetAcousticCharacterisation("frame_mfcc", std::move(frame));
      unit.SetAcousticCharacterisation("index_cluster", std::move(index));
      unit.SetAcousticCharacterisation("val_energy", Val(60.5f + i));
      unit.SetAcousticCharacterisation("proto_spec", Proto(std::string("\0\n", 2) + char('0' + i)));
      unit.SetAcousticCharacterisation("track_f0", SmallTrack());
    }
    voice->data.characterisation_names() = {"track_f0", "frame_mfcc", "index_cluster", "val_energy",
                                            "proto_spec"};
  }

  std::string Saved(FlexibleInventory& voice) {
    return BytesWrittenBy([&](tts::FileResource& file) { return voice.Save(file); });
  }

  // Loads `text` into a fresh voice over the same composite audio.
  bool Load(const std::string& text, FlexibleInventory* voice) {
    voice->data.set_composite_audio(&composite_);
    auto file = OpenBytes(text);
    return voice->Load(*file);
  }

  std::unique_ptr<tts::FileResource> file_;
  CompositeAudio composite_;
  FlexibleInventory voice_;
};

TEST_F(FlexibleVoiceDataTest, TheTextFormReadsBackUnchanged) {
  const std::string text = Saved(voice_);
  EXPECT_EQ(text.rfind("X_File DataSet\n<VOICE_DATA>\n<FILENAMES>\n  <NUM_FILENAMES> 2\nrec_a "
                       "rec_b \n<END_FILENAMES>\n<END_VOICE_DATA>\n",
                       0),
            0u);
  // A message of three bytes, one of them zero, on the line after its name and size.
  EXPECT_NE(text.find(std::string("<CHARACTERISATION> proto_spec 3\nx\0y\n", 36)),
            std::string::npos);

  FlexibleInventory loaded;
  ASSERT_TRUE(Load(text, &loaded));
  EXPECT_EQ(Saved(loaded), text);
  EXPECT_EQ(loaded.data.distance_tables(), nullptr);
  EXPECT_EQ(loaded.data.characterisation_names(), voice_.data.characterisation_names());

  const FlexibleBaseType& basetype = *loaded.basetypes[1];
  EXPECT_EQ(basetype.name(), "b-a");
  EXPECT_EQ(basetype.meta_model_id(), 8);
  EXPECT_EQ(*basetype.GetAcousticCharacterisation("proto_spec")->proto(), std::string("x\0y", 3));

  const FlexibleModel& model = loaded.models.at(0);
  EXPECT_EQ(model.units(), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(model.features()->Get("phone").AsString(), "a");
  EXPECT_EQ(model.features()->Get("stress").AsString(), "1");
  EXPECT_EQ(loaded.models.at(1).features()->Get("plain").AsString(), "");

  const FlexibleUnit& unit = loaded.units.at(2);
  EXPECT_EQ(unit.ids.filename_id, 0);
  EXPECT_EQ(unit.ids.start_pm, 2);
  EXPECT_EQ(unit.ids.num_pm_to_end, 2);
  EXPECT_EQ(loaded.units.at(0).ids.prev_unit_id, UINT32_MAX);
  EXPECT_FLOAT_EQ(unit.mid, 0.3125f);
  EXPECT_EQ(*unit.GetAcousticCharacterisation("index_cluster")->index(), -1);
  EXPECT_EQ(*unit.GetAcousticCharacterisation("proto_spec")->proto(), std::string("\0\n2", 3));
  const Track& track = *unit.GetAcousticCharacterisation("track_f0")->track();
  ASSERT_EQ(track.num_frames(), 2);
  EXPECT_EQ(track.Value(1, 1), 11.25f);
}

// A base type writes an index as its unsigned value text and a unit as a signed number; either
// spelling reads back as the same 32-bit word.
TEST_F(FlexibleVoiceDataTest, IndexValuesKeepAllThirtyTwoBitsInBothSpellings) {
  auto index = std::make_unique<AcousticCharacterisation>();
  index->SetIndex(-1);
  voice_.basetypes[0]->SetAcousticCharacterisation("index_class", std::move(index));
  std::string text = Saved(voice_);
  EXPECT_NE(text.find("<CHARACTERISATION> index_class\n 4294967295\n"), std::string::npos);
  const std::string unit_index = "<CHARACTERISATION> index_cluster\n-1\n";
  const size_t at = text.find(unit_index);
  ASSERT_NE(at, std::string::npos);
  FlexibleInventory loaded;
  ASSERT_TRUE(Load(text, &loaded));
  EXPECT_EQ(Saved(loaded), text);
  EXPECT_EQ(*loaded.basetypes[0]->GetAcousticCharacterisation("index_class")->index(), -1);

  struct Case {
    const char* spelling;
    bool loads;
    int32_t index;
  };
  for (const Case& c : {Case{"4294967295", true, -1}, Case{"2147483648", true, INT32_MIN},
                        Case{"-2147483648", true, INT32_MIN}, Case{"4294967296", false, 0},
                        Case{"-2147483649", false, 0}, Case{"7x", false, 0}}) {
    SCOPED_TRACE(c.spelling);
    std::string changed = text;
    changed.replace(at, unit_index.size(),
                    std::string("<CHARACTERISATION> index_cluster\n") + c.spelling + "\n");
    FlexibleInventory reloaded;
    EngineLogCapture engine_log;
    ASSERT_EQ(Load(changed, &reloaded), c.loads);
    if (c.loads) {
      EXPECT_EQ(*reloaded.units.at(2).GetAcousticCharacterisation("index_cluster")->index(),
                c.index);
    } else {
      EXPECT_NE(engine_log.Take().find("Bad index"), std::string::npos);
    }
  }
}

// A characterisation that holds no value: the base type writes its value text, the unit a word.
TEST_F(FlexibleVoiceDataTest, CharacterisationsWithoutAValueWriteTheirWords) {
  voice_.basetypes[0]->SetAcousticCharacterisation("val_unset",
                                                   std::make_unique<AcousticCharacterisation>());
  voice_.units.at(1).SetAcousticCharacterisation("val_energy",
                                                 std::make_unique<AcousticCharacterisation>());
  const std::string text = Saved(voice_);
  EXPECT_NE(text.find("<CHARACTERISATION> val_unset\n Unsupported Type\n"), std::string::npos);
  EXPECT_NE(text.find("<CHARACTERISATION> val_energy\nUnsupported type\n"), std::string::npos);
}

TEST_F(FlexibleVoiceDataTest, DistanceTablesAndUnknownNamesLoad) {
  auto tables = std::make_unique<DistanceTables>();
  (*tables)["mfcc"].Allocate(2, "mfcc");
  voice_.data.set_distance_tables(std::move(tables));
  std::string text = Saved(voice_);
  ASSERT_NE(text.find("<DISTANCE_TABLES> 1\n"), std::string::npos);
  // A tag the unit reader skips with its value.
  const size_t name = text.find("<FILENAME>   rec_b");
  text.replace(name, 18, "<FILENAME>   rec_b <COLOUR> blue");

  FlexibleInventory loaded;
  NativeLogCapture native_log;
  EngineLogCapture log;
  ASSERT_TRUE(Load(text, &loaded));
  ASSERT_NE(loaded.data.distance_tables(), nullptr);
  EXPECT_EQ(loaded.data.distance_tables()->at("mfcc").size(), 2u);
  EXPECT_EQ(loaded.units.at(1).ids.filename_id, 1);
  EXPECT_EQ(loaded.units.at(2).ids.filename_id, 0);

  // The flexible form has no mapped layout.
  EXPECT_FALSE(loaded.data.LoadMapped(*OpenBytes("")));
  EXPECT_NE(log.Take().find("No memory-mapped operations on flexible data"), std::string::npos);
}

TEST_F(FlexibleVoiceDataTest, DamagedFilesFailCleanly) {
  const std::string good = Saved(voice_);
  const struct {
    const char* what;
    std::string from, to;
    const char* message;
  } kCases[] = {
      {"blank after the header", "X_File DataSet\n", "X_File DataSet \n",
       "Voice doesn't contain X_File DataSet in the header"},
      {"no voice data", "<VOICE_DATA>\n", "<VOICE>\n",
       "Voice doesn't contain a <VOICE_DATA> section"},
      {"huge file-name count", "<NUM_FILENAMES> 2", "<NUM_FILENAMES> 2000000000",
       "do not fit in the file"},
      {"basetype out of order", "  <ID> 1\n", "  <ID> 3\n", "Expected basetype 1, got basetype 3"},
      {"missing section", "<BASE_TYPE_DEFINITIONS>\n", "<BASE_TYPES>\n",
       "Missing BASE_TYPE_DEFINITIONS"},
      {"unknown characterisation", "val_mean", "wav_mean",
       "Unknown type of characterisation in voice file: wav"},
      {"model out of order", "    <ID> 1\n", "    <ID> 0\n", "Expected model 1 , got model 0"},
      {"huge model count", "<NUM_MODELS> 2", "<NUM_MODELS> 99999999", "do not fit in the file"},
      {"unit out of order", "<ID>         1\n", "<ID>         2\n", "Expected unit 1 , got unit 2"},
      {"second unit tag", "<MODEL_ID>   1\n", "<UNIT>\n", "Found UNIT tag when previous"},
      {"unit field outside a unit", "    <UNIT>\n      <ID>         1\n",
       "    <STARTPM> 3 <UNIT>\n      <ID>         1\n", "Found <STARTPM> outside a unit"},
      {"pitchmark beyond 16 bits", "<STARTPM>    1\n", "<STARTPM>    70000\n",
       "Bad first pitchmark: '70000'"},
      {"model of no basetype", "<BASETYPE_ID> 1\n", "<BASETYPE_ID> 5\n",
       "model 1 refers to basetype 5"},
      {"unit of no model", "<MODEL_ID>   1\n", "<MODEL_ID>   4\n", "unit 1 refers to model 4"},
      {"model of no unit", "     0 2\n", "     0 9\n", "model 0 refers to unit 9"},
      {"model list without its end", "<END_MODELS>", "<END_MODEL>", "Bad model id: '<END_MODEL>'"},
      {"unit list with a word", "     0 2\n", "     0 two\n", "Bad unit id: 'two'"},
  };
  auto fails_with = [this](const std::string& text, const char* message) {
    FlexibleInventory loaded;
    NativeLogCapture native_log;
    EngineLogCapture log;
    EXPECT_FALSE(Load(text, &loaded));
    const std::string messages = log.Take() + native_log.Take();
    EXPECT_NE(messages.find(message), std::string::npos) << messages;
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string text = good;
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    fails_with(text.replace(at, c.from.size(), c.to), c.message);
  }
  // The file ends inside the last unit's message, or before its closing tag.
  const size_t last_unit_end = good.rfind("\n    <END_UNIT>");
  fails_with(good.substr(0, last_unit_end - 1), "Failed to read proto. Invalid size read");
  fails_with(good.substr(0, last_unit_end + 1), "ends inside the units");
}

TEST_F(FlexibleVoiceDataTest, AUnitOfARecordingTheAudioLacksLoadsWithTheLastId) {
  std::string text = Saved(voice_);
  const size_t name = text.find("<FILENAME>   rec_b");
  ASSERT_NE(name, std::string::npos);
  text.replace(name, 18, "<FILENAME>   rec_c");
  FlexibleInventory loaded;
  EngineLogCapture log;
  ASSERT_TRUE(Load(text, &loaded));
  EXPECT_EQ(loaded.units.at(1).ids.filename_id, 65535);
  EXPECT_EQ(loaded.units.at(2).ids.filename_id, 0);
}

TEST_F(FlexibleVoiceDataTest, AUnitOfARecordingTheAudioLacksIsNotSaved) {
  voice_.units.at(1).ids.filename_id = 65535;
  EngineLogCapture log;
  bool saved = true;
  BytesWrittenBy([&](tts::FileResource& file) {
    saved = voice_.Save(file);
    return true;
  });
  EXPECT_FALSE(saved);
  EXPECT_NE(log.Take().find("unit 1 names a recording that the audio does not hold"),
            std::string::npos);
}

}  // namespace
}  // namespace speech::fenra
