#include "vocalis/fst/io/flat_array.h"

#include "base/logging.h"
#include "vocalis/fst/io/binary_io.h"

namespace nlp_fst {

std::unique_ptr<MappedFile> ReadRegion(std::istream& stream, const FstReadOptions& options,
                                       const FstHeader& header, uint64_t size,
                                       std::string_view reader,
                                       const MappedFile::Inspector& inspect, size_t record_size) {
  if ((header.flags & FstHeader::kIsAligned) && !AlignInput(stream)) {
    LOG(ERROR) << reader << ": Alignment failed: " << options.source;
    return nullptr;
  }
  auto region = MappedFile::Map(stream, options.mode == FstReadOptions::MAP, options.source, size,
                                inspect, record_size);
  if (region && stream) return region;
  LOG(ERROR) << reader << ": Read failed: " << options.source;
  return nullptr;
}

}  // namespace nlp_fst
