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

// Walks the entries in the order of the index. A failure is logged and is final: Error() and Done()
// hold from then on, so a caller must check Error() to tell a complete walk from a broken one.
// The grammar manager is its one user, so it is a concrete class with no abstract archive reader
// above it, and it reads the table itself rather than through an inner table reader: Open returns
// null where that inner reader's error flag would refuse the archive.
class STTableFarStreamReader {
 public:
  // A reader at the first entry, or null if that much cannot be read. `stream` must be able to
  // seek, and must outlive the reader.
  static std::unique_ptr<STTableFarStreamReader> Open(std::istream& stream);

  bool Error() const { return error_; }
  bool Done() const { return error_ || current_ >= offsets_.size(); }
  void Next();
  // Back to the first entry, which is read anew.
  void Reset();

  // Whether the current entry has this key. It does not search.
  bool Find(const std::string& key) const { return !error_ && key == key_; }

  const std::string& GetKey() const { return key_; }
  // Valid until the reader moves. Null after ReleaseFst.
  const nlp_fst::StdFst* GetFst() const { return fst_.get(); }
  std::unique_ptr<nlp_fst::StdFst> ReleaseFst() { return std::move(fst_); }

  // The code of this kind of archive, a table with an index.
  int ArchiveType() const { return 1; }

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
