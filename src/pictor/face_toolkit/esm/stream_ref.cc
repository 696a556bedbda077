#include "pictor/face_toolkit/esm/stream_ref.h"

#include <unistd.h>

#include <mutex>

#include "pictor/face_toolkit/esm/file_stream.h"

namespace pictor {
namespace {

[[noreturn]] void throwNotAttached(const char* signature) {
  throw esm_Error("%s: no output stream attached (forgot to initialize library ?)", signature);
}

}  // namespace

// These are constant-initialised, so other static initialisers may start the library.
esm_OutStreamRef esm_stdOutRef;
esm_OutStreamRef esm_stdErrRef;
esm_OutStreamRef esm_auxOutRef;
esm_InStreamRef esm_stdInRef;

void esm_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    esm_stdOutRef.setFallback(STDOUT_FILENO);
    esm_stdErrRef.setFallback(STDERR_FILENO);
    esm_stdInRef.setFallback(STDIN_FILENO);
    esm_auxOutRef = esm_stdOutRef;
  });
}

esm_InStream& esm_InStreamRef::target(const char* signature) const {
  if (!streamE) {
    if (fallbackE == kNoFallback) throwNotAttached(signature);
    streamE = ert_make<esm_InFStream>(fallbackE, esm_IO_ASCII);
  }
  return *streamE;
}

bool esm_InStreamRef::isOpen() const {
  return fallbackE != kNoFallback || (streamE && streamE->isOpen());
}

uint8_t esm_InStreamRef::_get() { return target("uint8 esm_InStreamRef::_get()").get(); }

uint8_t esm_InStreamRef::_peek() { return target("uint8 esm_InStreamRef::_peek()")._peek(); }

void esm_InStreamRef::_putBack(uint8_t byte) {
  target("void esm_InStreamRef::_putBack( uint8 byteA )").putBack(byte);
}

int64_t esm_InStreamRef::_read(void* buffer, int64_t size) {
  return target("int64 esm_InStreamRef::_read( void* bufA, int64 sizeA )")._read(buffer, size);
}

int64_t esm_InStreamRef::_peek(void* buffer, int64_t size) {
  return target("int64 esm_InStreamRef::_peek( void* bufA, int64 sizeA )")._peek(buffer, size);
}

int64_t esm_InStreamRef::seekg(int64_t index, int32_t seekType) {
  return target("int64 esm_InStreamRef::seekg( int64 indexA, int32 seekTypeA )")
      .seekg(index, seekType);
}

int64_t esm_InStreamRef::tellg() const { return target("int64 esm_InStreamRef::tellg()").tellg(); }

int64_t esm_InStreamRef::remaining() const {
  return target("int64 esm_InStreamRef::remaining()").remaining();
}

esm_OutStream& esm_OutStreamRef::target(const char* signature) const {
  if (!streamE) {
    if (fallbackE == kNoFallback) throwNotAttached(signature);
    streamE = ert_make<esm_OutFStream>(fallbackE, esm_IO_ASCII);
  }
  return *streamE;
}

bool esm_OutStreamRef::isOpen() const {
  return fallbackE != kNoFallback || (streamE && streamE->isOpen());
}

void esm_OutStreamRef::sync() { target("void esm_OutStreamRef::sync()").sync(); }

bool esm_OutStreamRef::_put(uint8_t byte) {
  return target("bool esm_OutStreamRef::_put( uint8 byteA )").put(static_cast<char>(byte));
}

int64_t esm_OutStreamRef::_write(const void* buffer, int64_t size) {
  return target("int64 esm_OutStreamRef::_write( const void* bufA, int64 sizeA )")
      ._write(buffer, size);
}

int64_t esm_OutStreamRef::_write(const void* buffer, int64_t itemSize, int64_t count) {
  return target("int64 esm_OutStreamRef::_write( const void* bufA, int64 typeSizeA, int64 sizeA )")
      ._write(buffer, itemSize, count);
}

int64_t esm_OutStreamRef::seekp(int64_t index, int32_t seekType) {
  return target("int64 esm_OutStreamRef::seekp( int64 indexA, int32 seekTypeA )")
      .seekp(index, seekType);
}

int64_t esm_OutStreamRef::tellp() const {
  return target("int64 esm_OutStreamRef::tellp()").tellp();
}

}  // namespace pictor
