#include "vocalis/framework/file/simple_file_resource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "base/file_bytes.h"
#include "base/logging.h"

namespace speech::tts {
namespace {

// A stream that reads `path` (see base::OpenForReading: a FIFO does not wait for its writer), or
// null. A folder opens for reading like a file, and would then pass for an empty one.
std::FILE* OpenForReading(const std::string& path) {
  const int descriptor = base::OpenForReading(path.c_str());
  if (descriptor < 0) return nullptr;
  struct stat status;
  std::FILE* file = nullptr;
  if (fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode)) file = fdopen(descriptor, "rb");
  if (file == nullptr) close(descriptor);
  return file;
}

std::FILE* OpenUnlessFolder(const std::string& path, int mode) {
  if (mode == FileResource::kRead) return OpenForReading(path);
  struct stat status;
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return nullptr;
  return std::fopen(path.c_str(), "wb");
}

}  // namespace

std::unique_ptr<SimpleFileResource> SimpleFileResource::Open(const std::string& path, int mode) {
  auto file = std::make_unique<SimpleFileResource>();
  if (file->open(path, mode)) return file;
  LOG(ERROR) << "Failed to open \"" << path << "\" for " << (mode == kRead ? "reading" : "writing");
  return nullptr;
}

bool SimpleFileResource::open(const std::string& path, int mode, int) {
  file_.reset(OpenUnlessFolder(path, mode));
  if (!file_) {
    LOG(ERROR) << "Failed to fopen path \"" << path << "\"!";
    return false;
  }
  path_ = path;
  mode_ = mode;
  return true;
}

std::unique_ptr<FileResource> SimpleFileResource::clone() const { return Open(path_); }

int64_t SimpleFileResource::size() const {
  const off_t position = ftello(file_.get());
  fseeko(file_.get(), 0, SEEK_END);
  const off_t end = ftello(file_.get());
  fseeko(file_.get(), position, SEEK_SET);
  return end;
}

int64_t SimpleFileResource::tell() const { return ftello(file_.get()); }

bool SimpleFileResource::seek(int whence, int64_t offset) {
  if (whence < SEEK_SET || whence > SEEK_END || offset != static_cast<off_t>(offset)) return false;
  return fseeko(file_.get(), offset, whence) == 0;
}

void SimpleFileResource::rewind() { std::rewind(file_.get()); }

bool SimpleFileResource::eof() const { return std::feof(file_.get()) != 0; }

int64_t SimpleFileResource::read(void* destination, int64_t size, int64_t count) {
  // A negative size or count would reach fread as a huge unsigned one, and overrun `destination`.
  if (size <= 0 || count <= 0) return 0;
  return std::fread(destination, size, count, file_.get());
}

int SimpleFileResource::getc() { return std::fgetc(file_.get()); }

int SimpleFileResource::ungetc(int c) { return std::ungetc(c, file_.get()); }

char* SimpleFileResource::gets(char* buffer, int n) { return std::fgets(buffer, n, file_.get()); }

bool SimpleFileResource::flush() { return std::fflush(file_.get()) == 0; }

int64_t SimpleFileResource::do_write(const void* source, int64_t size, int64_t count) {
  return std::fwrite(source, size, count, file_.get());
}

bool ReadFileToString(const std::string& path, std::string* content) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenForReading(path), std::fclose);
  if (!file) return false;
  // Read a block at a time rather than a byte at a time: the same bytes, in far fewer calls.
  std::string bytes;
  char block[4096];
  while (const size_t length = std::fread(block, 1, sizeof block, file.get())) {
    bytes.append(block, length);
  }
  if (std::ferror(file.get())) return false;
  *content = std::move(bytes);
  return true;
}

}  // namespace speech::tts
