#include "tests/support/files/test_files.h"

#include <algorithm>
#include <fstream>

#include "base/logging.h"
#include "vocalis/framework/file/memory_file_resource.h"

namespace test_support {
namespace {

using speech::tts::FileResource;
using speech::tts::MemoryFileResourceImpl;

class StringSource : public MemoryFileResourceImpl {
 public:
  StringSource(const std::string& bytes, FileKind kind) : kind_(kind) {
    const std::shared_ptr<char> block(new char[bytes.size()], std::default_delete<char[]>());
    std::copy(bytes.begin(), bytes.end(), block.get());
    SetBlock(block, bytes.size(), kBufferPath);
  }

  bool is_memory() const override { return kind_ == FileKind::kMemory; }

 private:
  const FileKind kind_;
};

class StringSink : public MemoryFileResourceImpl {
 public:
  explicit StringSink(std::string* bytes, size_t limit = std::string::npos)
      : bytes_(bytes), limit_(limit) {
    mode_ = kWrite;
  }

  bool is_memory() const override { return false; }
  int64_t size() const override { return bytes_->size(); }
  int64_t tell() const override { return size(); }

 protected:
  int64_t do_write(const void* source, int64_t size, int64_t count) override {
    if (static_cast<size_t>(size * count) > limit_ - std::min(limit_, bytes_->size())) return 0;
    bytes_->append(static_cast<const char*>(source), size * count);
    return count;
  }

 private:
  std::string* const bytes_;
  const size_t limit_;
};

}  // namespace

std::unique_ptr<FileResource> OpenBytes(const std::string& bytes, FileKind kind) {
  return std::make_unique<StringSource>(bytes, kind);
}

std::string BytesWrittenBy(const std::function<bool(FileResource&)>& write) {
  std::string bytes;
  StringSink sink(&bytes);
  CHECK(write(sink));
  return bytes;
}

bool WritesWithin(size_t limit, const std::function<bool(FileResource&)>& write) {
  std::string bytes;
  StringSink sink(&bytes, limit);
  return write(sink);
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  return static_cast<bool>(file << bytes);
}

}  // namespace test_support
