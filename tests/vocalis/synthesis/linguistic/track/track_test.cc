#include "vocalis/synthesis/linguistic/track/track.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <random>

#include "tests/support/damage/damage.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"

namespace speech::fenra {
namespace {

using test_support::BytesWrittenBy;
using test_support::OpenBytes;
using ::testing::HasSubstr;

// Three frames of two channels, the second unvoiced.
Track SmallTrack(bool voicing_enabled) {
  Track track;
  track.Resize(3, 2);
  const float times[] = {0, 0.01f, 0.02f};
  EXPECT_TRUE(track.SetTimes(times, 3));
  EXPECT_TRUE(track.SetVoicing({true, false, true}));
  for (int frame = 0; frame < 3; ++frame) {
    for (int channel = 0; channel < 2; ++channel)
      track.Value(frame, channel) = frame * 10 + channel;
  }
  track.set_voicing_enabled(voicing_enabled);
  track.set_frame_shift(0.01f);
  return track;
}

std::string Floats(std::initializer_list<float> values) {
  std::string bytes(values.size() * 4, '\0');
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

class TrackTest : public testing::Test {
 protected:
  bool Read(const std::string& bytes, Track* track) { return ReadTrack(*OpenBytes(bytes), track); }

  EngineLogCapture log_;
};

TEST_F(TrackTest, WritesTheHeaderAndTheThreeBlocks) {
  const std::string bytes =
      BytesWrittenBy([](tts::FileResource& file) { return WriteTrack(SmallTrack(true), file); });
  const std::string expected =
      "EST_File Track\nDataType binary2\nNumFrames 3\nNumChannels 2\nFrameShift 0.010000000\n"
      "VoicingEnabled true\nEST_Header_End\n" +
      Floats({0, 0.01f, 0.02f}) + std::string("\1\0\1", 3) + Floats({0, 1, 10, 11, 20, 21});
  EXPECT_EQ(bytes, expected);
}

TEST_F(TrackTest, ReadsBackWhatItWrote) {
  for (const bool voicing_enabled : {true, false}) {
    const Track written = SmallTrack(voicing_enabled);
    const std::string bytes =
        BytesWrittenBy([&](tts::FileResource& file) { return WriteTrack(written, file); });
    Track read;
    ASSERT_TRUE(Read(bytes, &read));
    EXPECT_EQ(read.num_frames(), 3);
    EXPECT_EQ(read.num_channels(), 2);
    EXPECT_FLOAT_EQ(read.frame_shift(), 0.01f);
    EXPECT_EQ(read.voicing_enabled(), voicing_enabled);
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(read.Time(frame), written.Time(frame));
      EXPECT_EQ(read.Value(frame, 1), written.Value(frame, 1));
      // Without stored voicing every frame is voiced.
      EXPECT_EQ(read.Voiced(frame), voicing_enabled ? written.Voiced(frame) : true);
    }
  }
}

TEST_F(TrackTest, ReadsHeadersInAnyOrderAndSkipsUnknownKeys) {
  const std::string data = Floats({0.5f}) + Floats({7});
  Track track;
  ASSERT_TRUE(Read("NumChannels 1 Colour blue DataType binary2 NumFrames 1 EST_Header_End\n" + data,
                   &track));
  EXPECT_EQ(track.Value(0, 0), 7);
  EXPECT_EQ(track.Time(0), 0.5f);
  EXPECT_TRUE(track.Voiced(0));
  EXPECT_EQ(track.frame_shift(), 0);
}

TEST_F(TrackTest, RefusesBrokenHeaders) {
  const std::string data = Floats({0.5f, 7});
  const struct {
    std::string header;
    const char* error;
  } kCases[] = {
      {"NumFrames 1 NumChannels 1 DataType binary2", "Unexpected end of file while loading track"},
      {"NumChannels 1 DataType binary2 EST_Header_End\n", "NumFrames was not found"},
      {"NumFrames -1 NumChannels 1 DataType binary2 EST_Header_End\n", "NumFrames was not found"},
      {"NumFrames 1 DataType binary2 EST_Header_End\n", "NumChannels was not found"},
      {"NumFrames 1 NumChannels 1 DataType ascii EST_Header_End\n", "not binary2 format data"},
      {"NumFrames 1 NumChannels 1 DataType binary2 FrameShift -0.01 EST_Header_End\n",
       "Invalid frame shift"},
      {"NumFrames -2 NumChannels 1 DataType binary2 EST_Header_End\n", "Invalid track size"},
      // The data holds two floats: blocks that need more are cut short.
      {"NumFrames 1 NumChannels 2000000000 DataType binary2 EST_Header_End\n",
       "Failed to read frames from track"},
      {"NumFrames 2000000000 NumChannels 1 DataType binary2 EST_Header_End\n",
       "Failed to read frames from track"},
      {"NumFrames 2 NumChannels 0 VoicingEnabled true DataType binary2 EST_Header_End\n",
       "Failed to read (voicing) frames from track"},
      {"NumFrames 1 NumChannels 2 DataType binary2 EST_Header_End\n",
       "Failed to read frames from track"},
  };
  for (const auto& c : kCases) {
    Track track;
    EXPECT_FALSE(Read(c.header + data, &track)) << c.header;
    EXPECT_THAT(log_.Take(), HasSubstr(c.error)) << c.header;
  }
  // Nothing after the header is the same as an end within it.
  const std::string empty =
      BytesWrittenBy([](tts::FileResource& file) { return WriteTrack(Track(), file); });
  Track track;
  EXPECT_FALSE(Read(empty, &track));
  EXPECT_THAT(log_.Take(), HasSubstr("Unexpected end of file while loading track"));
}

TEST_F(TrackTest, RefusesEveryDamagedFileCleanly) {
  const std::string bytes =
      BytesWrittenBy([](tts::FileResource& file) { return WriteTrack(SmallTrack(true), file); });
  test_support::ForEachDamagedCopy(bytes, [&](const std::string& damaged) {
    Track track;
    if (Read(damaged, &track)) {
      EXPECT_LE(int64_t{track.num_frames()} * (track.num_channels() + 1) * 4,
                static_cast<int64_t>(damaged.size()));
    }
  });
}

TEST_F(TrackTest, FindsTheNearestFrame) {
  Track track;
  EXPECT_EQ(track.FrameAtTime(1), -1);
  track.Resize(4, 0);
  const float times[] = {0, 0.25f, 0.5f, 1};
  ASSERT_TRUE(track.SetTimes(times, 4));
  EXPECT_EQ(track.FrameAtTime(-1), 0);
  EXPECT_EQ(track.FrameAtTime(0.1f), 0);
  EXPECT_EQ(track.FrameAtTime(0.75f), 2);  // Halfway: the earlier frame.
  EXPECT_EQ(track.FrameAtTime(0.125f), 0);
  EXPECT_EQ(track.FrameAtTime(0.8f), 3);
  EXPECT_EQ(track.FrameAtTime(0.4f), 2);
  EXPECT_EQ(track.FrameAtTime(9), 3);
}

TEST_F(TrackTest, FindsTheNearestFrameAsAFullSearchDoes) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 200; ++trial) {
    Track track;
    const int frames = 1 + random() % 40;
    track.Resize(frames, 0);
    std::vector<float> times(frames);
    for (int i = 1; i < frames; ++i) times[i] = times[i - 1] + 1 + random() % 4;
    ASSERT_TRUE(track.SetTimes(times.data(), frames));
    for (float seconds = -2; seconds < times.back() + 2; seconds += 0.5f) {
      int nearest = 0;
      for (int i = 1; i < frames; ++i) {
        if (std::fabs(seconds - times[i]) < std::fabs(seconds - times[nearest])) nearest = i;
      }
      ASSERT_EQ(track.FrameAtTime(seconds), nearest) << seconds;
    }
  }
}

