#include "vocalis/synthesis/unit_selection/audio/composite_audio.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/logging.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/wave_io.h"

namespace speech::fenra {
namespace {

constexpr int kSampleRates[] = {16000, 8000, 48000, 44100, 22050, 24000};  // By rate code.

// The stored index record of each version: the name field and the width of the three offsets.
struct RecordLayout {
  int name_bytes;
  int offset_bytes;
  int size() const { return name_bytes + 3 * offset_bytes; }
};

RecordLayout LayoutOf(int version) {
  switch (version) {
    case 1:
      return {32, 4};
    case 2:
      return {32, 8};
    default:
      return {CompositeAudio::kNameBytes, 8};
  }
}

uint64_t LoadOffset(const char* bytes, int width) {
  return width == 4 ? base::LoadLittleEndian<uint32_t>(bytes)
                    : base::LoadLittleEndian<uint64_t>(bytes);
}

int BytesPerSample(int coding) { return coding == kCodingPcm16 ? 2 : 1; }

// How many of `count` values from the k-th on lie inside a block of `size` values.
int64_t ValuesInside(int64_t size, int64_t k, int64_t count) {
  if (k < 0 || count <= 0 || k >= size) return 0;
  return std::min(count, size - k);
}

}  // namespace

bool CompositeAudio::Load(std::unique_ptr<tts::FileResource> file) {
  tts::FileResource* raw = file.get();
  own_file_ = std::move(file);
  return Load(raw);
}

bool CompositeAudio::Load(tts::FileResource* file) {
  if (file == nullptr) {
    FENRA_LOG_ERROR("Invalid file resource");
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  file_ = file;
  if (own_file_ && own_file_.get() != file) own_file_.reset();
  return LoadIndex(file);
}

bool CompositeAudio::LoadIndex(tts::FileResource* file) {
  char header[8];
  if (file->read(header, sizeof header, 1) != 1) {
    FENRA_LOG_ERROR("Composite audio: Failed to read wave header");
    return false;
  }
  coding_ = static_cast<uint8_t>(header[1]);
  sample_rate_code_ = static_cast<uint8_t>(header[2]);
  version_ = static_cast<uint8_t>(header[3]);
  const uint32_t magic = base::LoadLittleEndian<uint32_t>(header + 4);
  if (magic != kMagic) {
    FENRA_LOG_ERROR("Invalid composite audio file. Found magic number %d, but expected %d",
                    static_cast<int>(magic), static_cast<int>(kMagic));
    return false;
  }
  if (version_ < 1 || version_ > 4) {
    FENRA_LOG_ERROR(
        "Invalid composite audio file: expected VERSION_1, VERSION_2, VERSION_3 or VERSION_4 index "
        "data");
    return false;
  }
  if (version_ == 4 && file->SafeRead(&checksum_, 1) != 1) {
    FENRA_LOG_ERROR("Composite audio: Failed to read CRC checksum");
    return false;
  }
  uint32_t count = 0;
  if (file->SafeRead(&count, 1) != 1) {
    FENRA_LOG_ERROR("Composite audio: Failed to read waveform count");
    return false;
  }
  const RecordLayout layout = LayoutOf(version_);
  // A count that the file cannot hold sizes nothing.
  if (count > file->remaining() / layout.size()) {
    FENRA_LOG_ERROR("Composite audio: %u waveforms do not fit in the file", count);
    return false;
  }
  index_.assign(count, Record());
  std::vector<char> bytes(layout.size());
  for (Record& record : index_) {
    if (file->read(bytes.data(), layout.size(), 1) != 1) return false;
    const char* name = bytes.data();
    record.name.assign(name, strnlen(name, layout.name_bytes));
    const char* offsets = name + layout.name_bytes;
    record.wave_offset = LoadOffset(offsets, layout.offset_bytes);
    record.pitchmark_offset = LoadOffset(offsets + layout.offset_bytes, layout.offset_bytes);
    record.voicing_offset = LoadOffset(offsets + 2 * layout.offset_bytes, layout.offset_bytes);
  }
  return ValidIndex(file->size());
}

// Each recording's samples, pitchmarks and voicing flags must follow each other inside the file:
// offsets out of order would give a negative block size, and a block past the end of the file
// would only fail once a unit is read from it, cutting that utterance short.
bool CompositeAudio::ValidIndex(int64_t file_size) const {
  const auto size = static_cast<uint64_t>(file_size);
  for (size_t id = 0; id < index_.size(); ++id) {
    const Record& r = index_[id];
    const bool ordered = r.wave_offset <= r.pitchmark_offset &&
                         r.pitchmark_offset <= r.voicing_offset && r.voicing_offset <= size;
    if (!ordered || static_cast<uint64_t>(r.num_pitchmarks()) > size - r.voicing_offset) {
      FENRA_LOG_ERROR("Composite audio: the blocks of waveform %d lie outside the file",
                      static_cast<int>(id));
      return false;
    }
  }
  return true;
}

int CompositeAudio::SampleRate() const {
  if (sample_rate_code_ < 0 || sample_rate_code_ >= static_cast<int>(std::size(kSampleRates))) {
    FENRA_LOG_ERROR("Reading sample_rate from uninitialized CAF!");
    return kSampleRates[0];
  }
  return kSampleRates[sample_rate_code_];
}

bool CompositeAudio::Lookup(const std::string& name, int* id) const {
  for (size_t i = 0; i < index_.size(); ++i) {
    if (index_[i].name == name) {
      *id = static_cast<int>(i);
      return true;
    }
  }
  *id = -1;
  LOG(ERROR) << "No audio found for " << name;
  return false;
}

int CompositeAudio::FilenameToId(const std::string& name) const {
  int id = -1;
  Lookup(name, &id);
  return id;
}

const CompositeAudio::Record* CompositeAudio::record(int id) const {
  if (id < 0 || id >= NumWaveforms()) {
    FENRA_LOG_ERROR("Invalid filename id: %d", id);
    return nullptr;
  }
  return &index_[id];
}

std::string CompositeAudio::Filename(int id) const {
  const Record* r = record(id);
  return r == nullptr ? std::string() : r->name;
}

int64_t CompositeAudio::NumSamples(int id) const {
  const Record* r = record(id);
  if (r == nullptr) return 0;
  return static_cast<int64_t>(r->pitchmark_offset - r->wave_offset) / BytesPerSample(coding_);
}

std::unique_ptr<tts::FileResource> CompositeAudio::OpenAt(uint64_t offset) const {
  if (file_ == nullptr) return nullptr;
  std::unique_ptr<tts::FileResource> handle = file_->clone();
  if (handle == nullptr || !handle->seek(SEEK_SET, static_cast<int64_t>(offset))) return nullptr;
  return handle;
}

std::unique_ptr<Waveform> CompositeAudio::GetWave(int id) const {
  const Record* r = record(id);
  if (r == nullptr) return nullptr;
  auto wave = std::make_unique<Waveform>();
  wave->sample_rate = SampleRate();
  std::unique_ptr<tts::FileResource> handle = OpenAt(r->wave_offset);
  const WaveIO reader(coding_);
  const auto num_bytes = static_cast<int>(r->pitchmark_offset - r->wave_offset);
  if (handle == nullptr || !reader.ReadAudio(num_bytes, &wave->samples, *handle)) {
    FENRA_LOG_ERROR("CompositeAudio::GetWave: File seek error at position %d",
                    static_cast<int>(r->wave_offset));
    return nullptr;
  }
  return wave;
}

int64_t CompositeAudio::ReadPitchmarks(int id, int64_t k, int64_t count, int32_t* out) const {
  const Record* r = record(id);
  if (r == nullptr) return 0;
  const int64_t wanted = ValuesInside(r->num_pitchmarks(), k, count);
  if (wanted == 0) return 0;
  std::unique_ptr<tts::FileResource> handle = OpenAt(r->pitchmark_offset + 4 * k);
  if (handle == nullptr) return 0;
  for (int64_t i = 0; i < wanted; ++i) {
    char bytes[4];
    if (handle->read(bytes, 4, 1) != 1) return i;
    out[i] = base::LoadLittleEndian<int32_t>(bytes);
  }
  return wanted;
}

int64_t CompositeAudio::ReadVoicing(int id, int64_t k, int64_t count, uint8_t* out) const {
  const Record* r = record(id);
  if (r == nullptr) return 0;
  const int64_t wanted = ValuesInside(r->num_pitchmarks(), k, count);
  if (wanted == 0) return 0;
  std::unique_ptr<tts::FileResource> handle = OpenAt(r->voicing_offset + k);
  if (handle == nullptr) return 0;
  const int64_t read = handle->read(out, 1, wanted);
  return read < 0 ? 0 : read;
}

bool CompositeAudio::ReadSamples(int id, int64_t first, int64_t count,
                                 std::vector<int16_t>* out) const {
  const Record* r = record(id);
  // Samples asked for beyond the recording would be read from its pitchmarks or the next
  // recording, so such a read fails.
  if (r == nullptr || first < 0 || count < 0 || first > NumSamples(id) - count) return false;
  std::unique_ptr<tts::FileResource> handle = OpenAt(r->wave_offset);
  if (handle == nullptr) return false;
  out->resize(count);
  return WaveIO(coding_).ReadAudioData(static_cast<int>(first), static_cast<int>(count), out,
                                       *handle);
}

int32_t CompositeAudio::ReadPitchmark(int id, int64_t k) const {
  int32_t pitchmark = 0;
  return ReadPitchmarks(id, k, 1, &pitchmark) == 1 ? pitchmark : 0;
}

std::unique_ptr<Track> CompositeAudio::GetPitchmarkTrack(int id) const {
  const Record* r = record(id);
  if (r == nullptr) return nullptr;
  const int64_t n = r->num_pitchmarks();
  std::vector<int32_t> pitchmarks(n);
  std::vector<uint8_t> voicing(n);
  if (ReadPitchmarks(id, 0, n, pitchmarks.data()) != n ||
      ReadVoicing(id, 0, n, voicing.data()) != n) {
    FENRA_LOG_ERROR("CompositeAudio::GetPitchmarkTrack: cannot read the pitchmarks of %d", id);
    return nullptr;
  }
  const auto fsample_rate = static_cast<float>(SampleRate());
  CHECK(fsample_rate > 0);
  auto track = std::make_unique<Track>();
  track->Resize(static_cast<int>(n), 1);
  std::vector<bool> voiced(n);
  for (int64_t i = 0; i < n; ++i) {
    track->Time(static_cast<int>(i)) = static_cast<float>(pitchmarks[i]) / fsample_rate;
    voiced[i] = voicing[i] == 1;
  }
  track->SetVoicing(voiced);
  track->set_voicing_enabled(true);
  return track;
}

}  // namespace speech::fenra
