// Files that are one block of memory, whose tables a loader can use in place through data().
#pragma once

#include <memory>
#include <string>

#include "vocalis/framework/file/file_resource.h"

namespace speech::tts {

// The reader of all memory-backed kinds. Its own open() reads a whole file into memory.
//
// Nothing is written to it: the shared write() refuses every resource that was not opened for
// writing, as no memory kind is, with its read-only line, before the kind's own part of writing
// (do_write, the base's, which writes nothing and returns 0) is reached.
class MemoryFileResourceImpl : public FileResource {
 public:
  // The path of a block that does not come from the file system.
  static constexpr char kBufferPath[] = "buffer";

  MemoryFileResourceImpl() = default;

  // An open resource over the caller's block, which must outlive it and its clones.
  MemoryFileResourceImpl(const void* block, int64_t length);

  bool open(const std::string& path, int mode = kRead, int flags = 0) override;

  // The clone shares the block.
  std::unique_ptr<FileResource> clone() const override;

  int64_t size() const override { return length_; }
  int64_t tell() const override { return position_; }
  bool seek(int whence, int64_t offset) override;
  bool eof() const override { return position_ >= length_; }
  bool is_memory() const override { return true; }
  const char* data() const override { return block_.get() + position_; }

  // A read past the end is logged and cut to the whole elements that remain.
  int64_t read(void* destination, int64_t size, int64_t count) override;
  int getc() override;

  // Returns `c` even at the start, where it does not move.
  int ungetc(int c) override;

 protected:
  // The kinds word two of their log lines differently.
  struct Wording {
    const char* before_start;
    int truncation_severity;
    const char* truncation;
  };
  virtual Wording wording() const;

  // The pointer's deleter releases the block once no clone needs it.
  void SetBlock(std::shared_ptr<const char> block, int64_t length, std::string path);

  // `copy`, given this block, at its start.
  std::unique_ptr<FileResource> CloneAs(std::unique_ptr<MemoryFileResourceImpl> copy) const;

 private:
  std::shared_ptr<const char> block_;
  int64_t length_ = 0;
  int64_t position_ = 0;
};

// A whole file held in memory as it was when opened, to be used in place as a read-only mapping
// is; what happens to the file afterwards does not reach it. An empty file fails, as a mapping
// would, and so does one that is seen to change while it is read.
class MmapFileResource : public MemoryFileResourceImpl {
 public:
  // An open resource, or null.
  static std::unique_ptr<MmapFileResource> Open(const std::string& path, int mode = kRead);

  bool open(const std::string& path, int mode = kRead, int flags = 0) override;

  // The clone shares the bytes.
  std::unique_ptr<FileResource> clone() const override;

 protected:
  Wording wording() const override;
};

}  // namespace speech::tts
