#include "vocalis/synthesis/unit_selection/wavegen/concatenative_wave_synthesizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/engine_log/native_log_capture.h"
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

  std::vector<int16_t> Generate(bool* failed = nullptr, bool joint_smoothing = false,
                                const tts::Utterance* new_utt = nullptr) {
    ConcatenativeWaveSynthesizer synthesizer(settings_, nullptr, audio_.get(), 0);
    EXPECT_TRUE(synthesizer.Initialize(joint_smoothing, false, new_utt, &utterance_, nullptr));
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

// Recorded units of a steady level of 1000 (energy 1000), and an utterance whose parametric audio
// has pitchmarks every 100 samples and samples of +500 or -500 (energy 500) in an irregular
// pattern. Units are timed so that unit k of the parametric output runs from sample 300 + 700 k to
// 1100 + 700 k, with pitchmarks 100 to 700 of it, and consecutive units overlap over the very same
// samples: the statistical units, doubled to the recorded energy, play the parametric audio again.
class StatisticalUnitsTest : public ConcatenationTest {
 protected:
  static constexpr int kUnits = 3;
  static constexpr int kLevel = 1000;

  void SetUp() override {
    ConcatenationTest::SetUp();
    Recording steady{"steady", std::vector<int16_t>(2000, kLevel), {}, {}};
    for (int k = 0; k < 20; ++k) steady.pitchmarks.push_back(100 * k);
    steady.voicing.assign(20, 1);
    file_ = test_support::OpenBytes(test_support::CompositeAudioBytes({steady}));
    ASSERT_TRUE(composite_.Load(file_.get()));
    audio_ = AudioCollection::OverComposite(&composite_);
    settings_.set_dynamic_range_compression_type(tts::WavegenConfig::NO_DYNAMIC_RANGE_COMPRESSION);
    // Each recorded unit: samples 0 to 600, pitchmarks 100 to 500.
    for (int i = 0; i < kUnits; ++i) AddUnit(0, 1, 5);

    std::string bytes;
    for (int i = 0; i < 3000; ++i) {
      const int16_t sample = Parametric(i);
      bytes.push_back(static_cast<char>(sample & 0xff));
      bytes.push_back(static_cast<char>(static_cast<uint16_t>(sample) >> 8));
    }
    new_utt_.mutable_audio()->set_samples(bytes);
    new_utt_.mutable_audio()->set_sample_rate(16000);
    auto* output = new_utt_.mutable_parametric_synthesis_data()->add_output();
    for (int mark = 100; mark < 3000; mark += 100) {
      output->add_pitchmark(mark);
      output->add_voicing(true);
    }
    for (int k = 0; k <= kUnits; ++k) {
      auto* timing = output->add_timing();
      const float middle = 350 + 700 * k;
      timing->set_start_seconds((middle - 20) / 16000);
      timing->set_end_seconds((middle + 20) / 16000);
    }
    new_utt_.mutable_statistical_concatenative_data()->set_per_unit(true);
  }

  static int16_t Parametric(int i) { return (i * 7 / 3) % 5 < 2 ? -500 : 500; }

  void MakeStatistical(const std::vector<int>& spec_ids) {
    auto* data = new_utt_.mutable_statistical_concatenative_data();
    data->clear_unit_specification();
    for (int id : spec_ids) data->add_unit_specification()->set_spec_id(id);
  }

  // The join cost that loading wrote into each unit's selection, or -1 for none.
  std::vector<float> JoinCosts() const {
    std::vector<float> costs;
    for (int i = 0; i < kUnits; ++i) {
      const Val* cost =
          utterance_.specifications().ItemAt(i)->features().FindAtPath("path_0.selected.join_cost");
      costs.push_back(cost == nullptr ? -1 : cost->AsFloat());
    }
    return costs;
  }

  tts::Utterance new_utt_;
};

TEST_F(StatisticalUnitsTest, PlayTheParametricAudioAtTheEnergyOfTheRecordedUnit) {
  MakeStatistical({0, 1, 2});
  const std::vector<int16_t> out = Generate(nullptr, false, &new_utt_);
  // Each unit plays to its last pitchmark, 700 samples in, and the last one to its end.
  ASSERT_EQ(out.size(), 700u * kUnits + 101);
  for (int n = 0; n < static_cast<int>(out.size()); ++n) {
    const int expected = 2 * Parametric(300 + n);
    if (n < 100 || n > 2100) continue;  // The first unit fades in, the last one out.
    // Where two units overlap, their fades add up to 1 within about 1 %.
    const bool overlap = n % 700 <= 100 && n >= 700;
    ASSERT_NEAR(out[n], expected, overlap ? 0.011 * 2 * 500 : 0) << n;
  }
  EXPECT_EQ(JoinCosts(), (std::vector<float>{1000, 0, 0}));
  // The queue of three reads the units with 10 ms more on either side, from the parametric audio
  // too; without smoothing it plays the same.
  EXPECT_EQ(Generate(nullptr, true, &new_utt_), out);
  // The units' times come from the parametric pitchmarks. Unit 1 is done when 1501 samples are
  // out, 800 after its start; it joins at its middle pitchmark, 400 in.
  const LinguisticItem* second = utterance_.specifications().ItemAt(1);
  EXPECT_FLOAT_EQ(second->GetFloat("mid"), (1501 - 800 + 400) / 16000.0f);
  EXPECT_FLOAT_EQ(second->GetFloat("end"), 1501 / 16000.0f);
}

TEST_F(StatisticalUnitsTest, CostAJoinBetweenRecordedAndStatisticalAudio) {
  struct Case {
    std::vector<int> statistical;
    std::vector<float> join_costs;  // -1 for none.
  };
  // A statistical unit costs 0 right after another one and 1000 otherwise. A recorded unit costs
  // 1000 when the last statistical unit is the one just before it, and nothing otherwise: after
  // unit 0 of {0, 2}, unit 1 is not charged.
  for (const Case& c :
       {Case{{1, 2}, {-1, 1000, 0}}, Case{{0}, {1000, 1000, -1}}, Case{{0, 2}, {1000, -1, 1000}},
        Case{{1}, {-1, 1000, 1000}}, Case{{2}, {-1, -1, 1000}}}) {
    utterance_.specifications().Clear();
    for (int i = 0; i < kUnits; ++i) AddUnit(0, 1, 5);
    MakeStatistical(c.statistical);
    const std::vector<int16_t> out = Generate(nullptr, false, &new_utt_);
    EXPECT_EQ(JoinCosts(), c.join_costs) << testing::PrintToString(c.statistical);
    // Recorded units play their steady level, statistical ones the doubled parametric pattern.
    int position = 0;
    for (int i = 0; i < kUnits; ++i) {
      const bool statistical = std::count(c.statistical.begin(), c.statistical.end(), i) > 0;
      const int sample = position + 300;  // Past any fade and overlap.
      ASSERT_LT(sample, static_cast<int>(out.size()));
      EXPECT_EQ(out[sample], statistical ? 2 * Parametric(300 + 700 * i + 300) : kLevel)
          << "unit " << i << " of " << testing::PrintToString(c.statistical);
      position += statistical ? 700 : 500;
    }
  }
}

TEST_F(StatisticalUnitsTest, AreOnlyUsedWhenTheUtteranceAsksForThemPerUnit) {
  MakeStatistical({0, 1, 2});
  new_utt_.mutable_statistical_concatenative_data()->set_per_unit(false);
  const std::vector<int16_t> recorded = Generate(nullptr, false, &new_utt_);
  EXPECT_EQ(recorded, Generate());
  EXPECT_EQ(recorded.size(), 500u * kUnits + 101);
  EXPECT_EQ(JoinCosts(), (std::vector<float>{-1, -1, -1}));
}

TEST_F(StatisticalUnitsTest, AUnitThatCannotBeCutFailsTheStream) {
  MakeStatistical({0, 1, 2});
  // Unit 1 names no recording, so it has no energy to be scaled to.
  utterance_.specifications().ItemAt(1)->features().GetOrCreateSubMap("path_0")->SetInt(
      "filename_id", 7);
  EngineLogCapture log;
  NativeLogCapture native_log;
  bool failed = false;
  const std::vector<int16_t> out = Generate(&failed, false, &new_utt_);
  EXPECT_TRUE(failed);
  // The stream ends with the whole of unit 0, tail and all.
  EXPECT_EQ(out.size(), 801u);
  const std::string lines = log.Take();
  EXPECT_NE(lines.find("error occurred during loading statistical unit audio"), std::string::npos);
  EXPECT_NE(native_log.Take().find("Error: !(audio_.ReadSamplesAndPitchmarks(recorded_unit_audio"),
            std::string::npos);
}

}  // namespace
}  // namespace speech::fenra
