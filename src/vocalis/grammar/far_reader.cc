#include "vocalis/grammar/far_reader.h"

#include "base/logging.h"
#include "vocalis/fst/io/binary_io.h"

#undef LOG_SOURCE
#define LOG_SOURCE "sttable_stream_reader"

namespace speech::tts {
namespace {

using nlp_fst::ReadValue;

constexpr int64_t kIndexSlotBytes = sizeof(int64_t);

}  // namespace

std::unique_ptr<STTableFarStreamReader> STTableFarStreamReader::Open(std::istream& stream) {
  std::unique_ptr<STTableFarStreamReader> reader(new STTableFarStreamReader(stream));
  if (!reader->ReadPreamble()) return nullptr;
  if (!reader->ReadIndex()) {
    LOG(ERROR) << "Error reading file!";
    return nullptr;
  }
  reader->Reset();
  return reader->Error() ? nullptr : std::move(reader);
}

bool STTableFarStreamReader::ReadPreamble() {
  int32_t magic = 0;
  int32_t version = 0;
  ReadValue(stream_, &magic);
  ReadValue(stream_, &version);
  if (magic != kArchiveMagicNumber) {
    LOG(ERROR) << "Wrong file type! expecting \"" << kArchiveMagicNumber << "\", got \"" << magic
               << "\"!";
    return false;
  }
  LOG_IF(ERROR, version != kArchiveVersion) << "Wrong file version!";
  return version == kArchiveVersion;
}

bool STTableFarStreamReader::ReadIndex() {
  const int64_t count_offset = stream_.seekg(-kIndexSlotBytes, std::ios::end).tellg();
  int64_t count = 0;
  // A count whose index would not fit before it is refused before it sizes the offsets: such an
  // index cannot be read, and the vector would take memory for every slot the count names.
  if (count_offset < 0 || !nlp_fst::ReadCount(stream_, &count) ||
      count > count_offset / kIndexSlotBytes) {
    return false;
  }
  stream_.seekg(count_offset - count * kIndexSlotBytes);
  offsets_.resize(count);
  for (int64_t& offset : offsets_) {
    if (!ReadValue(stream_, &offset)) return false;
  }
  // The entries are found only through their offsets: one the stream cannot seek to fails here.
  return count == 0 || !stream_.seekg(offsets_.front()).fail();
}

void STTableFarStreamReader::Reset() {
  if (error_) return;
  current_ = 0;
  if (!Done()) error_ = !ReadCurrentEntry();
}

void STTableFarStreamReader::Next() {
  if (Done()) return;
  ++current_;
  if (!Done()) error_ = !ReadCurrentEntry();
}

bool STTableFarStreamReader::ReadCurrentEntry() {
  const bool has_key = ReadValue(stream_.seekg(offsets_[current_]), &key_);
  if (!has_key && current_ > 0) {
    LOG(ERROR) << "Error reading file!";
    return false;
  }
  fst_ = nlp_fst::StdFst::Read(stream_);
  // A later entry that does not read has its reader's line alone; the first one also names its
  // key, since nothing of the archive has been read before it.
  const bool named = current_ == 0 || fst_ != nullptr;
  LOG_IF(ERROR, named && stream_.fail()) << "Error reading entry for key \"" << key_ << "\"!";
  return fst_ != nullptr && !stream_.fail();
}

}  // namespace speech::tts
