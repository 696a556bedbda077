// The composite audio file of a unit-selection voice: every recording of the voice in one file, an
// index of named recordings followed by each recording's samples, pitchmarks and voicing flags.
//
// Only the index is held in memory. Every data read opens its own handle on the file, so several
// requests may read one loaded composite at once. Failures are logged on the engine log and
// returned as false, null or 0.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/synthesis/linguistic/synthesizer/waveform.h"
#include "vocalis/synthesis/linguistic/track/track.h"

namespace speech::fenra {

class CompositeAudio {
 public:
  // Bytes 4 to 7 of the header.
  static constexpr uint32_t kMagic = 0x0BA1DCE0;
  static constexpr int kNameBytes = 256;  // The widest stored name field.

  // One recording in the index, widened to the newest form whatever the file's version.
  struct Record {
    std::string name;
    uint64_t wave_offset = 0;
    uint64_t pitchmark_offset = 0;
    uint64_t voicing_offset = 0;

    int64_t num_pitchmarks() const {
      return static_cast<int64_t>(voicing_offset - pitchmark_offset) / 4;
    }
  };

  CompositeAudio() = default;
  virtual ~CompositeAudio() = default;
  CompositeAudio(const CompositeAudio&) = delete;
  CompositeAudio& operator=(const CompositeAudio&) = delete;

  // Reads the header and the index. The composite keeps `file`, which must outlive it. The index is
  // checked against the file's size, so a record's blocks lie in order inside the file; a false
  // result leaves the composite unusable.
  bool Load(tts::FileResource* file);
  // As Load, with the composite owning the file.
  bool Load(std::unique_ptr<tts::FileResource> file);

  // The sample rate of the header's code in Hz; 16000, with an error, for an unknown code.
  int SampleRate() const;
  int coding() const { return coding_; }
  int version() const { return version_; }
  uint32_t checksum() const { return checksum_; }

  // The index of the recording of that exact name, or -1 with an error.
  virtual bool Lookup(const std::string& name, int* id) const;
  virtual int FilenameToId(const std::string& name) const;
  // The recording's name, or "" for an id outside the index.
  virtual std::string Filename(int id) const;
  virtual int NumWaveforms() const { return static_cast<int>(index_.size()); }

  // The recording's pitchmarks as a voiced track with one channel, the times in seconds; null for
  // an unknown id or a failed read.
  virtual std::unique_ptr<Track> GetPitchmarkTrack(int id) const;

  // The whole recording, or null.
  std::unique_ptr<Waveform> GetWave(int id) const;
  // The k-th pitchmark of the recording in samples; 0 when it cannot be read.
  int32_t ReadPitchmark(int id, int64_t k) const;

  // Reads up to `count` pitchmarks (or voicing flags) from the k-th on into the front of `out`
  // and returns how many it read: fewer when the recording ends before them or the file cannot be
  // read, 0 for an unknown id. Nothing is read past the recording's own block.
  int64_t ReadPitchmarks(int id, int64_t k, int64_t count, int32_t* out) const;
  int64_t ReadVoicing(int id, int64_t k, int64_t count, uint8_t* out) const;
  // Reads `count` samples from sample `first` of the recording on; false when they are not all
  // inside it or cannot be read.
  bool ReadSamples(int id, int64_t first, int64_t count, std::vector<int16_t>* out) const;

  // The number of samples of the recording, 0 for an unknown id.
  int64_t NumSamples(int id) const;

  const Record* record(int id) const;

 private:
  bool LoadIndex(tts::FileResource* file);
  bool ValidIndex(int64_t file_size) const;
  std::unique_ptr<tts::FileResource> OpenAt(uint64_t offset) const;

  std::unique_ptr<tts::FileResource> own_file_;
  tts::FileResource* file_ = nullptr;
  std::vector<Record> index_;
  int coding_ = 0;
  int sample_rate_code_ = 63;  // No rate until a file is loaded.
  int version_ = 4;
  uint32_t checksum_ = 0;
  mutable std::mutex mutex_;
};

}  // namespace speech::fenra
