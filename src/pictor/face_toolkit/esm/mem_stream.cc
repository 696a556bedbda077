#include "pictor/face_toolkit/esm/mem_stream.h"

#include <algorithm>
#include <cstring>

#include "pictor/face_toolkit/esm/seek.h"

namespace pictor {

bool esm_InMemStream::open(const void* block, int64_t size, esm_IOType type) {
  close();
  if (!block) {
    throw ert_Error(
        "bool esm_InMemStream::open( const void* blockA, int64 sizeA, esm_IOType ioTypeA  ): "
        "blockA is NULL");
  }
  blockE = static_cast<const uint8_t*>(block);
  // A negative size is an empty block: the remaining count and every copy rely on a size >= 0.
  sizeE = std::max<int64_t>(size, 0);
  setIOType(type);
  return true;
}

void esm_InMemStream::close() {
  blockE = nullptr;
  sizeE = 0;
  positionE = 0;
}

uint8_t esm_InMemStream::_get() {
  if (positionE < sizeE) return blockE[positionE++];
  if (!isOpen()) throw ert_Error("uint8 esm_InMemStream::_get(): stream is closed");
  return 0;
}

uint8_t esm_InMemStream::_peek() {
  if (positionE < sizeE) return blockE[positionE];
  if (!isOpen()) throw ert_Error("uint8 esm_InMemStream::_peek(): stream is closed");
  return 0;
}

void esm_InMemStream::_putBack(uint8_t) { seekg(-1, esm_SEEK_CURRENT); }

int64_t esm_InMemStream::_read(void* buffer, int64_t size) {
  const int64_t count = _peek(buffer, size);
  positionE += count;
  return count;
}

int64_t esm_InMemStream::_peek(void* buffer, int64_t size) {
  const int64_t count = std::clamp<int64_t>(size, 0, remaining());
  if (count > 0) std::memcpy(buffer, blockE + positionE, static_cast<size_t>(count));
  return count;
}

int64_t esm_InMemStream::seekg(int64_t index, int32_t seekType) {
  return positionE = esm_seekTarget(index, seekType, positionE, sizeE);
}

void esm_OutMemStream::close() {
  std::string().swap(bytesE);
  openE = false;
}

bool esm_OutMemStream::_put(uint8_t byte) {
  if (!openE) throw ert_Error("bool esm_OutMemStream::_put( uint8 byteA ): stream is closed");
  bytesE += static_cast<char>(byte);
  return true;
}

int64_t esm_OutMemStream::_write(const void* buffer, int64_t size) {
  if (!openE) {
    throw ert_Error(
        "int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA ): stream is closed");
  }
  if (size <= 0) return 0;
  bytesE.append(static_cast<const char*>(buffer), static_cast<size_t>(size));
  return size;
}

int64_t esm_OutMemStream::seekp(int64_t, int32_t) {
  throw ert_NotImplementedError(
      "int64 esm_OutMemStream::seekp( int64, int32 ): the function is not available for output "
      "memory stream");
}

}  // namespace pictor
