// Speex frames as the network voice's decoder receives them: the first byte chooses the rate,
// the rest is split into chunks of up to eight frames, each decoded into a buffer that the next
// byte of the input sizes, as the application's output array does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "samples/vocalis/speex/speex_samples.h"
#include "vocalis/engine/speex/native_speex_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int rate = samples::kSpeexSampleRates[data[0] % std::size(samples::kSpeexSampleRates)];
  const auto decoder = speech::tts::NativeSpeexDecoder::Create(rate);
  if (decoder == nullptr) return 0;
  const size_t output_bytes = size_t{data[1]} * 64;
  std::string_view frames(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t chunk_bytes = size_t{8} * decoder->input_frame_size();
  while (!frames.empty()) {
    const std::string_view chunk = frames.substr(0, std::min(chunk_bytes, frames.size()));
    std::string samples;
    decoder->DecodeChunk(chunk, output_bytes, &samples);
    frames.remove_prefix(chunk.size());
  }
  return 0;
}
