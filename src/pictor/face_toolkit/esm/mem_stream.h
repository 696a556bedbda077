// Object streams over memory.
#pragma once

#include <string>
#include <string_view>

#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {

// Reads the caller's block, which must stay alive and unchanged while the stream is in use.
class esm_InMemStream : public esm_InStream {
 public:
  esm_InMemStream() = default;
  esm_InMemStream(const void* block, int64_t size, esm_IOType type = esm_IO_DETECT) {
    open(block, size, type);
  }
  explicit esm_InMemStream(std::string_view bytes, esm_IOType type = esm_IO_DETECT)
      : esm_InMemStream(bytes.empty() ? "" : bytes.data(), static_cast<int64_t>(bytes.size()),
                        type) {}
  // A C string. Without this its io type would pass for the size of a block.
  esm_InMemStream(const char* text, esm_IOType type)
      : esm_InMemStream(std::string_view(text), type) {}

  // Throws for a null block.
  bool open(const void* block, int64_t size, esm_IOType type);
  void close();

  bool isOpen() const override { return blockE != nullptr; }
  bool eof() const override { return positionE >= sizeE; }
  uint8_t _get() override;
  uint8_t _peek() override;
  void _putBack(uint8_t byte) override;
  int64_t _read(void* buffer, int64_t size) override;
  int64_t _peek(void* buffer, int64_t size) override;
  int64_t seekg(int64_t index, int32_t seekType) override;
  int64_t tellg() const override { return positionE; }
  int64_t remaining() const override { return eof() ? 0 : sizeE - positionE; }

 private:
  const uint8_t* blockE = nullptr;
  int64_t sizeE = 0;
  int64_t positionE = 0;
};

// Collects what is written in a growing block. It cannot seek.
//
// One block in place of a list of 4096-byte chunks that data() joins: the bytes and tellp() are
// the same, data() never has to copy, but a write may move the block, so a pointer from data()
// holds only until the next write rather than until the next join.
class esm_OutMemStream : public esm_OutStream {
 public:
  explicit esm_OutMemStream(esm_IOType type = esm_IO_ASCII) : esm_OutStream(type) {}

  // The tellp() bytes written so far; valid until the next write.
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytesE.data()); }
  const std::string& bytes() const { return bytesE; }

  // Frees the bytes; further writes throw.
  void close();

  bool isOpen() const override { return openE; }
  bool _put(uint8_t byte) override;
  using esm_OutStream::_write;
  int64_t _write(const void* buffer, int64_t size) override;
  int64_t seekp(int64_t index, int32_t seekType) override;
  int64_t tellp() const override { return static_cast<int64_t>(bytesE.size()); }

 private:
  std::string bytesE;
  bool openE = true;
};

}  // namespace pictor
