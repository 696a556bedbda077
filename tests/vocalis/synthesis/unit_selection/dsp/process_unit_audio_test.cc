#include "vocalis/synthesis/unit_selection/dsp/process_unit_audio.h"

#include <gtest/gtest.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/engine_log/native_log_capture.h"

namespace speech::fenra {
namespace {

constexpr float kRate = 16000;

bool NoPhoneProperty(std::string_view, std::string_view) { return false; }

// A steady voiced unit: samples of 1000, a pitchmark every 100 samples from 100 on.
struct TestUnit {
  explicit TestUnit(int num_marks = 10) {
    audio.SetItem(&item, "");
    audio.sample_rate = kRate;
    audio.samples.assign(100 * (num_marks + 1), 1000);
    for (int k = 1; k <= num_marks; ++k) audio.pitchmarks.push_back(100 * k);
    audio.voicing.assign(num_marks, true);
    audio.first_pitchmark = audio.pitchmarks.front();
    audio.last_pitchmark = audio.pitchmarks.back();
    audio.last_sample_index = static_cast<int>(audio.samples.size()) - 1;
    audio.span = audio.last_sample_index - audio.first_pitchmark;
    audio.join_sample = 500;
  }
  LinguisticItem item;
  UnitAudio audio;
};

tts::WavegenConfig PitchSmoothing() {
  tts::WavegenConfig settings;
  settings.set_use_prosodic_joint_smoothing(true);
  settings.set_use_pitch_joint_smoothing(true);
  return settings;
}

TEST(ProcessUnitAudioTest, QueueMustHoldThreeUnits) {
  ProcessUnitAudio processor(tts::WavegenConfig(), NoPhoneProperty);
  TestUnit unit;
  EngineLogCapture log;
  EXPECT_EQ(processor.ProcessUnitQueue(false, {nullptr, &unit.audio}), nullptr);
  EXPECT_NE(log.Take().find("(queue size = 2)"), std::string::npos);
  EXPECT_EQ(processor.ProcessUnitQueue(false, {&unit.audio, nullptr, &unit.audio}), nullptr);
}

TEST(ProcessUnitAudioTest, WithoutDecisionsOnlyTheEdgesFade) {
  ProcessUnitAudio processor(tts::WavegenConfig(), NoPhoneProperty);
  TestUnit unit;
  std::unique_ptr<UnitAudio> out =
      processor.ProcessUnitQueue(false, {nullptr, &unit.audio, nullptr});
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->samples[0], 0);
  EXPECT_EQ(out->samples[50], 500);
  EXPECT_EQ(out->samples[500], 1000);
  EXPECT_EQ(out->samples[1050], 500);
  EXPECT_EQ(unit.audio.samples[0], 1000);  // The queue's unit is not changed.
}

TEST(ProcessUnitAudioTest, APitchStepAcrossAStableJoinIsSmoothed) {
  ProcessUnitAudio processor(PitchSmoothing(), NoPhoneProperty);
  TestUnit previous;
  TestUnit current;
  previous.item.features().SetFloat("val_f0_last", 200);
  current.item.features().SetFloat("val_f0_first", 100);
  std::unique_ptr<UnitAudio> out =
      processor.ProcessUnitQueue(false, {&previous.audio, &current.audio, nullptr});
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(processor.smooth_pitch_left());
  EXPECT_FALSE(processor.smooth_pitch_right());
  // The start is raised by the clamped factor 1.25, falling to 1 at the join: periods shorter
  // than 100 samples at first, 100 after the join.
  ASSERT_GE(out->pitchmarks.size(), 4u);
  EXPECT_NEAR(out->pitchmarks[2] - out->pitchmarks[1], 100 / 1.15, 2);  // At 12.5 ms.
  const size_t last = out->pitchmarks.size() - 1;
  EXPECT_EQ(out->pitchmarks[last] - out->pitchmarks[last - 1], 100);

  current.audio.voicing[1] = false;  // No longer stably voiced at its start.
  processor.ProcessUnitQueue(false, {&previous.audio, &current.audio, nullptr});
  EXPECT_FALSE(processor.smooth_pitch_left());
}

TEST(ProcessUnitAudioTest, CommandsMuteAndPause) {
  TestUnit unit;
  TreeMap mute;
  mute.SetBool("audioclip", true);
  ASSERT_TRUE(ProcessUnitAudio::ApplyVoicemodCommand(mute, &unit.audio));
  EXPECT_EQ(unit.audio.samples[5], 1000);
  mute.SetBool("mute", true);
  ASSERT_TRUE(ProcessUnitAudio::ApplyVoicemodCommand(mute, &unit.audio));
  EXPECT_EQ(unit.audio.samples[5], 0);

  TestUnit pause(10);
  pause.audio.join_sample = 1000;
  TreeMap command;
  command.GetOrCreateSubMap("pause_duration")->SetFloat("left", 0.2f);
  ASSERT_TRUE(ProcessUnitAudio::ApplyPauseCommand(command, &pause.audio));
  EXPECT_EQ(pause.audio.join_sample, 3200);
  EXPECT_EQ(pause.audio.samples.size(), 1100u + 2200u);
  EXPECT_EQ(pause.audio.samples[2199], 0);
  EXPECT_EQ(pause.audio.pitchmarks[0], 159);
  EXPECT_EQ(pause.audio.pitchmarks[1], 319);
  EXPECT_FALSE(pause.audio.voicing[0]);
  EXPECT_EQ(pause.audio.first_pitchmark, 159);
  EXPECT_EQ(pause.audio.pitchmarks.size(), pause.audio.voicing.size());

  NativeLogCapture log;
  TreeMap short_pause;
  short_pause.GetOrCreateSubMap("pause_duration")->SetFloat("right", 0.003f);
  EXPECT_FALSE(ProcessUnitAudio::ApplyPauseCommand(short_pause, &unit.audio));
  EXPECT_NE(log.Take().find("right_duration_target >= kMinimumSilenceDuration"), std::string::npos);
}

TEST(ProcessUnitAudioTest, ALeftPauseThatCannotMoveThePitchmarksFails) {
  struct Case {
    const char* what;
    int join_sample;
    float left_seconds;
    int first_pitchmark;
    const char* line;
  };
  const Case cases[] = {
      // 2200 samples are added in front, and the first mark still lies before the start.
      {"a longer pause", 1000, 0.2f, -2360,
       "Error: !(PushFront(0, number_new_pitchmarks, &pitchmarks))"},
      // 940 samples are cut, and with them every mark.
      {"a shorter pause", 1100, 0.01f, 100,
       "Error: !(PopFront(number_deleted_pitchmarks, &pitchmarks))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestUnit unit(10);
    unit.audio.join_sample = c.join_sample;
    unit.audio.pitchmarks[0] = c.first_pitchmark;
    TreeMap command;
    command.GetOrCreateSubMap("pause_duration")->SetFloat("left", c.left_seconds);
    NativeLogCapture log;
    EXPECT_FALSE(ProcessUnitAudio::ApplyPauseCommand(command, &unit.audio));
    EXPECT_NE(log.Take().find(c.line), std::string::npos);
  }
}

TEST(ProcessUnitAudioTest, PausesThatCannotBeSizedAreRefused) {
  EngineLogCapture log;
  for (float seconds :
       {std::numeric_limits<float>::infinity(), 1e9f, std::numeric_limits<float>::quiet_NaN()}) {
    TestUnit unit;
    TreeMap command;
    command.GetOrCreateSubMap("pause_duration")->SetFloat("right", seconds);
    EXPECT_FALSE(ProcessUnitAudio::ApplyPauseCommand(command, &unit.audio)) << seconds;
    EXPECT_EQ(unit.audio.samples.size(), 1100u);
  }
  // A negative length, however long, is no target: like one below a sample, it leaves its side
  // as it is, and the other side is still made.
  for (float seconds : {-1.0f, -1e30f, -std::numeric_limits<float>::infinity()}) {
    TestUnit unit;
    TreeMap command;
    TreeMap* pause = command.GetOrCreateSubMap("pause_duration");
    pause->SetFloat("left", seconds);
    pause->SetFloat("right", 0.1f);
    ASSERT_TRUE(ProcessUnitAudio::ApplyPauseCommand(command, &unit.audio)) << seconds;
    EXPECT_EQ(unit.audio.join_sample, 500) << seconds;
    EXPECT_EQ(unit.audio.samples.size(), 500u + 1600u) << seconds;
  }
  // A long pause that fits is made.
  TestUnit unit;
  TreeMap command;
  command.GetOrCreateSubMap("pause_duration")->SetFloat("right", 10.0f);
  ASSERT_TRUE(ProcessUnitAudio::ApplyPauseCommand(command, &unit.audio));
  EXPECT_EQ(unit.audio.samples.size(), 500u + 160000u);
  EXPECT_EQ(unit.audio.last_sample_index, 160499);
}

// A pause's length in samples is the float product of its seconds and the rate, truncated.
TEST(ProcessUnitAudioTest, PauseLengthsAreTheFloatProductOfSecondsAndRate) {
  const struct {
    const char* side;
    float seconds;
    int join_sample;
    size_t samples;
  } cases[] = {
      {"right", 0.7f, 500, 500 + 11200},  // 0.7f x 16000 is 11199.9998 exactly.
      {"right", 1.3f, 500, 500 + 20800},
      {"left", 0.9f, 14400, 14400 + 600},  // The left part grows from 500 to 14400.
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    TestUnit unit;
    TreeMap command;
    command.GetOrCreateSubMap("pause_duration")->SetFloat(c.side, c.seconds);
    ASSERT_TRUE(ProcessUnitAudio::ApplyPauseCommand(command, &unit.audio));
    EXPECT_EQ(unit.audio.join_sample, c.join_sample);
    EXPECT_EQ(unit.audio.samples.size(), c.samples);
  }
}

TEST(ProcessUnitAudioTest, PushAndPopFront) {
  std::vector<int16_t> values = {1, 2, 3};
  EXPECT_TRUE(PushFront(static_cast<int16_t>(0), 2, &values));
  EXPECT_EQ(values, (std::vector<int16_t>{0, 0, 1, 2, 3}));
  EXPECT_TRUE(PopFront(3, &values));
  EXPECT_EQ(values, (std::vector<int16_t>{2, 3}));
  NativeLogCapture log;
  EXPECT_FALSE(PopFront(2, &values));
  EXPECT_NE(log.Take().find("number_of_items (2) < vec->size() (2)."), std::string::npos);
  EXPECT_FALSE(PushFront(static_cast<int16_t>(0), -1, &values));
}

}  // namespace
}  // namespace speech::fenra
