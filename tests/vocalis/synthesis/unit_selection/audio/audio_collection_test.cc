#include "vocalis/synthesis/unit_selection/audio/audio_collection.h"

#include <gtest/gtest.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/unit_selection/composite_audio_writer.h"

namespace speech::fenra {
namespace {

using test_support::Recording;

// Pitchmarks 100, 180, ..., 500 at indices 3 to 8; sample i holds i.
Recording Steps() {
  Recording recording{"steps", {}, {20, 50, 75, 100, 180, 260, 340, 420, 500, 580}, {}};
  for (int i = 0; i < 700; ++i) recording.samples.push_back(static_cast<int16_t>(i));
  recording.voicing = {0, 1, 2, 0, 1, 2, 1, 0, 1, 1};
  return recording;
}

class AudioCollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = test_support::OpenBytes(test_support::CompositeAudioBytes({Steps()}));
    ASSERT_TRUE(composite_.Load(file_.get()));
    collection_ = AudioCollection::OverComposite(&composite_);
  }

  UnitAudio& UnitAt(int start_pm, int num_pm_to_end) {
    item_.features().SetInt("filename_id", 0);
    item_.features().SetInt("start_pm", start_pm);
    item_.features().SetInt("num_pm_to_end", num_pm_to_end);
    unit_.SetItem(&item_, "");
    return unit_;
  }

  std::unique_ptr<tts::FileResource> file_;
  CompositeAudio composite_;
  std::unique_ptr<AudioCollection> collection_;
  LinguisticItem item_;
  UnitAudio unit_;
};

TEST_F(AudioCollectionTest, UnitWithoutMidJoinsHalfwayBetweenItsPitchmarks) {
  UnitAudio& unit = UnitAt(4, 4);
  ASSERT_TRUE(collection_->ReadSamplesAndPitchmarks(&unit));
  EXPECT_EQ(unit.first_sample, 100);
  EXPECT_EQ(unit.first_pitchmark, 80);
  EXPECT_EQ(unit.last_pitchmark, 320);
  EXPECT_EQ(unit.last_sample_index, 400);
  EXPECT_EQ(unit.join_sample, 200);
  EXPECT_EQ(unit.span, 320);
  ASSERT_EQ(unit.samples.size(), 401u);
  EXPECT_EQ(unit.samples.front(), 100);
  EXPECT_EQ(unit.samples.back(), 500);
  EXPECT_EQ(unit.pitchmarks, (std::vector<int32_t>{80, 160, 240, 320}));
  EXPECT_EQ(unit.voicing, (std::vector<bool>{true, true, true, false}));
}

TEST_F(AudioCollectionTest, MidPitchmarkGivesTheJoin) {
  UnitAudio& unit = UnitAt(4, 4);
  item_.features().SetInt("num_pm_to_mid", 2);
  ASSERT_TRUE(collection_->ReadUnitAudioParam(&unit));
  EXPECT_EQ(unit.join_sample, 160);  // pm(5) = 260, relative to 100.
}

TEST_F(AudioCollectionTest, StartPitchmarkZeroIsReadAsOne) {
  EngineLogCapture log;
  UnitAudio& unit = UnitAt(0, 2);
  ASSERT_TRUE(collection_->ReadSamplesAndPitchmarks(&unit));
  EXPECT_NE(log.Take().find("start_pm (0) should be higher than 0"), std::string::npos);
  EXPECT_EQ(unit.first_sample, 20);
  EXPECT_EQ(unit.pitchmarks, (std::vector<int32_t>{30, 55}));
}

TEST_F(AudioCollectionTest, ExtensionsHoldTheNeighbouringSamples) {
  UnitAudio& unit = UnitAt(4, 4);
  unit.extension_before.resize(3);
  unit.extension_after.resize(2);
  ASSERT_TRUE(collection_->ReadSamplesAndPitchmarks(&unit));
  EXPECT_EQ(unit.extension_before, (std::vector<int16_t>{97, 98, 99}));
  EXPECT_EQ(unit.extension_after, (std::vector<int16_t>{501, 502}));
  EXPECT_EQ(unit.samples.size(), 401u);
  EXPECT_EQ(unit.samples.front(), 100);
}

TEST_F(AudioCollectionTest, ExtensionsThatCannotBeHadAreDropped) {
  UnitAudio& early = UnitAt(1, 2);  // First sample 20.
  early.extension_before.resize(30);
  early.extension_after.resize(1);
  ASSERT_TRUE(collection_->ReadSamplesAndPitchmarks(&early));
  EXPECT_TRUE(early.extension_before.empty());
  EXPECT_EQ(early.extension_after, (std::vector<int16_t>{101}));  // After pm(3) = 100.

  UnitAudio& late = UnitAt(8, 1);  // Ends at 580; 700 samples in all.
  late.extension_after.resize(200);
  late.extension_before.resize(4);
  ASSERT_TRUE(collection_->ReadSamplesAndPitchmarks(&late));
  EXPECT_TRUE(late.extension_before.empty());
  EXPECT_TRUE(late.extension_after.empty());
  EXPECT_EQ(late.samples.front(), 420);
}

