#include "vocalis/synthesis/unit_selection/audio/composite_audio.h"

#include <gtest/gtest.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/unit_selection/composite_audio_writer.h"

namespace speech::fenra {
namespace {

using test_support::CompositeAudioBytes;
using test_support::CompositeLayout;
using test_support::Recording;

Recording Numbered(const std::string& name, int num_samples, int num_pitchmarks) {
  Recording recording{name, {}, {}, {}};
  for (int i = 0; i < num_samples; ++i) recording.samples.push_back(static_cast<int16_t>(i - 7));
  for (int k = 0; k < num_pitchmarks; ++k) {
    recording.pitchmarks.push_back(2 * k + 1);
    recording.voicing.push_back(k % 3 == 0 ? 0 : 1);
  }
  return recording;
}

struct Loaded {
  std::unique_ptr<tts::FileResource> file;
  CompositeAudio composite;
  bool ok = false;
};

std::unique_ptr<Loaded> LoadBytes(const std::string& bytes) {
  auto loaded = std::make_unique<Loaded>();
  loaded->file = test_support::OpenBytes(bytes);
  loaded->ok = loaded->composite.Load(loaded->file.get());
  return loaded;
}

TEST(CompositeAudioTest, EveryIndexVersionLoadsTheSameRecordings) {
  const std::vector<Recording> recordings = {Numbered("first", 20, 5), Numbered("second", 8, 2),
                                             Numbered("third", 0, 0)};
  for (int version = 1; version <= 4; ++version) {
    SCOPED_TRACE(version);
    CompositeLayout layout;
    layout.version = version;
    layout.checksum = 77;
    auto loaded = LoadBytes(CompositeAudioBytes(recordings, layout));
    ASSERT_TRUE(loaded->ok);
    const CompositeAudio& composite = loaded->composite;
    ASSERT_EQ(composite.NumWaveforms(), 3);
    EXPECT_EQ(composite.version(), version);
    EXPECT_EQ(composite.checksum(), version == 4 ? 77u : 0u);
    EXPECT_EQ(composite.Filename(1), "second");
    EXPECT_EQ(composite.FilenameToId("third"), 2);
    std::unique_ptr<Waveform> wave = composite.GetWave(0);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->samples, recordings[0].samples);
    EXPECT_EQ(wave->sample_rate, 16000);
    EXPECT_EQ(composite.ReadPitchmark(0, 4), 9);
    EXPECT_EQ(composite.ReadPitchmark(1, 1), 3);
  }
}

TEST(CompositeAudioTest, AnOffsetBeyondThirtyTwoBitsIsKept) {
  // A version-2 record with a wide wave offset: the index check refuses it as outside the file,
  // which shows that all 64 bits were read.
  std::string bytes = CompositeAudioBytes({Numbered("x", 4, 1)}, {2, 0, 0, CompositeAudio::kMagic});
  bytes[8 + 4 + 32 + 4] = 1;  // Bit 32 of the wave offset.
  EngineLogCapture log;
  EXPECT_FALSE(LoadBytes(bytes)->ok);
  EXPECT_NE(log.Take().find("lie outside the file"), std::string::npos);
}

TEST(CompositeAudioTest, NamesAreMatchedWhole) {
  auto loaded = LoadBytes(CompositeAudioBytes({Numbered("recording", 4, 1)}));
  ASSERT_TRUE(loaded->ok);
  EXPECT_EQ(loaded->composite.FilenameToId("record"), -1);
  EXPECT_EQ(loaded->composite.FilenameToId("recording"), 0);
}

TEST(CompositeAudioTest, SampleRateFollowsItsCode) {
  CompositeAudio never_loaded;
  EngineLogCapture log;
  EXPECT_EQ(never_loaded.SampleRate(), 16000);
  EXPECT_NE(log.Take().find("Reading sample_rate from uninitialized CAF!"), std::string::npos);
  const int expected[] = {16000, 8000, 48000, 44100, 22050, 24000};
  for (int code = 0; code < 6; ++code) {
    CompositeLayout layout;
    layout.sample_rate_code = code;
    auto loaded = LoadBytes(CompositeAudioBytes({}, layout));
    ASSERT_TRUE(loaded->ok);
    EXPECT_EQ(loaded->composite.SampleRate(), expected[code]);
  }
}

TEST(CompositeAudioTest, DamagedFilesAreRefused) {
  const std::string good = CompositeAudioBytes({Numbered("a", 10, 3), Numbered("b", 6, 2)});
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  std::string wrong_magic = good;
  wrong_magic[4] ^= 1;
  std::string version_5 = good;
  version_5[3] = 5;
  std::string huge_count = good;
  huge_count[12] = '\xff';
  huge_count[13] = '\xff';
  std::string backwards = good;
  backwards[16 + 256 + 8] = 0;  // The first pitchmark offset now lies before the samples.
  backwards[16 + 256 + 9] = 0;
  const Case cases[] = {
      {"empty", "", "Failed to read wave header"},
      {"magic", wrong_magic, "Found magic number 195157217, but expected 195157216"},
      {"version", version_5, "expected VERSION_1, VERSION_2, VERSION_3 or VERSION_4"},
      {"checksum", good.substr(0, 8), "Failed to read CRC checksum"},
      {"count", good.substr(0, 12), "Failed to read waveform count"},
      {"huge count", huge_count, "do not fit in the file"},
      {"offsets", backwards, "lie outside the file"},
      {"cut data", good.substr(0, good.size() - 1), "lie outside the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineLogCapture log;
    EXPECT_FALSE(LoadBytes(c.bytes)->ok);
    EXPECT_NE(log.Take().find(c.message), std::string::npos);
  }
}

TEST(CompositeAudioTest, PitchmarkTrackHasTimesAndVoicing) {
  Recording recording = Numbered("r", 200, 100);
  auto loaded = LoadBytes(CompositeAudioBytes({recording}));
  ASSERT_TRUE(loaded->ok);
  ASSERT_EQ(loaded->composite.GetWave(0)->samples.size(), 200u);
  std::unique_ptr<Track> track = loaded->composite.GetPitchmarkTrack(0);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->num_frames(), 100);
  EXPECT_TRUE(track->voicing_enabled());
  EXPECT_FLOAT_EQ(track->Time(10), 21.0f / 16000);
  EXPECT_FALSE(track->Voiced(9));
  EXPECT_TRUE(track->Voiced(10));
}

TEST(CompositeAudioTest, UnknownIdsReadNothing) {
  auto loaded = LoadBytes(CompositeAudioBytes({Numbered("r", 4, 2)}));
  ASSERT_TRUE(loaded->ok);
  EngineLogCapture log;
  EXPECT_EQ(loaded->composite.GetPitchmarkTrack(1), nullptr);
  EXPECT_NE(log.Take().find("Invalid filename id: 1"), std::string::npos);
  EXPECT_EQ(loaded->composite.GetWave(-1), nullptr);
  EXPECT_EQ(loaded->composite.ReadPitchmark(3, 0), 0);
  EXPECT_EQ(loaded->composite.ReadPitchmark(0, 2), 0);  // Past the recording's pitchmarks.
  EXPECT_EQ(loaded->composite.Filename(5), "");
}

}  // namespace
}  // namespace speech::fenra
