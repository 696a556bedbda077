// The byte sources and sinks of the network record encoding, and a source over a file or an asset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AAssetManager;

namespace speech::tts {
class FileResource;
}

namespace speech_data {

// The process's asset manager for network files named by a relative path, null until a controller
// sets one. It is kept after the last controller ends, until the next one replaces it, so whoever
// sets it must keep the manager alive that long.
void SetModelAssetManager(AAssetManager* manager);
AAssetManager* ModelAssetManager();

class InputStream {
 public:
  virtual ~InputStream() = default;

  // True only when all `n` bytes were delivered.
  virtual bool Read(void* buffer, size_t n) = 0;

  // The next byte, left in the stream; 0xFF at the end.
  virtual uint8_t Peek() = 0;

  virtual bool Skip(size_t n) = 0;

  // The position from the start of the stream, against which arrays align.
  virtual size_t Tell() = 0;

  // How many bytes are still to be read: no count read from the stream can ask for more.
  virtual uint64_t Left() = 0;
};

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual bool Write(const void* data, size_t n) = 0;
  virtual size_t Tell() = 0;
};

// A file when the path starts with '/', otherwise an asset of the application, read through
// ModelAssetManager(). One that fails to open (the resource says why) reads as an empty stream.
class LocalInputStream final : public InputStream {
 public:
  explicit LocalInputStream(const char* path);
  ~LocalInputStream() override;

  bool Read(void* buffer, size_t n) override;
  uint8_t Peek() override;

  // Skip and Tell act on the file and ignore a peeked byte, which the readers consume first.
  bool Skip(size_t n) override;
  size_t Tell() override;
  uint64_t Left() override;

 private:
  bool peeked_ = false;
  uint8_t peeked_byte_ = 0xFF;
  std::unique_ptr<speech::tts::FileResource> file_;  // Null when it failed to open.
};

// Bytes in memory, for tests and for writing network files.
class BufferOutputStream final : public OutputStream {
 public:
  bool Write(const void* data, size_t n) override;
  size_t Tell() override { return bytes_.size(); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class BufferInputStream final : public InputStream {
 public:
  explicit BufferInputStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  bool Read(void* buffer, size_t n) override;
  uint8_t Peek() override { return position_ < bytes_.size() ? bytes_[position_] : 0xFF; }
  bool Skip(size_t n) override;
  size_t Tell() override { return position_; }
  uint64_t Left() override { return bytes_.size() - position_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

}  // namespace speech_data
