// Reads the raw samples that the unit-selection voices keep inside their files. There is no header:
// the caller positions the file at the samples and says how many to take.
#pragma once

#include <cstdint>
#include <vector>

#include "vocalis/framework/file/file_resource.h"

namespace speech::fenra {

// The coding types of voice files. Type 1 is known but cannot be read.
inline constexpr int kCodingPcm16 = 0;
inline constexpr int kCodingMuLaw = 2;

// Stores a coding type of 0 to 2 in `coding_type` and returns true; any other number, negative
// ones included, returns false and leaves `coding_type` as it was.
bool ToCodingType(int* coding_type, int value);

// Reads in a known coding and puts the file's position back afterwards. A failure is logged; the
// output then has the size asked for and holds what could be read.
class CodecApi {
 public:
  explicit CodecApi(int coding_type) : coding_type_(coding_type) {}

  int coding_type() const { return coding_type_; }

  // Reads `count` samples that start `offset` samples from the current position. A null output only
  // earns a warning.
  bool ReadAudioData(int offset, int count, std::vector<int16_t>* samples,
                     tts::FileResource& file) const;

  // Reads the samples of the next `num_bytes` bytes.
  bool ReadAudioBytes(int num_bytes, std::vector<int16_t>* samples, tts::FileResource& file) const;

 private:
  int coding_type_;
};

// A CodecApi for a coding type that comes from a file: an unknown one is logged, and so is every
// read with it.
class WaveIO {
 public:
  explicit WaveIO(int coding_type = kCodingPcm16);

  int coding_type() const { return codec_.coding_type(); }

  bool ReadAudioData(int offset, int count, std::vector<int16_t>* samples,
                     tts::FileResource& file) const;
  bool ReadAudio(int num_bytes, std::vector<int16_t>* samples, tts::FileResource& file) const;

  // The read itself, which leaves the position behind the samples.
  static bool ReadSamples(int coding_type, int offset, int count, std::vector<int16_t>* samples,
                          tts::FileResource& file);

 private:
  CodecApi codec_;
};

}  // namespace speech::fenra
