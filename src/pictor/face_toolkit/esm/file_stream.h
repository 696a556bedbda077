// Buffered object streams over POSIX files.
#pragma once

#include "pictor/face_toolkit/ert/arr.h"
#include "pictor/face_toolkit/ert/ert_string.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {

inline constexpr int32_t esm_kFileBufferSize = 16384;

// Reads a file through a window of esm_kFileBufferSize bytes.
class esm_InFStream : public esm_InStream {
 public:
  esm_InFStream() = default;
  explicit esm_InFStream(const ert_String& file, esm_IOType type = esm_IO_DETECT);

  // Wraps a seekable handle, which stays the caller's.
  esm_InFStream(int32_t handle, esm_IOType type);

  ~esm_InFStream() override { close(); }

  // Throws esm_NotFoundError, esm_AccessError, esm_HandleError or esm_Error and stays closed.
  void open(const ert_String& file, esm_IOType type);
  void close();

  // Loads the window of `size` bytes at `offset`, moved back or cut to lie within the file, and
  // goes to `offset + index`. Returns whether the window is exactly the one asked for.
  bool setBuffer(int64_t offset, int64_t index, int64_t size);

  bool isOpen() const override { return handleE != -1; }
  bool eof() const override { return positionE >= length(); }
  uint8_t _get() override;
  uint8_t _peek() override;
  void _putBack(uint8_t byte) override;
  int64_t _read(void* buffer, int64_t size) override;
  int64_t _peek(void* buffer, int64_t size) override;  // at most one window
  int64_t seekg(int64_t index, int32_t seekType) override;
  int64_t tellg() const override { return positionE; }
  int64_t remaining() const override;
  const char* fileName() const override;
  const char* dirName() const override;
  int32_t handle() const override { return handleE; }

 private:
  int64_t length() const;
  int64_t bufferedBytes() const;
  bool fillBuffer();

  ert_String fileNameE;
  ert_String dirNameE;
  ert_TmplArr<uint8_t> bufferE;
  int64_t bufferOffsetE = 0;
  int64_t positionE = 0;
  int64_t lengthE = 0;  // of an owned file; a wrapped handle is measured anew each time
  int32_t handleE = -1;
  bool ownsHandleE = true;
};

// Writes to an open handle, which stays the caller's. Positions exist in binary mode only.
class esm_OutFStream : public esm_OutStream {
 public:
  esm_OutFStream(int32_t handle, esm_IOType type) : esm_OutStream(type), handleE(handle) {}

  // Flushes; a failure can only be reported as a warning here, so call close() to learn of it.
  ~esm_OutFStream() override;

  void close();

  int64_t tell() const;
  int64_t length() const;

  // Throws esm_BoundsError for a position outside what has been written.
  int64_t seek(int64_t index, int32_t seekType);
  void setBuffer(int64_t index);

  // Throws esm_Error when the handle does not take all bytes.
  void sync() override;

  bool isOpen() const override { return handleE != -1; }
  bool _put(uint8_t byte) override;
  using esm_OutStream::_write;
  int64_t _write(const void* buffer, int64_t size) override;
  int64_t seekp(int64_t index, int32_t seekType) override { return seek(index, seekType); }
  int64_t tellp() const override { return tell(); }
  int32_t handle() const override { return handleE; }

 private:
  void requireBinary(const char* operation) const;

  std::string bufferE;
  int64_t positionE = 0;  // where the buffer's first byte will go
  int64_t lengthE = 0;
  int32_t handleE;
};

// A counted stream over the named file; throws as esm_InFStream::open does.
ert_TmplPtr<esm_InStream> esm_openFile(const ert_String& file, esm_IOType type = esm_IO_DETECT);

// The POSIX access check, with back slashes taken as slashes.
bool esm_access(const char* path, int32_t mode);

}  // namespace pictor
