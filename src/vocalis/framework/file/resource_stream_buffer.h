// Lets code that is written against the standard streams read or write a FileResource.
//
//   ResourceStreamBuffer buffer(file);
//   std::istream stream(&buffer);
#pragma once

#include <streambuf>

#include "vocalis/framework/file/file_resource.h"

namespace speech::tts {

// It reads ahead, so the resource's own position runs in front of the stream's.
class ResourceStreamBuffer : public std::streambuf {
 public:
  // The resource must outlive the buffer.
  explicit ResourceStreamBuffer(FileResource* resource);

  // Flushes a resource that is open for writing.
  ~ResourceStreamBuffer() override;

  ResourceStreamBuffer(const ResourceStreamBuffer&) = delete;
  ResourceStreamBuffer& operator=(const ResourceStreamBuffer&) = delete;

 protected:
  int_type underflow() override;
  int_type overflow(int_type c) override;
  int sync() override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override;

 private:
  static constexpr int kBlockBytes = 512;

  void ResetPutArea();

  FileResource* const resource_;
  char read_buffer_[kBlockBytes];
  char write_buffer_[kBlockBytes];
};

}  // namespace speech::tts
