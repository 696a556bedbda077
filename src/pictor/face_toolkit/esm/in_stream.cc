// Bytes, type detection, typed reads and errors. The lexer is in in_stream_text.cc.
#include "pictor/face_toolkit/esm/in_stream.h"

#include "pictor/face_toolkit/ert/ert_string.h"

namespace pictor {
namespace {

using namespace std::string_view_literals;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "binary values are stored as they lie");

constexpr size_t kMaxErrorLength = 1023;

struct ImageExtension {
  const char* extension;
  esm_IOType type;
};

constexpr ImageExtension kImageExtensions[] = {
    {"bmp", esm_IO_BMP},  {"ico", esm_IO_BMP},   {"jpg", esm_IO_JPEG}, {"jpeg", esm_IO_JPEG},
    {"tif", esm_IO_TIFF}, {"tiff", esm_IO_TIFF}, {"pgm", esm_IO_PGM},  {"ppm", esm_IO_PPM},
    {"png", esm_IO_PNG},  {"pnm", esm_IO_PNM},   {"tga", esm_IO_TGA},  {"gif", esm_IO_GIF},
    {"pcx", esm_IO_PCX},
};

thread_local int32_t nestingDepth = 0;

std::string cut(std::string text) {
  if (text.size() > kMaxErrorLength) text.resize(kMaxErrorLength);
  return text;
}

}  // namespace

int64_t esm_InStream::_read(void* buffer, int64_t size) {
  int64_t count = 0;
  for (; count < size && !eof(); ++count) static_cast<uint8_t*>(buffer)[count] = get();
  return count;
}

int64_t esm_InStream::_peek(void*, int64_t) {
  throw ert_NotImplementedError(
      "int64 esm_InStream::_peek( void*, int64 ): function is not implemented");
}

uint8_t esm_InStream::get() {
  const uint8_t byte = _get();
  if (byte == '\n') ++lineCountE;
  return byte;
}

bool esm_InStream::get(char& character) {
  if (eof()) return false;
  character = static_cast<char>(get());
  return true;
}

void esm_InStream::putBack(uint8_t byte) {
  if (byte == '\n') --lineCountE;
  _putBack(byte);
}

void esm_InStream::putBackText(std::string_view text) {
  for (size_t i = text.size(); i > 0; --i) putBack(static_cast<uint8_t>(text[i - 1]));
}

// A short block is a parse error, not a shorter count: the image and pixel readers that call this
// would otherwise keep the bytes that never came as if they had been read.
int64_t esm_InStream::read(void* buffer, int64_t itemSize, int64_t count) {
  int64_t size = 0;
  if (itemSize < 0 || count < 0 || __builtin_mul_overflow(itemSize, count, &size) ||
      _read(buffer, size) != size) {
    parseError(
        "int64 esm_InStream::read( void*, int64, int64 ): could not read %i items of %i bytes",
        count, itemSize);
  }
  return size;
}

int64_t esm_InStream::peek(void* buffer, int64_t itemSize, int64_t count) {
  return _peek(buffer, itemSize * count);
}

void esm_InStream::setIOType(esm_IOType type) {
  ioTypeE = type == esm_IO_DETECT ? detectIOType() : type;
  lineCountE = 0;
}

esm_IOType esm_InStream::detectIOType() {
  oldBinaryHeaderE = false;
  const ert_String extension = ert_String(fileName()).lowerCaseExtension();
  for (const ImageExtension& image : kImageExtensions) {
    if (extension == image.extension) return image.type;
  }

  constexpr size_t kBmpProbeSize = 7;  // up to the first reserved byte of the file header
  std::string start;
  for (char byte = 0; start.size() < kBmpProbeSize && get(byte);) start += byte;
  putBackText(start);
  if (start.empty()) return esm_IO_ASCII;

  const auto first = static_cast<uint8_t>(start[0]);
  if (first == 0) return static_cast<esm_IOType>(static_cast<uint8_t>(start[1]));
  if (first <= 3) {
    oldBinaryHeaderE = true;
    return static_cast<esm_IOType>(first + 2);
  }
  if (start.substr(0, 4) == "II*\0"sv || start.substr(0, 4) == "MM\0*"sv) return esm_IO_TIFF;
  if (start.substr(0, 2) == "BM" && start.size() == kBmpProbeSize && start.back() == 0) {
    return esm_IO_BMP;
  }
  return esm_IO_ASCII;
}

template <class T>
void esm_InStream::readNumber(T& value, const char* typeName) {
  if (!isText()) {
    // Single bytes are checked like wider values: a file cut inside a flag or a byte count would
    // otherwise read on as zeros and be taken for whole data.
    T stored;
    if (_read(&stored, sizeof stored) != sizeof stored) {
      parseError("void esm_InStream::read( %s& %sA ): could not read binary value", typeName,
                 typeName);
    }
    value = stored;
  } else if constexpr (std::is_floating_point_v<T>) {
    value = static_cast<T>(readDoubleAscii());
  } else if constexpr (std::is_signed_v<T>) {
    value = static_cast<T>(readIntAscii());
  } else {
    value = static_cast<T>(readUIntAscii());
  }
}

void esm_InStream::read(uint8_t& value) { readNumber(value, "uint8"); }
void esm_InStream::read(int8_t& value) { readNumber(value, "int8"); }
void esm_InStream::read(uint16_t& value) { readNumber(value, "uint16"); }
void esm_InStream::read(int16_t& value) { readNumber(value, "int16"); }
void esm_InStream::read(uint32_t& value) { readNumber(value, "uint32"); }
void esm_InStream::read(int32_t& value) { readNumber(value, "int32"); }
void esm_InStream::read(int64_t& value) { readNumber(value, "int64"); }
void esm_InStream::read(float& value) { readNumber(value, "float"); }
void esm_InStream::read(double& value) { readNumber(value, "double"); }

void esm_InStream::read(bool& value) {
  if (isText()) {
    readBoolAscii(value);
    return;
  }
  uint8_t byte = 0;
  readNumber(byte, "bool");
  value = byte != 0;
}

void esm_InStream::read(char& value) {
  if (isText()) {
    value = static_cast<char>(get());
  } else {
    readNumber(value, "char");
  }
}

int32_t esm_InStream::readCount(int64_t binaryItemSize) {
  const auto count = value<int32_t>();
  checkCount(count, binaryItemSize);
  return count;
}

void esm_InStream::checkCount(int64_t count, int64_t binaryItemSize) {
  const int64_t itemSize = isText() || binaryItemSize < 1 ? 1 : binaryItemSize;
  if (count < 0 || count > INT32_MAX || count > remaining() / itemSize) {
    parseError("count %i is negative or exceeds the data that follows", count);
  }
}

void esm_InStream::throwParseError(std::string message) const {
  std::string place;
  if (fileName()) place = ert_format(" in file '%s'", fileName());
  if (isText()) place += ert_format(fileName() ? ", line %i" : " in line %i", lineCountE + 1);
  throw ert_Error("%s", cut(ert_format("esm_InStream parse error%s:\n%s\n", place, message)));
}

esm_NestingGuard::esm_NestingGuard() {
  if (nestingDepth >= kMaxDepth) {
    throw ert_Error("objects or files are nested too deeply (does a file refer to itself?)");
  }
  ++nestingDepth;
}

esm_NestingGuard::~esm_NestingGuard() { --nestingDepth; }

}  // namespace pictor
