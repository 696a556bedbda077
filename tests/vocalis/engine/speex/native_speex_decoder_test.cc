#include "vocalis/engine/speex/native_speex_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/android/host_log.h"
#include "samples/vocalis/speex/speex_samples.h"

namespace speech::tts {
namespace {

TEST(NativeSpeexDecoder, ARefusedChunkLeavesTheStreamWhereItWas) {
  const samples::SpeexSample sample = samples::MakeSpeexSample(8000);
  const auto decoder = NativeSpeexDecoder::Create(8000);
  const host::LogCapture log;
  std::string pcm;
  EXPECT_FALSE(decoder->DecodeChunk(sample.frames.substr(0, 39), 1000, &pcm));
  EXPECT_TRUE(log.Contains("length (39) to be a multiple of the input frame size (38)"));
  EXPECT_FALSE(decoder->DecodeChunk(sample.frames.substr(0, 114), 959, &pcm));
  EXPECT_TRUE(log.Contains("Output buffer too small, was 959 bytes, expected 960 bytes"));

  EXPECT_TRUE(decoder->DecodeChunk(sample.frames, sample.pcm.size(), &pcm));
  EXPECT_TRUE(pcm == sample.pcm);
}

TEST(NativeSpeexDecoder, DamagedFramesStillGiveTheirSamples) {
  std::mt19937 random(1);
  for (const int rate : samples::kSpeexSampleRates) {
    samples::SpeexSample sample = samples::MakeSpeexSample(rate);
    for (char& byte : sample.frames) byte = static_cast<char>(random());
    std::string pcm;
    EXPECT_TRUE(NativeSpeexDecoder::Create(rate)->DecodeChunk(sample.frames, SIZE_MAX, &pcm));
    EXPECT_EQ(pcm.size(), sample.pcm.size());
  }
}

}  // namespace
}  // namespace speech::tts