TEST_F(AudioCollectionTest, UnitsOutsideTheRecordingFail) {
  struct Case {
    int filename_id, start_pm, num_pm_to_end;
  };
  for (const Case& c : {Case{0, 8, 2}, Case{1, 4, 2}, Case{0, 4, -5}}) {
    SCOPED_TRACE(c.start_pm);
    EngineLogCapture log;
    UnitAudio& unit = UnitAt(c.start_pm, c.num_pm_to_end);
    item_.features().SetInt("filename_id", c.filename_id);
    EXPECT_FALSE(collection_->ReadSamplesAndPitchmarks(&unit));
    EXPECT_NE(log.Take().find("unit audio parameters"), std::string::npos);
  }
}

TEST_F(AudioCollectionTest, AMissingLocationKeyIsNamedAndTheUnitIsNotRead) {
  for (const char* key : {"filename_id", "start_pm", "num_pm_to_end"}) {
    SCOPED_TRACE(key);
    EngineLogCapture log;
    UnitAudio& unit = UnitAt(4, 2);
    item_.features().Erase(key);
    EXPECT_FALSE(collection_->ReadUnitAudioParam(&unit));
    EXPECT_FALSE(collection_->ReadSamplesAndPitchmarks(&unit));
    EXPECT_NE(log.Take().find("Feature '" + std::string(key) + "' not defined!"),
              std::string::npos);
  }
}

TEST_F(AudioCollectionTest, ShortReadsSayHowManyValuesArrived) {
  enum What { kPitchmarks, kVoicing };
  struct Case {
    What what;
    int id;
    int64_t first, count;
    const char* report;  // Null when every value arrives.
  };
  // The recording has 10 pitchmarks and voicing flags.
  const Case cases[] = {
      {kPitchmarks, 0, 8, 2, nullptr},
      {kPitchmarks, 0, 8, 4, "ReadPitchmarks: only 2 out of 4 values read"},
      {kPitchmarks, 0, 10, 3, "ReadPitchmarks: only 0 out of 3 values read"},
      {kPitchmarks, 1, 0, 2, "ReadPitchmarks: only 0 out of 2 values read"},
      {kVoicing, 0, 5, 5, nullptr},
      {kVoicing, 0, 7, 5, "ReadVoicedUnvoicedLabels: only 3 out of 5 values read"},
      {kVoicing, 0, -1, 2, "ReadVoicedUnvoicedLabels: only 0 out of 2 values read"},
  };
  const CompositeFileCollectionResource resource(&composite_);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " " << c.first << " " << c.count);
    EngineLogCapture log;
    std::vector<int32_t> pitchmarks(c.count, -1);
    std::vector<uint8_t> voicing(c.count, 9);
    const bool read =
        c.what == kPitchmarks
            ? resource.ReadPitchmarks(c.id, c.first, c.count, pitchmarks.data())
            : resource.ReadVoicedUnvoicedLabels(c.id, c.first, c.count, voicing.data());
    EXPECT_EQ(read, c.report == nullptr);
    const std::string messages = log.Take();
    if (c.report == nullptr) {
      EXPECT_EQ(messages, "");
    } else {
      EXPECT_NE(messages.find(std::string("CompositeFileCollectionResource::") + c.report),
                std::string::npos)
          << messages;
    }
  }
  // What lies inside the recording is still read.
  std::vector<int32_t> pitchmarks(4);
  resource.ReadPitchmarks(0, 8, 4, pitchmarks.data());
  EXPECT_EQ(pitchmarks[0], 500);
  EXPECT_EQ(pitchmarks[1], 580);
}

TEST_F(AudioCollectionTest, CloneCopiesAudioAndRebuildsTheWarper) {
  UnitAudio& unit = UnitAt(4, 4);
  ASSERT_TRUE(collection_->ReadSamplesAndPitchmarks(&unit));
  unit.time_warper =
      std::make_unique<TimeWarper>(std::vector<float>{0, 1, 2}, std::vector<float>{0, 2, 4});
  std::unique_ptr<UnitAudio> copy = unit.Clone();
  unit.Clear();
  EXPECT_EQ(copy->samples.size(), 401u);
  EXPECT_EQ(copy->pitchmarks.size(), 4u);
  ASSERT_NE(copy->time_warper, nullptr);
  EXPECT_TRUE(copy->time_warper->valid());
  EXPECT_FLOAT_EQ(copy->time_warper->AnalysisToSynthesis(1.5f), 3.0f);
  EXPECT_FLOAT_EQ(copy->time_warper->SynthesisToAnalysis(1.0f), 0.5f);
}

TEST(TimeWarperTest, KeepsOnlyPairsThatMoveForwardAndRefusesUnequalLists) {
  TimeWarper warper({1, 2, 2, 3}, {10, 20, 25, 40});
  ASSERT_TRUE(warper.valid());
  EXPECT_FLOAT_EQ(warper.AnalysisToSynthesis(2.5f), 30.0f);  // (2, 20) to (3, 40).
  EngineLogCapture log;
  EXPECT_FALSE(TimeWarper({1, 2}, {1}).valid());
  EXPECT_NE(log.Take().find("(2) should be  equal to the number of synthesis time instants (1)"),
            std::string::npos);
}

}  // namespace
}  // namespace speech::fenra
