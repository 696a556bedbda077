#include "vocalis/engine/speex/native_speex_decoder.h"

#include <android/log.h>

#include <algorithm>
#include <climits>

namespace speech::tts {
namespace {

constexpr char kLogTag[] = "speexwrapper";

// The frame sizes are those of the encoder's quality 8.
constexpr struct {
  int sample_rate;
  int mode_id;
  int input_frame_size;
} kBands[] = {
    {8000, SPEEX_MODEID_NB, 38},
    {16000, SPEEX_MODEID_WB, 70},
    {32000, SPEEX_MODEID_UWB, 74},
};

int ForLog(uint64_t size) { return std::min<uint64_t>(size, INT_MAX); }

}  // namespace

std::unique_ptr<NativeSpeexDecoder> NativeSpeexDecoder::Create(int sample_rate) {
  for (const auto& band : kBands) {
    if (band.sample_rate != sample_rate) continue;
    return std::unique_ptr<NativeSpeexDecoder>(
        new NativeSpeexDecoder(band.mode_id, band.input_frame_size));
  }
  __android_log_print(ANDROID_LOG_ERROR, kLogTag, "Unable to find frame size for sample rate %d",
                      sample_rate);
  return nullptr;
}

NativeSpeexDecoder::NativeSpeexDecoder(int mode_id, int input_frame_size)
    : input_frame_size_(input_frame_size),
      decoder_(speex_decoder_init(speex_lib_get_mode(mode_id))) {
  speex_bits_init(&bits_);
  spx_int32_t frame_size = 0;
  speex_decoder_ctl(decoder_, SPEEX_GET_FRAME_SIZE, &frame_size);
  frame_.resize(frame_size);
}

NativeSpeexDecoder::~NativeSpeexDecoder() {
  speex_decoder_destroy(decoder_);
  speex_bits_destroy(&bits_);
}

bool NativeSpeexDecoder::DecodeChunk(std::string_view chunk, size_t max_output_size,
                                     std::string* output) {
  if (chunk.size() % input_frame_size_ != 0) {
    __android_log_print(ANDROID_LOG_ERROR, kLogTag,
                        "Received unexpected length encoded speex input.  Expecting encoded speex "
                        "length (%d) to be a multiple of the input frame size (%d)",
                        ForLog(chunk.size()), input_frame_size_);
    return false;
  }
  const uint64_t frame_count = chunk.size() / input_frame_size_;
  const uint64_t output_size = frame_count * frame_.size() * sizeof(int16_t);
  if (output_size > max_output_size) {
    __android_log_print(ANDROID_LOG_ERROR, kLogTag,
                        "Output buffer too small, was %d bytes, expected %d bytes",
                        ForLog(max_output_size), ForLog(output_size));
    return false;
  }

  output->resize(output_size);
  char* next = output->data();
  for (size_t offset = 0; offset < chunk.size(); offset += input_frame_size_) {
    speex_bits_read_from(&bits_, chunk.data() + offset, input_frame_size_);
    speex_decode_int(decoder_, &bits_, frame_.data());
    for (const uint16_t sample : frame_) {
      *next++ = static_cast<char>(sample & 0xFF);
      *next++ = static_cast<char>(sample >> 8);
    }
  }
  return true;
}

}  // namespace speech::tts
