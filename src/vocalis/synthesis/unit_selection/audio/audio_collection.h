// The voice's recordings as the wave generation reads them: a source of recordings addressed by a
// numeric file id, and the collection that fills a unit's audio record from it.
//
// Every read logs its failure on the engine log and returns false.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vocalis/synthesis/linguistic/synthesizer/waveform.h"
#include "vocalis/synthesis/linguistic/track/track.h"
#include "vocalis/synthesis/unit_selection/audio/composite_audio.h"
#include "vocalis/synthesis/unit_selection/audio/unit_audio.h"

namespace speech::fenra {

// Where a unit lies in its recording: its first pitchmark and how many pitchmarks lead to its
// middle and to its end.
struct UnitLocation {
  int filename_id = 0;
  int start_pm = 0;
  int num_pm_to_mid = 0;
  int num_pm_to_end = 0;
  bool has_mid = false;
};

class FileCollectionResource {
 public:
  virtual ~FileCollectionResource() = default;

  virtual int FilenameToId(const std::string& name) const = 0;
  virtual std::string Filename(int id) const = 0;
  virtual int NumFiles() const = 0;
  virtual int SampleRate() const = 0;
  virtual bool ReadSamples(int id, int64_t first, int64_t count,
                           std::vector<int16_t>* out) const = 0;
  virtual bool ReadPitchmarks(int id, int64_t first, int64_t count, int32_t* out) const = 0;
  virtual bool ReadVoicedUnvoicedLabels(int id, int64_t first, int64_t count,
                                        uint8_t* out) const = 0;
  // Fills the unit's first sample, pitchmark positions and span from its location, and sizes its
  // samples; false when a pitchmark cannot be read.
  virtual bool ReadUnitAudioParam(const UnitLocation& location, UnitAudio* unit) const = 0;
  virtual std::unique_ptr<Waveform> GetWave(int id) const = 0;
  virtual std::unique_ptr<Track> GetPitchmarkTrack(int id) const = 0;
  virtual int32_t ReadPitchmark(int id, int64_t k) const = 0;
  virtual uint32_t Checksum() const { return 0; }
};

// Reads the recordings of a composite audio file, which it does not own. Without a composite it has
// no files, a rate of 22050 Hz, and every read fails.
class CompositeFileCollectionResource : public FileCollectionResource {
 public:
  explicit CompositeFileCollectionResource(const CompositeAudio* composite)
      : composite_(composite) {}

  int FilenameToId(const std::string& name) const override;
  std::string Filename(int id) const override;
  int NumFiles() const override;
  int SampleRate() const override;
  bool ReadSamples(int id, int64_t first, int64_t count, std::vector<int16_t>* out) const override;
  bool ReadPitchmarks(int id, int64_t first, int64_t count, int32_t* out) const override;
  bool ReadVoicedUnvoicedLabels(int id, int64_t first, int64_t count, uint8_t* out) const override;
  bool ReadUnitAudioParam(const UnitLocation& location, UnitAudio* unit) const override;
  std::unique_ptr<Waveform> GetWave(int id) const override;
  std::unique_ptr<Track> GetPitchmarkTrack(int id) const override;
  int32_t ReadPitchmark(int id, int64_t k) const override;
  uint32_t Checksum() const override;

 private:
  const CompositeAudio* composite_;
};

class AudioCollection {
 public:
  explicit AudioCollection(std::unique_ptr<FileCollectionResource> resource)
      : resource_(std::move(resource)) {}
  virtual ~AudioCollection() = default;

  // A collection over the composite, which stays with its creator.
  static std::unique_ptr<AudioCollection> OverComposite(const CompositeAudio* composite);

  const FileCollectionResource& resource() const { return *resource_; }

  // The unit's location from its spec features: "filename_id", "start_pm", "num_pm_to_end" and,
  // when present, "num_pm_to_mid". False when one is missing or out of range.
  static bool LocationOf(const UnitAudio& unit, UnitLocation* location);

  // Reads the unit's positions only.
  bool ReadUnitAudioParam(UnitAudio* unit) const;
  // Reads the unit's positions, samples with the extensions asked for, pitchmarks and voicing.
  bool ReadSamplesAndPitchmarks(UnitAudio* unit) const;
  bool ReadSamplesAndPitchmarks(const UnitLocation& location, UnitAudio* unit) const;

  // Reads the unit's samples from its first sample on, with as many samples on either side as its
  // extensions ask for. When those cannot be had it reads the unit alone and empties them.
  bool ReadSamples(int id, UnitAudio* unit) const;

 private:
  std::unique_ptr<FileCollectionResource> resource_;
};

}  // namespace speech::fenra
