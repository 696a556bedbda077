#include "vocalis/fst/fst_impl.h"

namespace nlp_fst {
namespace {

// Reads one symbol table if the file has it, and settles on the table to use. A table that the file
// has but that does not read fails the whole read: the stream then stands somewhere inside the
// table, and the body read from there would be the table's bytes taken for states and arcs.
bool ReadSymbols(std::istream& stream, const std::string& source, bool in_file, bool keep,
                 const SymbolTable* replacement, std::unique_ptr<SymbolTable>* table) {
  *table = in_file ? SymbolTable::Read(stream, source) : nullptr;
  if (in_file && *table == nullptr) return false;
  if (!keep) table->reset();
  if (replacement) *table = replacement->Copy();
  return true;
}

}  // namespace

FstImpl::FstImpl(const FstImpl& other) : FstImpl(other.type_, other.StoredProperties()) {
  CopySymbolsFrom(other);
}

void FstImpl::SetProperties(uint64_t props, uint64_t mask) const {
  uint64_t current = StoredProperties();
  uint64_t wanted;
  do {
    wanted = (current & (~mask | kError)) | (props & mask);
  } while (wanted != current &&
           !properties_.compare_exchange_weak(current, wanted, std::memory_order_relaxed));
}

std::optional<FstHeader> FstImpl::ReadHeader(std::istream& stream, const FstReadOptions& options,
                                             const std::string& arc_type, int32_t min_version) {
  FstHeader header;
  if (options.header) {
    header = *options.header;
  } else if (!header.Read(stream, options.source)) {
    return std::nullopt;
  }
  if (header.fsttype != type_) {
    LOG(ERROR) << "FstImpl::ReadHeader: Fst not of type " << type_ << ": " << options.source;
    return std::nullopt;
  }
  if (header.arctype != arc_type) {
    LOG(ERROR) << "FstImpl::ReadHeader: Arc not of type " << arc_type << ": " << options.source;
    return std::nullopt;
  }
  if (header.version < min_version) {
    LOG(ERROR) << "FstImpl::ReadHeader: Obsolete " << type_ << " Fst version: " << options.source;
    return std::nullopt;
  }
  SetProperties(header.properties);
  if (!ReadSymbols(stream, options.source, header.flags & FstHeader::kHasInputSymbols,
                   options.read_isymbols, options.isymbols, &isymbols_) ||
      !ReadSymbols(stream, options.source, header.flags & FstHeader::kHasOutputSymbols,
                   options.read_osymbols, options.osymbols, &osymbols_)) {
    return std::nullopt;
  }
  return header;
}

std::optional<FstHeader> FstImpl::ReadFlatHeader(std::istream& stream,
                                                 const FstReadOptions& options,
                                                 const std::string& arc_type) {
  std::optional<FstHeader> header = ReadHeader(stream, options, arc_type, kAlignedFileVersion);
  if (header && header->version == kAlignedFileVersion) header->flags |= FstHeader::kIsAligned;
  return header;
}

FstHeader FstImpl::MakeHeader(const std::string& arc_type, int32_t version) const {
  FstHeader header;
  header.fsttype = type_;
  header.arctype = arc_type;
  header.version = version;
  header.properties = StoredProperties();
  return header;
}

}  // namespace nlp_fst
