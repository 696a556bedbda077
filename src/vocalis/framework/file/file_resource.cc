#include "vocalis/framework/file/file_resource.h"

#include <cstdarg>

#include "base/logging.h"
#include "base/strings.h"

namespace speech::tts {
namespace {

// The most that a string holds on a 32-bit platform.
constexpr int64_t kLongestString = 4294967279;

// Asking for the size costs a plain file its read buffer, which short strings are not worth.
constexpr int32_t kLongestUncheckedLength = 4096;

}  // namespace

char* FileResource::gets(char* buffer, int n) {
  if (n < 1) return nullptr;
  int length = 0;
  while (length < n - 1) {
    const int c = getc();
    if (c == EOF && length == 0) return nullptr;
    if (c == EOF) break;
    buffer[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[length] = '\0';
  return buffer;
}

int64_t FileResource::ReadToString(std::string* out, int64_t max) {
  if (out == nullptr) return -1;
  out->clear();
  if (max == 0) return 0;

  const int64_t wanted = std::min(max < 0 ? kLongestString : max, size());
  if (wanted < 0) return -1;
  if (tell() != 0) rewind();
  // The string is sized once and filled by as few reads as the kind needs: a caller sees the same
  // bytes and result as from reads of 4096 bytes at a time, and a memory kind copies once.
  out->resize(wanted);
  int64_t length = 0;
  int64_t bytes_read = 0;
  while (length < wanted && (bytes_read = read(out->data() + length, 1, wanted - length)) > 0) {
    length += bytes_read;
  }
  out->resize(length);
  return bytes_read < 0 ? -1 : length;
}

int64_t FileResource::write(const void* source, int64_t size, int64_t count) {
  if (mode_ != kWrite) {
    LOG(ERROR) << "Attempt to write to a read only resource " << path_;
    return 0;
  }
  if (is_memory()) {
    LOG(ERROR) << "Attempt to write to a memory file resource";
    return 0;
  }
  if (source == nullptr) {
    LOG(ERROR) << "Data pointer is NULL on write to \"" << path_ << "\"";
    return 0;
  }
  return size > 0 && count > 0 ? do_write(source, size, count) : 0;
}

int64_t FileResource::Printf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = base::FormatArguments(format, arguments);
  va_end(arguments);
  return do_write(text.data(), 1, text.size());
}

bool ReadString(FileResource* file, std::string* out) {
  int32_t length = 0;
  if (file->SafeRead(&length, 1) != 1 || length < 0) return false;
  if (length > kLongestUncheckedLength && length > file->remaining()) return false;
  out->resize(length);
  return length == 0 || file->read(out->data(), 1, length) == length;
}

bool WriteString(std::string_view text, FileResource* file) {
  const auto length = static_cast<int32_t>(text.size());
  if (file->write(&length, sizeof length, 1) != 1) return false;
  return length == 0 || file->write(text.data(), 1, length) == length;
}

}  // namespace speech::tts
