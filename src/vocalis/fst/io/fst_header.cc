#include "vocalis/fst/io/fst_header.h"

#include <fstream>
#include <iostream>
#include <limits>
#include <utility>

#include "vocalis/fst/io/binary_io.h"
#include "vocalis/fst/settings.h"
#include "vocalis/fst/symbol_table.h"

namespace nlp_fst {

bool FstHeader::Read(std::istream& stream, const std::string& source, bool rewind) {
  const std::streampos begin = rewind ? stream.tellg() : std::streampos();
  int32_t magic = 0;
  ReadValue(stream, &magic);
  if (magic != kFstMagicNumber) {
    LOG(ERROR) << "FstHeader::Read: Bad FST header: " << source;
    if (rewind) {
      stream.clear();
      stream.seekg(begin);
    }
    return false;
  }
  const auto read_all = [&](auto*... fields) { return (ReadValue(stream, fields) && ...); };
  if (!read_all(&fsttype, &arctype, &version, &flags, &properties, &start, &numstates, &numarcs)) {
    LOG(ERROR) << "FstHeader::Read: Read failed: " << source;
    return false;
  }
  if (rewind) stream.seekg(begin);
  return true;
}

bool FstHeader::Write(std::ostream& stream, const std::string& /*source*/) const {
  WriteValue(stream, kFstMagicNumber);
  WriteString(stream, fsttype);
  WriteString(stream, arctype);
  const auto write_all = [&](auto... fields) { (WriteValue(stream, fields), ...); };
  write_all(version, flags, properties, start, numstates, numarcs);
  return true;
}

bool FstHeader::HasValidCounts() const {
  return numstates >= 0 && numstates < std::numeric_limits<int32_t>::max() && numarcs >= 0 &&
         numarcs <= std::numeric_limits<uint32_t>::max() && start >= -1 && start < numstates;
}

FstReadOptions::FstReadOptions(std::string source, const FstHeader* header,
                               const SymbolTable* isymbols, const SymbolTable* osymbols)
    : source(std::move(source)),
      header(header),
      isymbols(isymbols),
      osymbols(osymbols),
      mode(ReadMode(Settings().fst_read_mode)) {}

FstReadOptions::FileReadMode FstReadOptions::ReadMode(const std::string& text) {
  if (text == "map") return MAP;
  if (text != "read") LOG(ERROR) << "Unknown file read mode " << text;
  return READ;
}

FstReadOptions FstReadOptions::ForEmbeddedFst() const {
  FstReadOptions embedded = *this;
  embedded.header = nullptr;
  ++embedded.nesting_depth;
  return embedded;
}

FstWriteOptions::FstWriteOptions(std::string source)
    : source(std::move(source)), align(Settings().fst_align) {}

void WriteFstHeader(std::ostream& stream, const FstWriteOptions& options, FstHeader header,
                    const SymbolTable* isymbols, const SymbolTable* osymbols) {
  if (!options.write_isymbols) isymbols = nullptr;
  if (!options.write_osymbols) osymbols = nullptr;
  if (options.write_header) {
    header.flags = 0;
    if (isymbols) header.flags |= FstHeader::kHasInputSymbols;
    if (osymbols) header.flags |= FstHeader::kHasOutputSymbols;
    if (options.align) header.flags |= FstHeader::kIsAligned;
    header.Write(stream, options.source);
  }
  if (isymbols) isymbols->Write(stream);
  if (osymbols) osymbols->Write(stream);
}

// The offset is kept in 64 bits: cut to 32, a header past 2 GiB into the stream would be written
// over the middle of some other data.
bool UpdateFstHeader(std::ostream& stream, const FstWriteOptions& options, const FstHeader& header,
                     const SymbolTable* isymbols, const SymbolTable* osymbols,
                     int64_t header_offset) {
  if (stream.seekp(header_offset)) WriteFstHeader(stream, options, header, isymbols, osymbols);
  if (stream && stream.seekp(0, std::ios::end)) return true;
  LOG(ERROR) << "Fst::UpdateFstHeader: Write failed: " << options.source;
  return false;
}

bool WriteFstFile(const std::string& filename,
                  const std::function<bool(std::ostream&, const FstWriteOptions&)>& write) {
  if (filename.empty()) return write(std::cout, FstWriteOptions("standard output"));
  std::ofstream file(filename, std::ios::binary);
  if (!file) {
    LOG(ERROR) << "Fst::Write: Can't open file: " << filename;
    return false;
  }
  if (write(file, FstWriteOptions(filename))) return true;
  LOG(ERROR) << "Fst::Write failed: " << filename;
  return false;
}

}  // namespace nlp_fst
