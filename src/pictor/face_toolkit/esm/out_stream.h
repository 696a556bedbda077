// The output side of the toolkit's object streams: typed writes and indentation, on top of the few
// byte operations that a concrete stream provides.
//
// Binary values are raw little-endian bytes. Text keeps six significant digits of a float or a
// double. A write that fails throws ert_Error.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "pictor/face_toolkit/ert/ptr.h"
#include "pictor/face_toolkit/esm/io_type.h"

namespace pictor {

class esm_OutStream : public ert_RefCounter {
 public:
  esm_OutStream(const esm_OutStream&) = delete;

  // Bytes. The operations with an underscore report failure by their result.

  virtual bool isOpen() const = 0;
  virtual bool _put(uint8_t byte) = 0;
  virtual int64_t _write(const void* buffer, int64_t size);
  virtual int64_t _write(const void* buffer, int64_t itemSize, int64_t count);
  virtual int64_t seekp(int64_t index, int32_t seekType) = 0;
  virtual int64_t tellp() const = 0;

  // Pushes buffered bytes to the target.
  virtual void sync() {}
  void flush() { sync(); }

  // The file behind the stream: null, null and 0 when there is none.
  virtual const char* fileName() const { return nullptr; }
  virtual const char* dirName() const { return nullptr; }
  virtual int32_t handle() const { return 0; }

  // One character; in text the indentation goes in front of the first character of a line.
  bool put(char character);

  // Raw bytes in any mode.
  void write(const void* buffer, int64_t itemSize, int64_t count);
  void writeBytes(const void* buffer, int64_t size) { write(buffer, 1, size); }

  // The io type.

  esm_IOType ioType() const { return ioTypeE; }
  bool isText() const { return ioTypeE == esm_IO_ASCII; }

  // Also resets the indentation.
  void setIOType(esm_IOType type);

  // Values.

  void write(bool value);
  void write(char value);  // the character itself in both forms
  void write(uint8_t value);
  void write(int8_t value);
  void write(uint16_t value);
  void write(int16_t value);
  void write(uint32_t value);
  void write(int32_t value);
  void write(int64_t value);
  void write(float value);
  void write(double value);
  void writeHex(uint32_t value);  // "0X1F" in text

  // The characters alone, in both forms.
  void write(const char* text) { writeChars(text); }
  void writeChars(std::string_view text);

  // Text.

  // Writes a label or any other layout text; does nothing in binary.
  esm_OutStream& label(std::string_view text);

  // In text a line of label and value; in binary the value alone.
  template <class T>
  void field(std::string_view text, const T& value) {
    (label(text) << value).label("\n");
  }

  // One tab more or fewer in front of the following lines.
  void indent() { ++depthE; }
  void outdent() { --depthE; }

  // A line feed and a flush.
  void newLine();

 protected:
  constexpr explicit esm_OutStream(esm_IOType type = esm_IO_ASCII) : ioTypeE(type) {}
  // Transfers no state.
  esm_OutStream& operator=(const esm_OutStream&) { return *this; }

 private:
  template <class T>
  void writeNumber(T value, const char* textFormat, const char* operation,
                   const char* subject = "binary value");

  esm_IOType ioTypeE;
  int32_t depthE = 0;
  bool atLineStartE = true;
};

// Writes a number, an enumeration (as int32) or anything with a `write` of its own. An enumeration
// with names, or a type without `write`, gets a plain overload beside its declaration.
template <class T>
esm_OutStream& operator<<(esm_OutStream& out, const T& value) {
  if constexpr (std::is_arithmetic_v<T>) {
    out.write(value);
  } else if constexpr (std::is_enum_v<T>) {
    out.write(static_cast<int32_t>(value));
  } else {
    value.write(out);
  }
  return out;
}

// The characters alone, in both forms.
inline esm_OutStream& operator<<(esm_OutStream& out, const char* text) {
  out.write(text);
  return out;
}

}  // namespace pictor
