#include "vocalis/synthesis/unit_selection/audio/audio_collection.h"

#include <algorithm>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {
namespace {

constexpr int kNoCompositeSampleRate = 22050;  // Hz.

}  // namespace

int CompositeFileCollectionResource::FilenameToId(const std::string& name) const {
  return composite_ == nullptr ? -1 : composite_->FilenameToId(name);
}

std::string CompositeFileCollectionResource::Filename(int id) const {
  return composite_ == nullptr ? std::string() : composite_->Filename(id);
}

int CompositeFileCollectionResource::NumFiles() const {
  return composite_ == nullptr ? 0 : composite_->NumWaveforms();
}

int CompositeFileCollectionResource::SampleRate() const {
  return composite_ == nullptr ? kNoCompositeSampleRate : composite_->SampleRate();
}

bool CompositeFileCollectionResource::ReadSamples(int id, int64_t first, int64_t count,
                                                  std::vector<int16_t>* out) const {
  return composite_ != nullptr && composite_->ReadSamples(id, first, count, out);
}

bool CompositeFileCollectionResource::ReadPitchmarks(int id, int64_t first, int64_t count,
                                                     int32_t* out) const {
  if (composite_ == nullptr) return false;
  const int64_t read = composite_->ReadPitchmarks(id, first, count, out);
  if (read < count) {
    FENRA_LOG_ERROR(
        "CompositeFileCollectionResource::ReadPitchmarks: only %d out of %d values read",
        static_cast<int>(read), static_cast<int>(count));
    return false;
  }
  return true;
}

bool CompositeFileCollectionResource::ReadVoicedUnvoicedLabels(int id, int64_t first, int64_t count,
                                                               uint8_t* out) const {
  if (composite_ == nullptr) return false;
  const int64_t read = composite_->ReadVoicing(id, first, count, out);
  if (read < count) {
    FENRA_LOG_ERROR(
        "CompositeFileCollectionResource::ReadVoicedUnvoicedLabels: only %d out of %d values read",
        static_cast<int>(read), static_cast<int>(count));
    return false;
  }
  return true;
}

bool CompositeFileCollectionResource::ReadUnitAudioParam(const UnitLocation& location,
                                                         UnitAudio* unit) const {
  if (composite_ == nullptr) return false;
  int start_pm = location.start_pm;
  if (start_pm < 1) {
    FENRA_LOG_WARNING("ReadUnitAudioHeaderInfo: start_pm (%d) should be higher than 0", start_pm);
    start_pm = 1;
  }
  const int id = location.filename_id;
  // The pitchmark before the unit is its first sample, and the one after its last is its end.
  int32_t start[2] = {0, 0};
  int32_t end[2] = {0, 0};
  int32_t mid = 0;
  const int64_t first = start_pm - 1;
  const bool complete =
      composite_->ReadPitchmarks(id, first, 2, start) == 2 &&
      (!location.has_mid ||
       composite_->ReadPitchmarks(id, first + location.num_pm_to_mid, 1, &mid) == 1) &&
      composite_->ReadPitchmarks(id, first + location.num_pm_to_end, 2, end) == 2;
  // A short read or positions outside the recording fail the unit: taken as they are, they would
  // size the unit's samples from values that were never read, or from beyond its recording.
  if (!complete) {
    FENRA_LOG_ERROR("ReadUnitAudioParam: cannot read all the parameters");
    return false;
  }
  const int64_t num_samples = int64_t{end[1]} - start[0] + 1;
  if (start[0] < 0 || num_samples < 1 || start[0] > composite_->NumSamples(id) - num_samples) {
    FENRA_LOG_ERROR("ReadUnitAudioParam: the pitchmarks %d to %d lie outside recording %d",
                    start[0], end[1], id);
    return false;
  }
  unit->first_sample = start[0];
  unit->span = end[1] - start[1];
  unit->samples.resize(num_samples);
  unit->first_pitchmark = start[1] - start[0];
  unit->last_pitchmark = end[0] - start[0];
  unit->last_sample_index = end[1] - start[0];
  unit->join_sample =
      location.has_mid ? mid - start[0] : (unit->first_pitchmark + unit->last_pitchmark) / 2;
  return true;
}

std::unique_ptr<Waveform> CompositeFileCollectionResource::GetWave(int id) const {
  return composite_ == nullptr ? nullptr : composite_->GetWave(id);
}

std::unique_ptr<Track> CompositeFileCollectionResource::GetPitchmarkTrack(int id) const {
  return composite_ == nullptr ? nullptr : composite_->GetPitchmarkTrack(id);
}

int32_t CompositeFileCollectionResource::ReadPitchmark(int id, int64_t k) const {
  return composite_ == nullptr ? 0 : composite_->ReadPitchmark(id, k);
}

uint32_t CompositeFileCollectionResource::Checksum() const {
  return composite_ == nullptr ? 0 : composite_->checksum();
}

std::unique_ptr<AudioCollection> AudioCollection::OverComposite(const CompositeAudio* composite) {
  return std::make_unique<AudioCollection>(
      std::make_unique<CompositeFileCollectionResource>(composite));
}

