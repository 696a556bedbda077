#include "samples/vocalis/speex/speex_samples.h"

#include <speex/speex.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace samples {
namespace {

constexpr int kFramesPerSecond = 50;

std::vector<int16_t> RisingTone(int sample_rate, int frame_index) {
  std::vector<int16_t> frame(sample_rate / kFramesPerSecond);
  for (size_t i = 0; i < frame.size(); ++i) {
    const double seconds = static_cast<double>(frame_index * frame.size() + i) / sample_rate;
    const double phase = 2 * M_PI * (150 + 100 * seconds) * seconds;
    frame[i] = static_cast<int16_t>(8000 * std::sin(phase) + 3000 * std::sin(3 * phase));
  }
  return frame;
}

}  // namespace

SpeexSample MakeSpeexSample(int sample_rate) {
  // Each band has twice the rate of the one before.
  const int mode_id = sample_rate / 16000;
  const SpeexMode* mode = speex_lib_get_mode(mode_id);
  void* encoder = speex_encoder_init(mode);
  void* decoder = speex_decoder_init(mode);
  spx_int32_t quality = 8;
  speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &quality);
  SpeexBits bits;
  speex_bits_init(&bits);

  SpeexSample sample;
  for (int i = 0; i < kSpeexFrameCount; ++i) {
    std::vector<int16_t> frame = RisingTone(sample_rate, i);
    speex_bits_reset(&bits);
    speex_encode_int(encoder, frame.data(), &bits);
    char coded[200];
    const int coded_size = speex_bits_write(&bits, coded, sizeof coded);
    sample.frames.append(coded, coded_size);

    speex_bits_read_from(&bits, coded, coded_size);
    speex_decode_int(decoder, &bits, frame.data());
    sample.pcm.append(reinterpret_cast<const char*>(frame.data()), frame.size() * sizeof(int16_t));
  }
  speex_bits_destroy(&bits);
  speex_decoder_destroy(decoder);
  speex_encoder_destroy(encoder);
  return sample;
}

}  // namespace samples
