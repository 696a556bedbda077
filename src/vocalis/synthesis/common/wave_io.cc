#include "vocalis/synthesis/common/wave_io.h"

#include <algorithm>
#include <cstdio>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {
namespace {

bool IsKnown(int coding_type) {
  int known = kCodingPcm16;
  return ToCodingType(&known, coding_type);
}

int BytesPerSample(int coding_type) { return coding_type == kCodingPcm16 ? 2 : 1; }

// The telephony expansion at a quarter of its level, which is what the voices are tuned to.
int16_t DecodeUlaw8(uint8_t code) {
  constexpr int kBias = 132;
  const int bits = code ^ 0xff;
  const int biased = ((bits & 15) * 8 + kBias) << ((bits >> 4) & 7);
  return (bits & 0x80 ? kBias - biased : biased - kBias) >> 2;
}

// Both return the number of samples read.

int64_t ReadPcm16(tts::FileResource& file, std::vector<int16_t>* samples) {
  return file.read(samples->data(), sizeof(int16_t), samples->size());
}

int64_t ReadMuLaw(tts::FileResource& file, std::vector<int16_t>* samples) {
  std::vector<uint8_t> codes(samples->size());
  const int64_t count = file.read(codes.data(), 1, codes.size());
  for (int64_t i = 0; i < count; ++i) (*samples)[i] = DecodeUlaw8(codes[i]);
  return count;
}

}  // namespace

bool ToCodingType(int* coding_type, int value) {
  // Compared unsigned, so that a negative number is out of range too.
  if (static_cast<unsigned>(value) > static_cast<unsigned>(kCodingMuLaw)) return false;
  *coding_type = value;
  return true;
}

bool CodecApi::ReadAudioData(int offset, int count, std::vector<int16_t>* samples,
                             tts::FileResource& file) const {
  if (samples == nullptr) {
    FENRA_LOG_WARNING("CodecApi::ReadAudioData: empty pointer was given");
    return true;
  }
  const int64_t start = file.tell();
  const bool complete = WaveIO::ReadSamples(coding_type_, offset, count, samples, file);
  if (!file.seek(SEEK_SET, start)) {
    FENRA_LOG_ERROR("CodecApi::ReadAudioData: error seeking the beginning of the audio container");
    return false;
  }
  return complete;
}

bool CodecApi::ReadAudioBytes(int num_bytes, std::vector<int16_t>* samples,
                              tts::FileResource& file) const {
  // Through ReadAudioData, so that a null output earns its warning here too, not a crash.
  return IsKnown(coding_type_) &&
         ReadAudioData(0, num_bytes / BytesPerSample(coding_type_), samples, file);
}

WaveIO::WaveIO(int coding_type) : codec_(coding_type) {
  if (!IsKnown(coding_type)) FenraLogError("WaveIO:WaveIO: unknown coding type %d", coding_type);
}

bool WaveIO::ReadAudioData(int offset, int count, std::vector<int16_t>* samples,
                           tts::FileResource& file) const {
  if (IsKnown(coding_type())) return codec_.ReadAudioData(offset, count, samples, file);
  FENRA_LOG_ERROR("WaveIO:ReadAudioData: unknown coding type %d", coding_type());
  return false;
}

bool WaveIO::ReadAudio(int num_bytes, std::vector<int16_t>* samples,
                       tts::FileResource& file) const {
  if (IsKnown(coding_type())) return codec_.ReadAudioBytes(num_bytes, samples, file);
  FenraLogError("WaveIO:ReadAudioData: unknown coding type %d", coding_type());
  return false;
}

bool WaveIO::ReadSamples(int coding_type, int offset, int count, std::vector<int16_t>* samples,
                         tts::FileResource& file) {
  // A negative count cannot size the vector: it is left empty, and the count check below fails.
  samples->resize(std::max(count, 0));
  if (coding_type != kCodingPcm16 && coding_type != kCodingMuLaw) {
    FENRA_LOG_ERROR("WaveIO::ReadSamples: Unsupported coding type (%d)", coding_type);
    return false;
  }
  const bool positioned = file.seek(SEEK_CUR, int64_t{offset} * BytesPerSample(coding_type));
  const auto read = coding_type == kCodingPcm16 ? ReadPcm16 : ReadMuLaw;
  const int num_read = samples->empty() ? 0 : read(file, samples);
  if (num_read != count) {
    FENRA_LOG_ERROR("WaveIO::ReadSamples: only %d out of %d values read", num_read, count);
    return false;
  }
  return positioned;
}

}  // namespace speech::fenra