TEST_F(TrackTest, ChecksTimesAndVoicingAgainstItsFrames) {
  Track track;
  track.Resize(2, 1);
  const float later_zero[] = {0, 0};
  EXPECT_FALSE(track.SetTimes(later_zero, 2));
  EXPECT_THAT(log_.Take(), HasSubstr("not positive"));
  EXPECT_FALSE(track.SetTimes(later_zero, 1));
  EXPECT_THAT(log_.Take(), HasSubstr("has different number of frames (1 != 2)"));
  EXPECT_FALSE(track.SetVoicing({true}));
  EXPECT_THAT(log_.Take(), HasSubstr("Track::SetVoicing: input has different number of frames"));
}

TEST_F(TrackTest, PrintsItsTextForm) {
  Track track = SmallTrack(false);
  EXPECT_EQ(TrackToText(track, 1),
            "EST_File Track\nDataType ascii\nNumFrames 3\nNumChannels 2\nFrameShift 0.010000000\n"
            "VoicingEnabled false\nEST_Header_End\n0.000000000 1 0.0 1.0\n"
            "0.010000000 0 10.0 11.0\n0.020000000 1 20.0 21.0\n");
  std::vector<double> frame;
  track.GetFrame(&frame, 2);
  EXPECT_THAT(frame, testing::ElementsAre(20, 21));
  Track copy = track;
  EXPECT_EQ(TrackToText(copy), TrackToText(track));
}

}  // namespace
}  // namespace speech::fenra
