#include "vocalis/synthesis/unit_selection/wavegen/concatenative_wave_synthesizer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/unit_selection/composite_audio_writer.h"

namespace speech::fenra {
namespace {

using test_support::Recording;

class ConcatenationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    voice_ = test_support::SyntheticVowelVoice();
    file_ = test_support::OpenBytes(test_support::CompositeAudioBytes(voice_));
    ASSERT_TRUE(composite_.Load(file_.get()));
    audio_ = AudioCollection::OverComposite(&composite_);
    settings_.set_dynamic_range_compression_type(
        tts::WavegenConfig::LINEAR_DYNAMIC_RANGE_COMPRESSION);
  }

  void AddUnit(int filename_id, int start_pm, int num_pm_to_end) {
    TreeMap* selected =
        utterance_.specifications().AppendNew()->features().GetOrCreateSubMap("path_0");
    selected->SetInt("filename_id", filename_id);
    selected->SetInt("start_pm", start_pm);
    selected->SetInt("num_pm_to_end", num_pm_to_end);
    LinkStream();
  }

  void LinkStream() {
    LinguisticItem* previous = nullptr;
    for (LinguisticItem* item = utterance_.specifications().head(); item != nullptr;
         item = item->next()) {
      item->SetPrev(previous);
      previous = item;
    }
  }

  std::vector<int16_t> Generate(bool* failed = nullptr, bool joint_smoothing = false) {
    ConcatenativeWaveSynthesizer synthesizer(settings_, nullptr, audio_.get(), 0);
    EXPECT_TRUE(synthesizer.Initialize(joint_smoothing, false, nullptr, &utterance_, nullptr));
    std::vector<int16_t> out;
    while (synthesizer.Advance()) out.push_back(synthesizer.NextSample());
    if (failed != nullptr) *failed = synthesizer.failed();
    return out;
  }

  std::vector<Recording> voice_;
  std::unique_ptr<tts::FileResource> file_;
  CompositeAudio composite_;
  std::unique_ptr<AudioCollection> audio_;
  tts::WavegenConfig settings_;
  LinguisticUtterance utterance_;
};

TEST_F(ConcatenationTest, ConsecutiveUnitsReproduceTheirRecording) {
  // Pitchmarks every 128 samples: units of 10 periods each, one after the other.
  AddUnit(0, 1, 10);
  AddUnit(0, 11, 10);
  AddUnit(0, 21, 10);
  const std::vector<int16_t> out = Generate();
  const std::vector<int16_t>& recording = voice_[0].samples;
  const int first = 128;      // The first unit fades in up to its first pitchmark.
  const int last = 30 * 128;  // And the last fades out after its last one.
  ASSERT_GE(out.size(), static_cast<size_t>(last));
  double worst = 0;
  for (int i = first; i <= last; ++i) {
    worst = std::max(worst, std::fabs(out[i] - static_cast<double>(recording[i])));
  }
  EXPECT_LT(worst, 0.012 * 8000);  // The fades' sum is within about 1 % of 1.
  // The items learn where they join and end in the output.
  const LinguisticItem* second = utterance_.specifications().ItemAt(1);
  EXPECT_NEAR(second->GetFloat("end"), (21 * 128) / 16000.0, 1e-4);
}

TEST_F(ConcatenationTest, LoudOverlapsAreLimitedOrClippedNotWrapped) {
  // Two loud units overlap; their faded sum, doubled by the output gain, lies far beyond 16 bits.
  Recording loud{"loud", std::vector<int16_t>(1000, 20000), {}, {}};
  for (int k = 0; k < 9; ++k) loud.pitchmarks.push_back(100 * k);
  loud.voicing.assign(9, 1);
  file_ = test_support::OpenBytes(test_support::CompositeAudioBytes({loud}));
  ASSERT_TRUE(composite_.Load(file_.get()));
  audio_ = AudioCollection::OverComposite(&composite_);
  AddUnit(0, 1, 3);
  AddUnit(0, 1, 3);
  settings_.set_output_gain(2.0f);
  for (auto type : {tts::WavegenConfig::NO_DYNAMIC_RANGE_COMPRESSION,
                    tts::WavegenConfig::LINEAR_DYNAMIC_RANGE_COMPRESSION}) {
    settings_.set_dynamic_range_compression_type(type);
    const std::vector<int16_t> out = Generate();
    ASSERT_GT(out.size(), 400u);
    for (int16_t sample : out) ASSERT_GE(sample, 0);
    // 40000 clips to 32767 without compression; the limiter folds it to 30000 or so.
    const int16_t middle = out[150];
    if (type == tts::WavegenConfig::NO_DYNAMIC_RANGE_COMPRESSION) {
      EXPECT_EQ(middle, 32767);
    } else {
      EXPECT_NEAR(middle, 26214 + (40000 - 29490) * 6553.0 / 36044, 2);
    }
  }
}

