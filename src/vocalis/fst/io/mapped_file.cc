#include "vocalis/fst/io/mapped_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <new>

#include "base/file_bytes.h"
#include "base/logging.h"
#include "vocalis/fst/io/binary_io.h"

#undef LOG_SOURCE
#define LOG_SOURCE "mapped-file"

namespace nlp_fst {
namespace {

constexpr uint64_t kMaxReadChunk = 256 << 20;
// Small enough that an inspector finds the piece still in the cache.
constexpr uint64_t kInspectedChunk = 256 << 10;
constexpr uint64_t kMaxBlockSize = std::numeric_limits<ptrdiff_t>::max();

struct Inspection {
  bool Accepts(const void* bytes, size_t size) const { return !inspect || inspect(bytes, size); }

  // The bytes to read at once: whole records if there is an inspector.
  uint64_t ChunkSize() const {
    if (!inspect) return kMaxReadChunk;
    return std::max<uint64_t>(kInspectedChunk / record_size, 1) * record_size;
  }

  const MappedFile::Inspector& inspect;
  size_t record_size;
};

// A read that the stream cannot finish, as the chunk in which it runs out of bytes. The chunk is
// the one of kMaxReadChunk bytes that the log line names, however small the pieces are that an
// inspection reads.
struct ShortRead {
  uint64_t offset = 0;  // from the start of the block
  uint64_t size = 0;
};

// The chunk of a block of `size` bytes, read kMaxReadChunk at a time, that holds the byte at
// `available`, the first that the stream lacks.
ShortRead ChunkRunningOut(uint64_t size, uint64_t available) {
  const uint64_t offset = available / kMaxReadChunk * kMaxReadChunk;
  return {offset, std::min(size - offset, kMaxReadChunk)};
}

// Null if the stream fails, with `short_read` set, or if the inspection refuses the bytes while
// the stream is fine.
std::unique_ptr<MappedFile> ReadInChunks(std::istream& stream, size_t size,
                                         const Inspection& inspection, ShortRead* short_read) {
  auto block = MappedFile::Allocate(size);
  char* const bytes = static_cast<char*>(block->mutable_data());
  for (size_t done = 0; done < size;) {
    const auto chunk = static_cast<size_t>(std::min<uint64_t>(size - done, inspection.ChunkSize()));
    if (!stream.read(bytes + done, chunk)) {
      *short_read = ChunkRunningOut(size, done + stream.gcount());
      return nullptr;
    }
    if (!inspection.Accepts(bytes + done, chunk)) return nullptr;
    done += chunk;
  }
  return block;
}

// Allocates only once the stream is known to hold `size` bytes.
std::unique_ptr<MappedFile> ReadBlock(std::istream& stream, size_t size,
                                      const Inspection& inspection, ShortRead* short_read) {
  if (const std::optional<uint64_t> remaining = RemainingBytes(stream)) {
    if (size <= *remaining) return ReadInChunks(stream, size, inspection, short_read);
    *short_read = ChunkRunningOut(size, *remaining);
    stream.setstate(std::ios::failbit);
    return nullptr;
  }
  std::string bytes;
  if (!ReadBytes(stream, size, &bytes)) {
    *short_read = ChunkRunningOut(size, bytes.size());
    return nullptr;
  }
  auto block = MappedFile::Allocate(size);
  std::copy(bytes.begin(), bytes.end(), static_cast<char*>(block->mutable_data()));
  return inspection.Accepts(block->data(), size) ? std::move(block) : nullptr;
}

}  // namespace

std::unique_ptr<MappedFile> MappedFile::Map(std::istream& stream, bool memorymap,
                                            const std::string& source, uint64_t size,
                                            const Inspector& inspect, size_t record_size) {
  const Inspection inspection{inspect, record_size};
  const std::streamoff position = stream.tellg();
  const bool addressable = size <= kMaxBlockSize;
  if (memorymap) {
    if (addressable && position >= 0 && position % kArchAlignment == 0) {
      auto block = TakeRange(source, position, size);
      if (block && stream.seekg(position + static_cast<std::streamoff>(size))) {
        if (inspection.Accepts(block->data(), size)) return block;
        stream.setstate(std::ios::failbit);
        return nullptr;
      }
    }
    LOG(WARNING) << "File mapping at offset " << position << " of file " << source
                 << " could not be honored, reading instead.";
  }
  if (size == 0) return Allocate(0);
  // A block too large to address fails at its first chunk.
  ShortRead short_read = ChunkRunningOut(size, 0);
  if (!addressable) stream.setstate(std::ios::failbit);
  if (auto block = addressable ? ReadBlock(stream, size, inspection, &short_read) : nullptr) {
    return block;
  }
  if (stream) {
    // The bytes were there, and the inspection refused them.
    stream.setstate(std::ios::failbit);
    return nullptr;
  }
  // This is the reader's established line, byte for byte: it has no blank between the offset
  // and "from", and whatever matches the log expects it so.
  // A stream that cannot tell its position reports -1 for every chunk: no offset is made up.
  const std::streamoff chunk_position =
      position < 0 ? position : position + static_cast<std::streamoff>(short_read.offset);
  LOG(ERROR) << "Failed to read " << short_read.size << " bytes at offset " << chunk_position
             << "from \"" << source << "\".";
  return nullptr;
}

// The bytes are read, not mapped (see base/file_bytes.h), but only where a mapping could be made,
// so that the warning of Map falls where it always has. A range that the file does not hold, or no
// longer holds in full, is no block.
std::unique_ptr<MappedFile> MappedFile::TakeRange(const std::string& path, uint64_t position,
                                                  size_t size) {
  // No bytes could be mapped only off a page boundary, where the mapping holds what comes before.
  if (size == 0 && position % sysconf(_SC_PAGESIZE) == 0) return nullptr;
  const int descriptor = base::OpenForReading(path.c_str());
  if (descriptor < 0) return nullptr;
  std::unique_ptr<MappedFile> block;
  struct stat status;
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
      position + size <= static_cast<uint64_t>(status.st_size)) {
    block = Allocate(size);
    if (base::ReadAt(descriptor, position, block->mutable_data(), size) != size) block.reset();
  }
  if (close(descriptor) != 0) return nullptr;
  return block;
}

std::unique_ptr<MappedFile> MappedFile::Allocate(size_t size) {
  std::unique_ptr<MappedFile> block(new MappedFile);
  if (size > 0) {
    block->data_ = static_cast<char*>(operator new(size, std::align_val_t(kArchAlignment)));
  }
  return block;
}

MappedFile::~MappedFile() { operator delete(data_, std::align_val_t(kArchAlignment)); }

}  // namespace nlp_fst
