#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {

int64_t esm_OutStream::_write(const void* buffer, int64_t size) {
  int64_t count = 0;
  while (count < size && put(static_cast<const char*>(buffer)[count])) ++count;
  return count;
}

int64_t esm_OutStream::_write(const void* buffer, int64_t itemSize, int64_t count) {
  return _write(buffer, itemSize * count);
}

bool esm_OutStream::put(char character) {
  if (isText()) {
    if (atLineStartE && character != '\n') {
      for (int32_t i = 0; i < depthE; ++i) {
        if (!_put('\t')) return false;
      }
    }
    atLineStartE = character == '\n';
  }
  return _put(static_cast<uint8_t>(character));
}

void esm_OutStream::write(const void* buffer, int64_t itemSize, int64_t count) {
  if (_write(buffer, itemSize, count) != itemSize * count) {
    throw ert_Error(
        "void esm_OutStream::write( const void*, int64, int64 ): could not write %i items of %i "
        "bytes",
        count, itemSize);
  }
}

void esm_OutStream::setIOType(esm_IOType type) {
  ioTypeE = type;
  depthE = 0;
  atLineStartE = true;
}

template <class T>
void esm_OutStream::writeNumber(T value, const char* textFormat, const char* operation,
                                const char* subject) {
  if (isText()) {
    writeChars(ert_format(textFormat, value));
  } else if (_write(&value, sizeof value, 1) != sizeof value) {
    throw ert_Error("void esm_OutStream::%s: could not write %s", operation, subject);
  }
}

void esm_OutStream::write(bool value) {
  writeNumber(static_cast<uint8_t>(value), value ? "true" : "false", "write( bool boolA )");
}
void esm_OutStream::write(char value) { writeChars({&value, 1}); }
void esm_OutStream::write(uint8_t value) {
  writeNumber(value, "%u", "write( uint8 uint8A )", "uint8");
}
void esm_OutStream::write(int8_t value) { writeNumber(value, "%i", "write( int8 int8A )", "int8"); }
void esm_OutStream::write(uint16_t value) { writeNumber(value, "%u", "write( uint16 uint16A )"); }
void esm_OutStream::write(int16_t value) { writeNumber(value, "%i", "write( int16 int16A )"); }
void esm_OutStream::write(uint32_t value) { writeNumber(value, "%u", "write( uint32 uint32A )"); }
void esm_OutStream::write(int32_t value) { writeNumber(value, "%i", "write( int32 int32A )"); }
void esm_OutStream::write(int64_t value) { writeNumber(value, "%i", "write( int64 int64A )"); }
void esm_OutStream::write(float value) { writeNumber(value, "%g", "write( float floatA )"); }
void esm_OutStream::write(double value) { writeNumber(value, "%g", "write( double doubleA )"); }
void esm_OutStream::writeHex(uint32_t value) {
  writeNumber(value, "0X%X", "writeHex( uint32 uint32A )");
}

void esm_OutStream::writeChars(std::string_view text) {
  for (const char character : text) {
    if (!put(character)) {
      throw ert_Error(
          "void esm_OutStream::write( const char* stringA ): could not write string '%s'", text);
    }
  }
}

esm_OutStream& esm_OutStream::label(std::string_view text) {
  if (isText()) writeChars(text);
  return *this;
}

// Unlike the typed writes, a line end does not throw when its byte is refused: the line feed goes
// through put, whose result is dropped, and the flush follows. The streams of this toolkit report
// their own failures there: a closed stream throws from _put, and a flush that loses bytes throws
// from sync.
void esm_OutStream::newLine() {
  put('\n');
  sync();
}

}  // namespace pictor
