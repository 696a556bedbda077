#include "vocalis/framework/file/resource_stream_buffer.h"

#include <algorithm>

namespace speech::tts {
namespace {

const std::streampos kSeekFailed(-1);

}  // namespace

ResourceStreamBuffer::ResourceStreamBuffer(FileResource* resource) : resource_(resource) {
  ResetPutArea();
}

ResourceStreamBuffer::~ResourceStreamBuffer() {
  if (resource_->mode() != FileResource::kWrite) return;
  ResourceStreamBuffer::sync();
  resource_->flush();
}

// The last byte is kept for the character that overflow() is given.
void ResourceStreamBuffer::ResetPutArea() { setp(write_buffer_, write_buffer_ + kBlockBytes - 1); }

ResourceStreamBuffer::int_type ResourceStreamBuffer::underflow() {
  // A memory-backed resource logs any read past its end, and reaching the end is no error here.
  const int64_t wanted =
      resource_->is_memory() ? std::min<int64_t>(kBlockBytes, resource_->remaining()) : kBlockBytes;
  const int64_t length = std::max<int64_t>(resource_->read(read_buffer_, 1, wanted), 0);
  setg(read_buffer_, read_buffer_, read_buffer_ + length);
  return length > 0 ? traits_type::to_int_type(read_buffer_[0]) : traits_type::eof();
}

ResourceStreamBuffer::int_type ResourceStreamBuffer::overflow(int_type c) {
  int64_t length = pptr() - pbase();
  if (c != traits_type::eof()) write_buffer_[length++] = traits_type::to_char_type(c);
  if (length > 0 && resource_->write(write_buffer_, 1, length) < length) return traits_type::eof();
  ResetPutArea();
  return traits_type::not_eof(c);
}

int ResourceStreamBuffer::sync() {
  return ResourceStreamBuffer::overflow(traits_type::eof()) == traits_type::eof() ? -1 : 0;
}

ResourceStreamBuffer::pos_type ResourceStreamBuffer::seekpos(pos_type position,
                                                             std::ios_base::openmode) {
  // Bytes still in the write buffer belong before the move: written after it, they would land at
  // the new position and overwrite what is there.
  if (sync() != 0 || !resource_->seek(SEEK_SET, position)) return kSeekFailed;
  // A file open for writing has nothing to read ahead; a read from it would only fail, and mark the
  // file as in error.
  if (resource_->mode() == FileResource::kRead) underflow();
  return position;
}

ResourceStreamBuffer::pos_type ResourceStreamBuffer::seekoff(off_type offset,
                                                             std::ios_base::seekdir direction,
                                                             std::ios_base::openmode which) {
  if (sync() != 0) return kSeekFailed;  // As in seekpos(), and before the position is read.
  int64_t origin = 0;
  if (direction == std::ios_base::end) {
    origin = resource_->size();
  } else if (direction == std::ios_base::cur) {
    origin = resource_->tell() - (egptr() - gptr());
    if (offset == 0) return origin;
  }
  // An offset so large that the target cannot be formed fails like a seek beyond the data.
  int64_t target = 0;
  return __builtin_add_overflow(origin, offset, &target) ? kSeekFailed : seekpos(target, which);
}

}  // namespace speech::tts
