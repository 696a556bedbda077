// Decodes the speech of network voices: a stream of raw Speex frames of one fixed size, cut into
// chunks anywhere between frames. Failures go to the platform log under the tag "speexwrapper".
#pragma once

#include <speex/speex.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace speech::tts {

class NativeSpeexDecoder {
 public:
  // Null for a rate other than 8000, 16000 and 32000 Hz.
  static std::unique_ptr<NativeSpeexDecoder> Create(int sample_rate);

  ~NativeSpeexDecoder();
  NativeSpeexDecoder(const NativeSpeexDecoder&) = delete;
  NativeSpeexDecoder& operator=(const NativeSpeexDecoder&) = delete;

  int input_frame_size() const { return input_frame_size_; }  // In bytes.
  int output_frame_size() const { return frame_.size(); }     // In samples.

  // Gives the next frames as 16-bit little-endian samples; a damaged frame still gives its share.
  // False, with nothing decoded, unless the chunk is whole frames and the samples need no more than
  // `max_output_size` bytes.
  bool DecodeChunk(std::string_view chunk, size_t max_output_size, std::string* output);

 private:
  NativeSpeexDecoder(int mode_id, int input_frame_size);

  const int input_frame_size_;
  void* const decoder_;
  SpeexBits bits_;
  std::vector<int16_t> frame_;
};

}  // namespace speech::tts
