#include "pictor/face_toolkit/esm/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pictor/face_toolkit/esm/seek.h"

namespace pictor {
namespace {

[[noreturn]] void throwOpenError(int error, const ert_String& file) {
  constexpr const char* kOpen =
      "void esm_InFStream::open( const ert_String& fileA, esm_IOType ioTypeA )";
  switch (error) {
    case EACCES:
    case EISDIR:
      throw esm_AccessError("%s: (File '%s') Read permission denied or given path is directory",
                            kOpen, file);
    case EMFILE:
      throw esm_HandleError("%s: (File '%s') No more file handles available (too many open files)",
                            kOpen, file);
    case ENOENT:
      throw esm_NotFoundError("%s: (File '%s') File not found", kOpen, file);
    default:
      throw esm_Error("%s: could not open file '%s'", kOpen, file);
  }
}

// "a/b/c.emd" gives "a/b"; a drive keeps its colon and slash: "C:/c.emd" gives "C:/".
ert_String directoryOf(const ert_String& file) {
  const size_t found = file.str().find_last_of("/:");
  if (found == std::string::npos) return {};
  const auto last = static_cast<int32_t>(found);
  const bool endsDrive = file[last] == ':' || (last >= 2 && file[last - 1] == ':');
  return file.subString(0, endsDrive ? last + 1 : last);
}

bool readAt(int handle, uint8_t* buffer, int64_t size, int64_t offset) {
  for (int64_t done = 0; done < size;) {
    const ssize_t count = pread64(handle, buffer + done, size - done, offset + done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    done += count;
  }
  return true;
}

// Returns how many bytes the handle took.
size_t writeAll(int handle, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::write(handle, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    done += count;
  }
  return done;
}

}  // namespace

esm_InFStream::esm_InFStream(const ert_String& file, esm_IOType type) : esm_InFStream() {
  open(file, type);
}

esm_InFStream::esm_InFStream(int32_t handle, esm_IOType type)
    : handleE(handle), ownsHandleE(false) {
  if (isOpen()) setIOType(type);
}

void esm_InFStream::open(const ert_String& file, esm_IOType type) {
  close();
  ert_String name = file;
  name.useForwardSlashes();
  handleE = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (handleE == -1) throwOpenError(errno, file);
  ownsHandleE = true;

  // A directory opens for reading, but no read of it succeeds: it is refused here with the access
  // error, whose text names this case, rather than taken for a file that fails at its first read.
  struct stat64 status {};
  if (fstat64(handleE, &status) != 0 || S_ISDIR(status.st_mode)) {
    close();
    throwOpenError(S_ISDIR(status.st_mode) ? EISDIR : EIO, file);
  }
  lengthE = status.st_size;
  fileNameE = name;
  dirNameE = directoryOf(name);
  setIOType(type);
}

void esm_InFStream::close() {
  if (isOpen() && ownsHandleE) ::close(handleE);
  handleE = -1;
  bufferE.release();
  fileNameE.clear();
  dirNameE.clear();
  bufferOffsetE = positionE = lengthE = 0;
}

int64_t esm_InFStream::length() const {
  if (ownsHandleE || !isOpen()) return lengthE;
  struct stat64 status {};
  return fstat64(handleE, &status) == 0 ? status.st_size : 0;
}

int64_t esm_InFStream::remaining() const { return std::max<int64_t>(length() - positionE, 0); }

const char* esm_InFStream::fileName() const {
  return fileNameE.empty() ? nullptr : fileNameE.c_str();
}

const char* esm_InFStream::dirName() const { return dirNameE.empty() ? nullptr : dirNameE.c_str(); }

bool esm_InFStream::setBuffer(int64_t offset, int64_t index, int64_t size) {
  const int64_t fileLength = length();
  const auto count =
      static_cast<int32_t>(std::clamp<int64_t>(size, 0, std::min<int64_t>(fileLength, INT32_MAX)));
  bufferOffsetE = std::clamp<int64_t>(offset, 0, fileLength - count);
  bufferE.sizeForOverwrite(count);
  if (!readAt(handleE, bufferE.data(), count, bufferOffsetE)) {
    bufferE.size(0);
    throw ert_Error(
        "bool esm_InFStream::setBuffer( int64 bufOffsetA, int64 bufIndexA, int64 bufSizeA ): file "
        "is inconsistent");
  }
  positionE = std::max<int64_t>(offset + index, 0);
  return bufferOffsetE == offset && count == size;
}

// How many bytes from the position on the window holds.
int64_t esm_InFStream::bufferedBytes() const {
  if (positionE < bufferOffsetE) return 0;
  return std::max<int64_t>(bufferOffsetE + bufferE.size() - positionE, 0);
}

// Makes the window hold the position; false at the end of the file.
bool esm_InFStream::fillBuffer() {
  if (bufferedBytes() == 0 && !eof()) setBuffer(positionE, 0, esm_kFileBufferSize);
  return bufferedBytes() > 0;
}

uint8_t esm_InFStream::_get() {
  return fillBuffer() ? bufferE.data()[positionE++ - bufferOffsetE] : 0;
}

uint8_t esm_InFStream::_peek() {
  return fillBuffer() ? bufferE.data()[positionE - bufferOffsetE] : 0;
}

void esm_InFStream::_putBack(uint8_t) {
  constexpr const char* kPutBack = "void esm_InFStream::_putBack( uint8 /*byteA*/ )";
  if (positionE > 0) {
    --positionE;
  } else if (!isOpen()) {
    throw ert_Error("%s: file is closed", kPutBack);
  } else if (length() == 0) {
    throw ert_Error("%s: file length is zero", kPutBack);
  }
}

int64_t esm_InFStream::_read(void* buffer, int64_t size) {
  int64_t done = 0;
  while (done < size && fillBuffer()) {
    const int64_t count = std::min(size - done, bufferedBytes());
    std::memcpy(static_cast<uint8_t*>(buffer) + done, bufferE.data() + (positionE - bufferOffsetE),
                static_cast<size_t>(count));
    positionE += count;
    done += count;
  }
  return done;
}

int64_t esm_InFStream::_peek(void* buffer, int64_t size) {
  if (size > esm_kFileBufferSize) {
    throw ert_Error(
        "int64 esm_InFStream::_peek( void* bufA, int64 sizeA ): sizeA '%i' is larger than buffer "
        "size '%i'",
        size, esm_kFileBufferSize);
  }
  if (bufferedBytes() < std::min(size, remaining())) setBuffer(positionE, 0, esm_kFileBufferSize);
  const int64_t count = _read(buffer, size);
  positionE -= count;
  return count;
}

int64_t esm_InFStream::seekg(int64_t index, int32_t seekType) {
  return positionE = esm_seekTarget(index, seekType, positionE, length());
}

esm_OutFStream::~esm_OutFStream() {
  try {
    close();
  } catch (const ert_Error& error) {
    ert_printMessage("%s", error.message());
  }
}

void esm_OutFStream::close() {
  if (!isOpen()) return;
  sync();
  handleE = -1;
  positionE = lengthE = 0;
}

// Bytes that the handle does not take are reported, not dropped in silence: a full disk would
// otherwise leave a cut file behind a write that seemed to succeed.
void esm_OutFStream::sync() {
  const size_t written = writeAll(handleE, bufferE);
  const size_t lost = bufferE.size() - written;
  positionE += static_cast<int64_t>(written);
  lengthE = std::max(lengthE, positionE);
  bufferE.clear();
  if (lost > 0) throw esm_Error("void esm_OutFStream::sync(): could not write %i bytes", lost);
}

// A closed stream refuses every byte, by _put and by _write, also while its buffer has room: none
// of them could still reach the file.
bool esm_OutFStream::_put(uint8_t byte) {
  if (!isOpen()) throw ert_Error("bool esm_OutFStream::_put( uint8 byteA ): file is closed");
  return _write(&byte, 1) == 1;
}

int64_t esm_OutFStream::_write(const void* buffer, int64_t size) {
  if (!isOpen()) {
    throw ert_Error(
        "int64 esm_OutFStream::_write( const void* bufA, int64 sizeA ): file is closed");
  }
  int64_t done = 0;
  while (done < size) {
    if (bufferE.size() == esm_kFileBufferSize) sync();
    const int64_t room = esm_kFileBufferSize - static_cast<int64_t>(bufferE.size());
    const int64_t count = std::min(size - done, room);
    bufferE.append(static_cast<const char*>(buffer) + done, static_cast<size_t>(count));
    done += count;
  }
  return done;
}

void esm_OutFStream::requireBinary(const char* operation) const {
  if (isText()) {
    throw ert_NotImplementedError(
        "int64 esm_OutFStream::%s: function is not available in ascii mode", operation);
  }
}

int64_t esm_OutFStream::tell() const {
  requireBinary("tell()");
  return positionE + static_cast<int64_t>(bufferE.size());
}

int64_t esm_OutFStream::length() const {
  requireBinary("length()");
  return std::max(tell(), lengthE);
}

int64_t esm_OutFStream::seek(int64_t index, int32_t seekType) {
  requireBinary("seek( int64 indexA, int32 seekTypeA )");
  if (seekType == esm_SEEK_START) setBuffer(index);
  if (seekType == esm_SEEK_CURRENT) setBuffer(tell() + index);
  if (seekType == esm_SEEK_END) setBuffer(length() + index);
  return tell();
}

void esm_OutFStream::setBuffer(int64_t index) {
  constexpr const char* kSetBuffer = "void esm_OutFStream::setBuffer( int64 indexA )";
  // The bytes still buffered belong where they were written: moving the write position first and
  // emptying the buffer would drop them, and a seek flushes first anyway.
  sync();
  if (index < 0 || index > lengthE) {
    throw esm_BoundsError("%s: attempt to set write index '%i' beyond file boundaries [0,%i]",
                          kSetBuffer, index, lengthE);
  }
  if (index != positionE && lseek64(handleE, index, SEEK_SET) != index) {
    throw esm_Error("%s: could not set write pointer", kSetBuffer);
  }
  positionE = index;
}

ert_TmplPtr<esm_InStream> esm_openFile(const ert_String& file, esm_IOType type) {
  return ert_make<esm_InFStream>(file, type);
}

bool esm_access(const char* path, int32_t mode) {
  ert_String name = path;
  name.useForwardSlashes();
  return access(name.c_str(), mode) == 0;
}

}  // namespace pictor
