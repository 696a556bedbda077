#include "vocalis/framework/file/memory_file_resource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/file_bytes.h"
#include "base/logging.h"
#include "vocalis/framework/file/simple_file_resource.h"

namespace speech::tts {
namespace {

// Whether the file was written, cut or replaced in place between two looks at it. A read that
// overlaps such a change may hold bytes of neither version, and zeros where the writer had not yet
// put its bytes: whole by its length, and yet no file that ever was.
bool Changed(const struct stat& before, const struct stat& after) {
  return before.st_size != after.st_size || before.st_mtim.tv_sec != after.st_mtim.tv_sec ||
         before.st_mtim.tv_nsec != after.st_mtim.tv_nsec ||
         before.st_ctim.tv_sec != after.st_ctim.tv_sec ||
         before.st_ctim.tv_nsec != after.st_ctim.tv_nsec;
}

}  // namespace

MemoryFileResourceImpl::MemoryFileResourceImpl(const void* block, int64_t length) {
  const std::shared_ptr<const char> no_owner;
  SetBlock({no_owner, static_cast<const char*>(block)}, length, kBufferPath);
}

void MemoryFileResourceImpl::SetBlock(std::shared_ptr<const char> block, int64_t length,
                                      std::string path) {
  block_ = std::move(block);
  length_ = length;
  position_ = 0;
  path_ = std::move(path);
}

MemoryFileResourceImpl::Wording MemoryFileResourceImpl::wording() const {
  return {"Attempt to seek before buffer start (by ", base::kLogERROR,
          "Attempt to read over buffer boundary, truncating read!"};
}

bool MemoryFileResourceImpl::open(const std::string& path, int mode, int) {
  SimpleFileResource file;
  if (mode != kRead || !file.open(path)) return false;
  // From here on the resource names no file until the new one has been read whole.
  path_.clear();

  // A file that cannot tell its size (a FIFO) is -1 long, and is not allocated for.
  const int64_t length = file.size();
  const std::shared_ptr<char> block(
      length >= 0 ? static_cast<char*>(std::malloc(length != 0 ? length : 1)) : nullptr, std::free);
  if (!block) {
    LOG(ERROR) << "Failed to allocate " << length << " bytes!";
    return false;
  }
  const int64_t bytes_read = file.read(block.get(), 1, length);
  if (bytes_read != length) {
    LOG(ERROR) << "Failed to read entire file (read " << bytes_read << " bytes, wanted " << length
               << " bytes)!";
    return false;
  }
  SetBlock(block, length, path);
  return true;
}

std::unique_ptr<FileResource> MemoryFileResourceImpl::clone() const {
  return CloneAs(std::make_unique<MemoryFileResourceImpl>());
}

std::unique_ptr<FileResource> MemoryFileResourceImpl::CloneAs(
    std::unique_ptr<MemoryFileResourceImpl> copy) const {
  copy->SetBlock(block_, length_, path_);
  return copy;
}

bool MemoryFileResourceImpl::seek(int whence, int64_t offset) {
  // An unknown origin leaves the position where it is and counts as done; the stdio and asset
  // resources refuse it instead.
  if (whence < SEEK_SET || whence > SEEK_END) return true;
  const int64_t origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : length_;

  // The offset may come from a damaged file, so the target is formed only once it is known to fit.
  if (offset > length_ - origin) {
    LOG(ERROR) << "Attempt to seek beyond buffer end (by " << offset - (length_ - origin)
               << " bytes)!";
    return false;
  }
  if (offset < -origin) {
    LOG(ERROR) << wording().before_start << -static_cast<uint64_t>(origin + offset) << " bytes)!";
    return false;
  }
  position_ = origin + offset;
  return true;
}

int64_t MemoryFileResourceImpl::read(void* destination, int64_t size, int64_t count) {
  // A negative size or count reads nothing rather than copying a negative length, and a product
  // that does not fit in 64 bits counts as running past the end rather than wrapping to a small
  // length that would pass the bounds check.
  if (size <= 0 || count <= 0) return 0;
  const int64_t bytes_left = length_ - position_;
  int64_t bytes = 0;
  if (__builtin_mul_overflow(size, count, &bytes) || bytes > bytes_left) {
    LOG_AT(wording().truncation_severity) << wording().truncation;
    if (bytes_left < size) {
      LOG(ERROR) << "Attempt to read beyond buffer, length = " << length_
                 << ", cur_pos_ = " << position_ << ", sizeof_element = " << size
                 << ", count = " << count;
      return 0;
    }
    count = bytes_left / size;
    bytes = count * size;
  }
  std::memcpy(destination, data(), bytes);
  position_ += bytes;
  return count;
}

int MemoryFileResourceImpl::getc() {
  return position_ < length_ ? static_cast<uint8_t>(block_.get()[position_++]) : EOF;
}

int MemoryFileResourceImpl::ungetc(int c) {
  if (position_ > 0) --position_;
  return c;
}

std::unique_ptr<MmapFileResource> MmapFileResource::Open(const std::string& path, int mode) {
  auto file = std::make_unique<MmapFileResource>();
  if (file->open(path, mode)) return file;
  LOG(ERROR) << "Failed to open \"" << path << "\" for reading";
  return nullptr;
}

// The bytes are read, not mapped, so that a file that another program cuts cannot end the process
// (see base/file_bytes.h, which also says what this costs). The texts and results are those of a
// mapping: what cannot be mapped (an empty file, a folder, a FIFO, more than the address space)
// fails as "Can't mmap file".
bool MmapFileResource::open(const std::string& path, int mode, int) {
  if (mode != kRead) return false;
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    LOG(ERROR) << "Can't find file \"" << path << "\"";
    return false;
  }
  const int descriptor = base::OpenForReading(path.c_str());
  if (descriptor < 0) {
    LOG(ERROR) << "Can't open file \"" << path << "\"";
    return false;
  }
  // The size and kind of the file that was opened, which another program may have put in the place
  // of the one found.
  std::shared_ptr<char> block;
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
      static_cast<uint64_t>(status.st_size) <= SIZE_MAX) {
    block.reset(static_cast<char*>(std::malloc(status.st_size)), std::free);
  }
  const int64_t length = block ? status.st_size : 0;
  const size_t bytes_read = block ? base::ReadAt(descriptor, 0, block.get(), length) : 0;
  struct stat after;
  const bool changed = block && (fstat(descriptor, &after) != 0 || Changed(status, after));
  if (close(descriptor) != 0 || !block) {
    LOG(ERROR) << "Can't mmap file \"" << path << "\"";
    return false;
  }
  if (bytes_read != static_cast<uint64_t>(length)) {
    // The file was cut after its size was taken.
    LOG(ERROR) << "Failed to read entire file (read " << bytes_read << " bytes, wanted " << length
               << " bytes)!";
    return false;
  }
  if (changed) {
    LOG(ERROR) << "File \"" << path << "\" changed while it was read";
    return false;
  }
  SetBlock(block, length, path);
  return true;
}

std::unique_ptr<FileResource> MmapFileResource::clone() const {
  return CloneAs(std::make_unique<MmapFileResource>());
}

MmapFileResource::Wording MmapFileResource::wording() const {
  return {"Attempt to seek before buffer start (by", base::kLogWARNING,
          "Attempt to read over buffer boundary, truncating read"};
}

}  // namespace speech::tts
