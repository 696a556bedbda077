// The header that opens every transducer file, and the options of reading and writing.
//
// A file is the header, the symbol tables that its flags announce, and the body of its type.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace nlp_fst {

class SymbolTable;

inline constexpr int32_t kFstMagicNumber = 0x7EB2FDD6;

struct FstHeader {
  enum Flags : int32_t {
    kHasInputSymbols = 1,
    kHasOutputSymbols = 2,
    kIsAligned = 4,  // Each array of the body starts at a multiple of kArchAlignment.
  };

  // Logs and returns false on failure. With `rewind` the stream is put back where it was, unless
  // it ended inside the header.
  bool Read(std::istream& stream, const std::string& source, bool rewind = false);
  // Always true: failures show in the state of the stream, which the writer of the body checks
  // once it has flushed. `source` names the stream for callers that log.
  bool Write(std::ostream& stream, const std::string& source) const;

  // Whether the counts fit 32 bits and the start is one of the states, or absent.
  bool HasValidCounts() const;

  std::string fsttype;
  std::string arctype;
  int32_t version = 0;
  int32_t flags = 0;
  uint64_t properties = 0;
  int64_t start = -1;
  int64_t numstates = 0;  // -1: the writer did not count them.
  int64_t numarcs = 0;
};

struct FstReadOptions {
  enum FileReadMode { READ = 0, MAP = 1 };

  // The mode comes from the setting fst_read_mode.
  explicit FstReadOptions(std::string source = "<unspecified>", const FstHeader* header = nullptr,
                          const SymbolTable* isymbols = nullptr,
                          const SymbolTable* osymbols = nullptr);

  // "read" or "map"; anything else is logged and means READ.
  static FileReadMode ReadMode(const std::string& text);

  // The options for a transducer that lies, with its own header, inside the one being read.
  FstReadOptions ForEmbeddedFst() const;

  std::string source;           // The name in messages, and the file that MAP maps.
  const FstHeader* header;      // If given, the stream already stands after the header.
  const SymbolTable* isymbols;  // If given, replaces the file's table.
  const SymbolTable* osymbols;
  FileReadMode mode;
  bool read_isymbols = true;  // If false, the file's table is skipped.
  bool read_osymbols = true;
  int nesting_depth = 0;  // How many transducers enclose this one.
};

struct FstWriteOptions {
  // `align` comes from the setting fst_align.
  explicit FstWriteOptions(std::string source = "<unspecified>");

  std::string source;  // The name in messages.
  bool write_header = true;
  bool write_isymbols = true;
  bool write_osymbols = true;
  bool align;
  bool stream_write = false;  // The stream cannot seek back to the header.
};

// The types made of flat arrays tell by their version whether they are aligned.
inline constexpr int32_t kAlignedFileVersion = 1;
inline constexpr int32_t kUnalignedFileVersion = 2;

inline int32_t FlatFileVersion(const FstWriteOptions& options) {
  return options.align ? kAlignedFileVersion : kUnalignedFileVersion;
}

// Writes `header` with the flags that the options and tables imply, then the tables; each only if
// the options ask for it.
void WriteFstHeader(std::ostream& stream, const FstWriteOptions& options, FstHeader header,
                    const SymbolTable* isymbols, const SymbolTable* osymbols);

// Overwrites what WriteFstHeader wrote at `header_offset` and returns to the end of the stream.
bool UpdateFstHeader(std::ostream& stream, const FstWriteOptions& options, const FstHeader& header,
                     const SymbolTable* isymbols, const SymbolTable* osymbols,
                     int64_t header_offset);

// Runs `write` on the named file, or on the standard output if the name is empty.
bool WriteFstFile(const std::string& filename,
                  const std::function<bool(std::ostream&, const FstWriteOptions&)>& write);

}  // namespace nlp_fst