TEST_F(ConcatenationTest, AUnitThatFailsToLoadFailsTheStream) {
  AddUnit(0, 1, 10);
  AddUnit(7, 1, 10);  // No such recording.
  AddUnit(0, 21, 10);
  EngineLogCapture log;
  bool failed = false;
  const std::vector<int16_t> out = Generate(&failed);
  EXPECT_TRUE(failed);
  EXPECT_LE(out.size(), 11u * 128 + 1);
  EXPECT_NE(log.Take().find("error occurred during loading unit audio"), std::string::npos);
}

TEST_F(ConcatenationTest, TheQueueOfThreePlaysTheSameUnits) {
  // Without phone properties nothing is smoothed, so the queue path must play what the plain one
  // plays, extensions and all.
  for (int i = 0; i < 5; ++i) AddUnit(i % 3, 1 + 5 * i, 5);
  const std::vector<int16_t> plain = Generate();
  const std::vector<int16_t> queued = Generate(nullptr, true);
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(queued, plain);
}

TEST_F(ConcatenationTest, NoUnitsGiveNoOutput) {
  bool failed = true;
  EXPECT_TRUE(Generate(&failed).empty());
  EXPECT_FALSE(failed);
}

// A unit whose samples stop before its last sample index plays silence to that index and ends.
TEST_F(ConcatenationTest, AUnitShortOfItsLastSampleStillEnds) {
  UnitSelectionSynthesisState state;
  ASSERT_TRUE(state.compressor.Initialize(DynamicRangeCompressor::kNoCompression, 1.0f, 16000));
  state.status = UnitSelectionSynthesisState::kRunning;
  state.current = std::make_unique<UnitAudio>();
  state.current->samples = {100, 200, 300};
  state.current->last_pitchmark = 5;
  state.current->last_sample_index = 5;
  ConcatenativeWaveSynthesizer synthesizer(settings_, nullptr, audio_.get(), 0);
  ASSERT_TRUE(synthesizer.Initialize(false, false, nullptr, &utterance_, &state));
  std::vector<int16_t> out;
  while (out.size() < 100 && synthesizer.Advance()) out.push_back(synthesizer.NextSample());
  EXPECT_EQ(out, (std::vector<int16_t>{100, 200, 300, 0, 0, 0}));
  EXPECT_EQ(state.status, UnitSelectionSynthesisState::kFinished);
}

TEST_F(ConcatenationTest, ChunksContinueTheSameStream) {
  AddUnit(0, 1, 10);
  AddUnit(1, 1, 10);
  AddUnit(2, 1, 10);
  const std::vector<int16_t> whole = Generate();
  utterance_.specifications().Clear();
  AddUnit(0, 1, 10);
  AddUnit(1, 1, 10);
  AddUnit(2, 1, 10);
  UnitSelectionSynthesisState state;
  std::vector<int16_t> chunked;
  for (bool more = true; more;) {
    ConcatenativeWaveSynthesizer synthesizer(settings_, nullptr, audio_.get(), 0);
    ASSERT_TRUE(synthesizer.Initialize(false, false, nullptr, &utterance_, &state));
    for (int n = 0; n < 333 && (more = synthesizer.Advance()); ++n) {
      chunked.push_back(synthesizer.NextSample());
    }
  }
  EXPECT_EQ(chunked, whole);
  // Each unit is counted once, over all chunks, the last one too.
  EXPECT_EQ(state.units_done_before + state.units_done, 3);
}

}  // namespace
}  // namespace speech::fenra
