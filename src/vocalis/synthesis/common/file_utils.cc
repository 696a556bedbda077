#include "vocalis/synthesis/common/file_utils.h"

#include "base/strings.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra {
namespace {

constexpr size_t kMaxTokenLength = 8192;
constexpr size_t kLinePieceSize = 2048;

}  // namespace

std::string ReadToken(tts::FileResource& file) {
  std::string token;
  while (token.size() < kMaxTokenLength) {
    const int next = file.getc();
    if (next < 0) break;
    const auto c = static_cast<char>(next);
    if (!base::IsAsciiSpace(c) && !base::IsAsciiControl(c)) {
      token += c;
    } else if (!token.empty()) {
      break;
    }
  }
  return token;
}

bool ExpectToken(const char* expected, tts::FileResource& file) {
  const std::string token = ReadToken(file);
  if (token == expected) return true;
  FENRA_LOG_ERROR("Error in reading voice file. Expected '%s', got '%s'", expected, token.c_str());
  return false;
}

std::string ReadLine(tts::FileResource& file) {
  std::string line;
  ReadLine(file, &line);
  return line;
}

bool ReadLine(tts::FileResource& file, std::string* line) {
  line->clear();
  bool read_any = false;
  char buffer[kLinePieceSize];
  while (file.gets(buffer, sizeof buffer) != nullptr) {
    read_any = true;
    const std::string_view piece = buffer;
    line->append(piece);
    if (piece.size() < sizeof buffer - 1 || piece.back() == '\n') break;
  }
  StripWhitespace(*line);
  return read_any;
}

}  // namespace speech::fenra
