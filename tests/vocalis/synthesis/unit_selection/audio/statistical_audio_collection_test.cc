#include "vocalis/synthesis/unit_selection/audio/statistical_audio_collection.h"

#include <gtest/gtest.h>

#include "tests/support/engine_log/native_log_capture.h"

namespace speech::fenra {
namespace {

std::string Bytes(const std::vector<int16_t>& samples) {
  std::string bytes;
  for (int16_t sample : samples) {
    bytes.push_back(static_cast<char>(sample & 0xff));
    bytes.push_back(static_cast<char>(static_cast<uint16_t>(sample) >> 8));
  }
  return bytes;
}

// Pitchmarks 10, 20, ..., 50 over 60 samples where sample i holds i; specification 1 is timed from
// 0.5 ms to 1.5 ms (sample 15 at 16 kHz) and specification 2 around sample 45.
struct Fixture {
  Fixture() {
    std::vector<int16_t> samples(60);
    for (int i = 0; i < 60; ++i) samples[i] = static_cast<int16_t>(i);
    utterance.mutable_audio()->set_samples(Bytes(samples));
    auto* output = utterance.mutable_parametric_synthesis_data()->add_output();
    for (int mark : {10, 20, 30, 40, 50}) output->add_pitchmark(mark);
    for (bool voiced : {true, false, true, true, false}) output->add_voicing(voiced);
    for (float middle : {0.0f, 15.0f, 45.0f}) {
      auto* timing = output->add_timing();
      timing->set_start_seconds((middle - 5) / 16000);
      timing->set_end_seconds((middle + 5) / 16000);
    }
    utterance.mutable_statistical_concatenative_data()->add_unit_specification()->set_spec_id(1);
    first.SetNext(&second);
    second.SetPrev(&first);
    unit.item = &second;
  }

  tts::Utterance utterance;
  LinguisticItem first;
  LinguisticItem second;
  UnitAudio unit;
};

TEST(StatisticalAudioCollectionTest, CutsTheUnitAtItsPitchmarks) {
  Fixture f;
  f.unit.extension_before.resize(2);
  f.unit.extension_after.resize(3);
  StatisticalAudioCollection collection(&f.utterance, -1.0f);
  ASSERT_TRUE(collection.ReadSamplesAndPitchmarks(&f.unit));
  EXPECT_EQ(f.unit.first_sample, 10);
  EXPECT_EQ(f.unit.pitchmarks, (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(f.unit.first_pitchmark, 10);
  EXPECT_EQ(f.unit.last_pitchmark, 30);
  EXPECT_EQ(f.unit.last_sample_index, 40);
  EXPECT_EQ(f.unit.join_sample, 20);
  EXPECT_EQ(f.unit.voicing, (std::vector<bool>{false, true, true}));
  ASSERT_EQ(f.unit.samples.size(), 41u);
  EXPECT_EQ(f.unit.samples.front(), 10);
  EXPECT_EQ(f.unit.extension_before, (std::vector<int16_t>{8, 9}));
  EXPECT_EQ(f.unit.extension_after, (std::vector<int16_t>{51, 52, 53}));
}

TEST(StatisticalAudioCollectionTest, ScalesToTheTargetEnergy) {
  Fixture f;
  f.unit.samples = {3, -3, 3, -3};
  EXPECT_FLOAT_EQ(UnitEnergy(f.unit), 3.0f);
  ASSERT_TRUE(StatisticalAudioCollection(&f.utterance, 6.0f).ScaleSamples(&f.unit));
  EXPECT_EQ(f.unit.samples, (std::vector<int16_t>{6, -6, 6, -6}));
  f.unit.samples = {30000, -30000};
  ASSERT_TRUE(StatisticalAudioCollection(&f.utterance, 60000.0f).ScaleSamples(&f.unit));
  EXPECT_EQ(f.unit.samples, (std::vector<int16_t>{32767, -32768}));

  NativeLogCapture log;
  f.unit.samples = {1, 0, 0, 0};  // Energy 0.5.
  EXPECT_FALSE(StatisticalAudioCollection(&f.utterance, 6.0f).ScaleSamples(&f.unit));
  EXPECT_NE(log.Take().find("unit_energy < kEnergyScalingThreshold"), std::string::npos);
}

TEST(StatisticalAudioCollectionTest, RefusesWhatItCannotCut) {
  NativeLogCapture log;
  tts::AudioBuffer odd;
  odd.set_samples("12345");
  std::vector<int16_t> samples;
  EXPECT_FALSE(AudioBufferToSamples(odd, &samples));
  EXPECT_NE(log.Take().find("audio.size() (5) == sizeof(int16) * number_samples (4)."),
            std::string::npos);

  Fixture f;
  f.unit.item = &f.first;  // Specification 0 has no statistical unit.
  StatisticalAudioCollection collection(&f.utterance, -1.0f);
  EXPECT_FALSE(collection.ReadSamplesAndPitchmarks(&f.unit));
  EXPECT_NE(log.Take().find("spec_index < num_statistical_units"), std::string::npos);
  EXPECT_FALSE(collection.ReadPitchmarks(0, 15, &f.unit));   // No mark before the first.
  EXPECT_FALSE(collection.ReadPitchmarks(35, 60, &f.unit));  // No mark after the last.
  f.unit.item = &f.second;
  f.unit.extension_before.resize(20);  // Before the utterance's audio.
  EXPECT_FALSE(collection.ReadSamplesAndPitchmarks(&f.unit));
}

}  // namespace
}  // namespace speech::fenra
