// One packed array of a compact transducer, built in memory or taken from a transducer file.
#pragma once

#include <cstdint>
#include <memory>

#include "vocalis/fst/io/mapped_file.h"
#include "vocalis/storage/packed/shrunk_array.h"

namespace speech {

// The words stay where they are when a region is moved.
class ShrunkArrayRegion {
 public:
  ShrunkArrayRegion() = default;
  explicit ShrunkArrayRegion(ShrunkArray built)
      : array_(std::move(built)), num_words_(array_.words.size()) {}

  // `mapped` holds `num_words` words.
  ShrunkArrayRegion(const ShrunkArray::Header& header, std::unique_ptr<nlp_fst::MappedFile> mapped,
                    uint64_t num_words)
      : array_{header, {}}, mapped_(std::move(mapped)), num_words_(num_words) {}

  const ShrunkArray::Header& header() const { return array_.header; }
  const void* words() const { return mapped_ ? mapped_->data() : array_.words.data(); }
  uint64_t num_words() const { return num_words_; }

  // Points `reader` at the region, which must outlive it. False when the header does not suit the
  // words. A region from a file should also pass the reader's Holds before it is used.
  bool InitReader(ShrunkArray::Reader* reader) const {
    return reader->Init(words(), num_words_, header());
  }

 private:
  ShrunkArray array_;
  std::unique_ptr<nlp_fst::MappedFile> mapped_;
  uint64_t num_words_ = 0;
};

// Points the reader in `slot`, made on first use, at the region. A region whose header does not
// suit its words reads as zeros.
inline ShrunkArray::Reader* GetRegionReader(std::unique_ptr<ShrunkArray::Reader>* slot,
                                            const ShrunkArrayRegion& region) {
  if (*slot == nullptr) *slot = ShrunkArray::NewReader();
  region.InitReader(slot->get());
  return slot->get();
}

}  // namespace speech
