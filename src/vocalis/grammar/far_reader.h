// Reads an FST archive: many named transducers in one stream.
//
//   int32 magic, int32 version
//   the entries, each a counted key and a whole transducer file
//   an int64 offset for each entry, counted from the start of the stream
//   the int64 number of entries
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "vocalis/fst/fst.h"

namespace speech::tts {

inline constexpr int32_t kArchiveMagicNumber = 0x7EB2F35C;
inline constexpr int32_t kArchiveVersion = 1;

// A walk over the named transducers of an archive, over arcs of type `Arc`. A failure is final:
// Error() and Done() hold from then on, so a caller must check Error() to tell a complete walk from
// a broken one.
template <class Arc>
class FarReader {
 public:
  virtual ~FarReader() = default;

  // Back to the first entry, which is read anew.
  virtual void Reset() = 0;
  // Whether the current entry has this key. It does not search.
  virtual bool Find(const std::string& key) const = 0;
  virtual bool Done() const = 0;
  virtual void Next() = 0;
  virtual const std::string& GetKey() const = 0;
  // Valid until the reader moves; null if there is none.
  virtual const nlp_fst::Fst<Arc>* GetFst() const = 0;
  // The code of the kind of archive.
  virtual int ArchiveType() const = 0;
  virtual bool Error() const = 0;
};

// Walks the entries in the order of the index. It reads the table itself rather than through an
// inner table reader: Open returns null where that inner reader's error flag would refuse the
// archive.
class STTableFarStreamReader final : public FarReader<nlp_fst::StdArc> {
 public:
  // A reader at the first entry, or null if that much cannot be read. `stream` must be able to
  // seek, and must outlive the reader.
  static std::unique_ptr<STTableFarStreamReader> Open(std::istream& stream);

  void Reset() override;
  bool Find(const std::string& key) const override { return !error_ && key == key_; }
  bool Done() const override { return error_ || current_ >= offsets_.size(); }
  void Next() override;
  const std::string& GetKey() const override { return key_; }
  // Null after ReleaseFst.
  const nlp_fst::StdFst* GetFst() const override { return fst_.get(); }
  // A table with an index.
  int ArchiveType() const override { return 1; }
  bool Error() const override { return error_; }

  // Hands the current transducer to the caller, who then owns it.
  std::unique_ptr<nlp_fst::StdFst> ReleaseFst() { return std::move(fst_); }

 private:
  explicit STTableFarStreamReader(std::istream& stream) : stream_(stream) {}

  bool ReadPreamble();
  bool ReadIndex();
  bool ReadCurrentEntry();

  std::istream& stream_;
  std::vector<int64_t> offsets_;
  size_t current_ = 0;
  std::string key_;
  std::unique_ptr<nlp_fst::StdFst> fst_;
  bool error_ = false;
};

}  // namespace speech::tts