bool AudioCollection::LocationOf(const UnitAudio& unit, UnitLocation* location) {
  const TreeMap* features = unit.spec_features;
  // A unit whose item holds no map under the unit's key has no location to read.
  if (features == nullptr) return false;
  // Each missing key is named as the map names it, and the unit fails to load, as every read that
  // cannot find its unit's audio does.
  const Val* filename_id = features->Require("filename_id");
  const Val* start_pm = features->Require("start_pm");
  const Val* num_pm_to_end = features->Require("num_pm_to_end");
  const Val* num_pm_to_mid = features->Find("num_pm_to_mid");
  if (filename_id == nullptr || start_pm == nullptr || num_pm_to_end == nullptr) return false;
  location->filename_id = filename_id->AsInt();
  location->start_pm = start_pm->AsInt();
  location->num_pm_to_end = num_pm_to_end->AsInt();
  location->has_mid = num_pm_to_mid != nullptr;
  location->num_pm_to_mid = location->has_mid ? num_pm_to_mid->AsInt() : 0;
  return true;
}

bool AudioCollection::ReadUnitAudioParam(UnitAudio* unit) const {
  UnitLocation location;
  return LocationOf(*unit, &location) && resource_->ReadUnitAudioParam(location, unit);
}

bool AudioCollection::ReadSamplesAndPitchmarks(UnitAudio* unit) const {
  UnitLocation location;
  return LocationOf(*unit, &location) && ReadSamplesAndPitchmarks(location, unit);
}

bool AudioCollection::ReadSamples(int id, UnitAudio* unit) const {
  auto before = static_cast<int64_t>(unit->extension_before.size());
  const auto after = static_cast<int64_t>(unit->extension_after.size());
  if (unit->first_sample < before) {
    unit->extension_before.clear();
    before = 0;
  }
  const auto count = static_cast<int64_t>(unit->samples.size());
  std::vector<int16_t>& samples = unit->samples;
  if (!resource_->ReadSamples(id, unit->first_sample - before, count + before + after, &samples)) {
    samples.clear();
    const bool extended = before > 0 || after > 0;
    if (extended && resource_->ReadSamples(id, unit->first_sample, count, &samples)) {
      unit->extension_before.clear();
      unit->extension_after.clear();
      return true;
    }
    samples.clear();
    if (extended) {
      FENRA_LOG_ERROR(
          "ReadSamples: Unsuccessful attempt was made to read unit audio waveform: filename_id = "
          "%d, %d samples",
          id, static_cast<int>(count));
    } else {
      FENRA_LOG_ERROR(
          "ReadSamples: Unsuccessful attempt was made to read unit audio waveform: filename_id = "
          "%d, %d samples, %d extra samples start, %d extra samples end",
          id, static_cast<int>(count), 0, 0);
    }
    return false;
  }
  std::copy_n(samples.begin(), before, unit->extension_before.begin());
  std::copy_n(samples.begin() + before + count, after, unit->extension_after.begin());
  samples.erase(samples.begin(), samples.begin() + before);
  samples.resize(count);
  return true;
}

bool AudioCollection::ReadSamplesAndPitchmarks(const UnitLocation& location,
                                               UnitAudio* unit) const {
  const int id = location.filename_id;
  const auto describe = [&](const char* what) {
    FENRA_LOG_ERROR(
        "ReadSamplesAndPitchmarks: Unsuccessful attempt was made to read %s: filename_id = %d, "
        "start_pm = %d, num_pm_to_mid = %d, num_pm_to_end = %d",
        what, id, location.start_pm, location.num_pm_to_mid, location.num_pm_to_end);
    return false;
  };
  if (!resource_->ReadUnitAudioParam(location, unit)) return describe("unit audio parameters");
  if (!ReadSamples(id, unit)) {
    FENRA_LOG_ERROR(
        "ReadSamplesAndPitchmarks: Unsuccessful attempt was made to read unit audio waveform: "
        "filename_id = %d, start_pm = %d, num_pm_to_mid = %d, num_pm_to_end = %d, %d samples, %d "
        "extra samples start, %d extra samples end",
        id, location.start_pm, location.num_pm_to_mid, location.num_pm_to_end,
        static_cast<int>(unit->samples.size()), static_cast<int>(unit->extension_before.size()),
        static_cast<int>(unit->extension_after.size()));
    return false;
  }
  // The same first pitchmark that the positions were read from: with a start_pm of 0 taken as is,
  // the marks would begin one pitch period before the unit's first pitchmark.
  const int start_pm = std::max(location.start_pm, 1);
  // A negative count reads no marks; it must not reach the vector as a huge size.
  const int count = std::max(location.num_pm_to_end, 0);
  unit->pitchmarks.resize(count);
  if (!resource_->ReadPitchmarks(id, start_pm, count, unit->pitchmarks.data())) {
    unit->pitchmarks.clear();
    return describe("pitchmarks");
  }
  std::vector<uint8_t> labels(count, 0);
  unit->voicing.assign(count, false);
  if (!resource_->ReadVoicedUnvoicedLabels(id, start_pm, count, labels.data())) {
    return describe("voicing parameters");
  }
  for (int i = 0; i < count; ++i) unit->voicing[i] = labels[i] != 0;
  for (int32_t& pitchmark : unit->pitchmarks) pitchmark -= unit->first_sample;
  return true;
}

}  // namespace speech::fenra
