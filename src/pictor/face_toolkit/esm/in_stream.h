// The input side of the toolkit's object streams: typed reads and the lexer of the text form, on
// top of the few byte operations that a concrete stream provides.
//
// Binary values are raw little-endian bytes, and reading one past the end is a parse error. In
// text, white space and '#' comments may stand before any number, label or keyword, and a number
// without digits reads as 0. Every failure is a thrown ert_Error.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "pictor/face_toolkit/ert/ptr.h"
#include "pictor/face_toolkit/esm/io_type.h"

namespace pictor {

class esm_InStream : public ert_RefCounter {
 public:
  esm_InStream(const esm_InStream&) = delete;

  // Bytes. The operations with an underscore bypass the line counter.

  virtual bool isOpen() const = 0;
  virtual bool eof() const = 0;
  virtual uint8_t _get() = 0;   // 0 at the end
  virtual uint8_t _peek() = 0;  // 0 at the end
  virtual void _putBack(uint8_t byte) = 0;
  virtual int64_t _read(void* buffer, int64_t size);  // returns how many bytes there were
  virtual int64_t _peek(void* buffer, int64_t size);
  virtual int64_t seekg(int64_t index, int32_t seekType) = 0;  // returns the new position
  virtual int64_t tellg() const = 0;

  // How many bytes are left.
  virtual int64_t remaining() const = 0;

  // The file behind the stream: null, null and 0 when there is none.
  virtual const char* fileName() const { return nullptr; }
  virtual const char* dirName() const { return nullptr; }
  virtual int32_t handle() const { return 0; }

  // The next byte, or 0 at the end.
  uint8_t get();
  uint8_t peek() { return _peek(); }
  void putBack(uint8_t byte);

  // False at the end of the stream.
  bool get(char& character);

  // Reads `count` items of raw bytes in any mode and returns their size. Too few are a parse error.
  int64_t read(void* buffer, int64_t itemSize, int64_t count);
  void readBytes(void* buffer, int64_t size) { read(buffer, 1, size); }

  // Copies raw bytes without consuming them and returns how many there were.
  int64_t peek(void* buffer, int64_t itemSize, int64_t count);

  // The io type.

  esm_IOType ioType() const { return ioTypeE; }
  bool isText() const { return ioTypeE == esm_IO_ASCII; }

  // Whether detection found the old binary header.
  bool hasOldBinaryHeader() const { return oldBinaryHeaderE; }

  // Stores the type, or the detected one for esm_IO_DETECT, and resets the line counter.
  void setIOType(esm_IOType type);

  // Judges by the file name's extension, then by the first bytes, and consumes nothing.
  esm_IOType detectIOType();

  // The number of line feeds consumed.
  int32_t lineCount() const { return lineCountE; }

  // Values. Text integers are cut to the width of the target.

  void read(bool& value);
  void read(char& value);  // the next raw character in both forms
  void read(uint8_t& value);
  void read(int8_t& value);
  void read(uint16_t& value);
  void read(int16_t& value);
  void read(uint32_t& value);
  void read(int32_t& value);
  void read(int64_t& value);
  void read(float& value);
  void read(double& value);

  // Reads any value that `>>` can.
  template <class T>
  T value() {
    T result{};
    *this >> result;
    return result;
  }

  // Expects a label in text, without the white space around it; does nothing in binary.
  esm_InStream& label(std::string_view text);

  // Reads what esm_OutStream::field wrote.
  template <class T>
  void field(std::string_view text, T& target) {
    label(text) >> target;
  }

  // Reads an int32 count of items and checks it with checkCount.
  int32_t readCount(int64_t binaryItemSize = 1);

  // Raises a parse error unless `count` items can still follow, each taking at least
  // `binaryItemSize` bytes in binary and one in text. Call it before a stored count sizes anything.
  void checkCount(int64_t count, int64_t binaryItemSize = 1);

  // Text.

  void skipWhiteSpace();        // blanks, tabs, line ends and comments
  void skipSpace();             // the same, but a '#' stops it
  void skipBlanks();            // blanks and tabs
  void skipTo(char character);  // stops in front of the character

  // Skips white space; consumes `text` if it follows. There is no test for a word boundary.
  bool match(std::string_view text);
  bool lookAhead(std::string_view text);  // the same, leaving the text in the stream
  void expect(std::string_view text);     // the same, but a mismatch is a parse error

  // For lists that the end of the stream may close: matches `terminator` or the end.
  bool matchOrEnd(std::string_view terminator) { return match(terminator) || eof(); }

  // Stores at most capacity - 1 characters and a zero; stops in front of any of the delimiters.
  void readUntil(char* buffer, int32_t capacity, const char* delimiters);
  void peekUntil(char* buffer, int32_t capacity, const char* delimiters);

  int32_t readSign();
  // Decimal digits, or hexadecimal ones behind "0x". The value wraps at 64 bits. The count is that
  // of the digits themselves, not of the characters consumed: a run ended by the zero byte of an
  // exhausted stream or of a text's terminator, which is consumed with it, would otherwise count
  // that byte too, and a fraction scaled by it, "1.5" read from a C string, would come out as 1.05.
  uint64_t readDigits(bool* isHex = nullptr, int32_t* digitCount = nullptr);
  int32_t readExponent();
  uint64_t readUIntAscii();  // a '-' gives 0 and leaves the digits unread
  int64_t readIntAscii();
  double readDoubleAscii();
  bool readBoolAscii(bool& value);

  // Throws an ert_Error that frames the message with the file name and, in text, the line.
  template <class... Args>
  [[noreturn]] void parseError(const char* format, const Args&... args) const {
    throwParseError(ert_format(format, args...));
  }

 protected:
  esm_InStream() = default;
  // Transfers no state.
  esm_InStream& operator=(const esm_InStream&) { return *this; }

 private:
  [[noreturn]] void throwParseError(std::string message) const;
  void putBackText(std::string_view text);
  bool matchHexPrefix();
  void dropNumberEnd();
  double readWholePart();
  double readFraction();

  template <class T>
  void readNumber(T& value, const char* typeName);

  esm_IOType ioTypeE = esm_IO_DETECT;
  bool oldBinaryHeaderE = false;
  int32_t lineCountE = 0;
};

// Reads a number, an enumeration (as int32) or anything with a `read` of its own. An enumeration
// with names, or a type without `read`, gets a plain overload beside its declaration.
template <class T>
esm_InStream& operator>>(esm_InStream& in, T& value) {
  if constexpr (std::is_arithmetic_v<T>) {
    in.read(value);
  } else if constexpr (std::is_enum_v<T>) {
    value = static_cast<T>(in.value<int32_t>());
  } else {
    value.read(in);
  }
  return in;
}

// Bounds the depth of nested objects and files on this thread, so that deep or self-referring
// input is an ert_Error and not a stack overflow. One lives in every call that can recurse.
class esm_NestingGuard {
 public:
  static constexpr int32_t kMaxDepth = 400;

  esm_NestingGuard();
  ~esm_NestingGuard();
  esm_NestingGuard(const esm_NestingGuard&) = delete;
  esm_NestingGuard& operator=(const esm_NestingGuard&) = delete;
};

}  // namespace pictor
