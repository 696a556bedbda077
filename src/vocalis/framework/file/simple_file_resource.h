// Files of the file system, read or written piece by piece.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "vocalis/framework/file/file_resource.h"

namespace speech::tts {

// Nothing but open() may be called before that has succeeded.
class SimpleFileResource : public FileResource {
 public:
  // An open resource, or null.
  static std::unique_ptr<SimpleFileResource> Open(const std::string& path, int mode = kRead);

  bool open(const std::string& path, int mode = kRead, int flags = 0) override;

  // The clone is always for reading.
  std::unique_ptr<FileResource> clone() const override;

  int64_t size() const override;
  int64_t tell() const override;
  bool seek(int whence, int64_t offset) override;
  void rewind() override;
  bool eof() const override;
  int64_t read(void* destination, int64_t size, int64_t count) override;
  int getc() override;
  int ungetc(int c) override;
  char* gets(char* buffer, int n) override;
  bool flush() override;

 protected:
  int64_t do_write(const void* source, int64_t size, int64_t count) override;

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, std::fclose};
};

// Reads a whole file without logging. On failure `content` is untouched.
bool ReadFileToString(const std::string& path, std::string* content);

}  // namespace speech::tts
