// FileResource, through which every loader reads its data without knowing whether the file is in
// the file system or the application package, streamed or held in memory.
//
// An operation that fails writes a log line and returns false, null, 0 or -1. One thread at a time
// uses a resource; clones are independent of each other.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace speech::tts {

class FileResource {
 public:
  static constexpr int kRead = 0;
  static constexpr int kWrite = 1;

  FileResource() = default;
  virtual ~FileResource() = default;
  FileResource(const FileResource&) = delete;
  FileResource& operator=(const FileResource&) = delete;

  // A resource is opened once.
  virtual bool open(const std::string& path, int mode = kRead, int flags = 0) = 0;

  // Another reader of the same data, at position 0. It may outlive this one.
  virtual std::unique_ptr<FileResource> clone() const = 0;

  const std::string& path() const { return path_; }
  int mode() const { return mode_; }

  virtual int64_t size() const = 0;
  virtual int64_t tell() const = 0;
  int64_t remaining() const { return std::max<int64_t>(size() - tell(), 0); }

  // `whence` is SEEK_SET, SEEK_CUR or SEEK_END. A failed seek does not move.
  virtual bool seek(int whence, int64_t offset) = 0;
  virtual void rewind() { seek(SEEK_SET, 0); }

  // A plain file reports its end only once a read has run into it; the other kinds, on reaching it.
  virtual bool eof() const = 0;

  // The memory-backed kinds give the byte at the current position, valid while they live.
  virtual bool is_memory() const { return false; }
  virtual const char* data() const { return nullptr; }

  // Returns the number of whole elements of `size` bytes read; negative on a platform error.
  virtual int64_t read(void* destination, int64_t size, int64_t count) = 0;

  // The next byte as 0 to 255, or -1 at the end.
  virtual int getc() = 0;

  // Steps back one byte and returns `c`, or -1 when it cannot.
  virtual int ungetc(int c) = 0;

  // Like fgets: at most n - 1 bytes, up to and including a newline; null at the end.
  virtual char* gets(char* buffer, int n);

  // Like read(), and with `swap` reverses the bytes of each element that was read.
  template <typename T>
  int64_t SafeRead(T* values, int64_t count, bool swap = false) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    const int64_t count_read = read(values, sizeof(T), count);
    for (int64_t i = 0; swap && i < count_read; ++i) {
      auto* bytes = reinterpret_cast<char*>(values + i);
      std::reverse(bytes, bytes + sizeof(T));
    }
    return count_read;
  }

  // Reads exactly `count` elements. A count that the file cannot hold allocates nothing.
  template <typename T>
  bool ReadVector(int64_t count, std::vector<T>* values, bool swap = false) {
    if (count < 0 || count > remaining() / static_cast<int64_t>(sizeof(T))) return false;
    values->resize(count);
    return count == 0 || SafeRead(values->data(), count, swap) == count;
  }

  // Reads from the start of the data, wherever the position was, at most `max` bytes unless that is
  // negative. Returns their number, or -1.
  int64_t ReadToString(std::string* out, int64_t max = -1);

  // Returns the number of elements written. Only a plain file opened for writing takes any.
  int64_t write(const void* source, int64_t size, int64_t count);
  [[gnu::format(printf, 2, 3)]] int64_t Printf(const char* format, ...);
  virtual bool flush() { return true; }

 protected:
  virtual int64_t do_write(const void* source, int64_t size, int64_t count) { return 0; }

  std::string path_;
  int mode_ = kRead;
};

// A stored string is a 32-bit length and that many bytes. Reading refuses a length that is negative
// or more than the file has left.
bool ReadString(FileResource* file, std::string* out);
bool WriteString(std::string_view text, FileResource* file);

}  // namespace speech::tts
