#include "vocalis/synthesis/hmm/voice/voice_sections.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/storage/stored_bytes.h"
#include "vocalis/synthesis/common/file_utils.h"
#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra::hmm {

bool ReadSection(tts::FileResource& file, const std::string& name, std::string* text, bool report) {
  if (ReadToken(file) != OpeningTag(name)) {
    if (report) FENRA_LOG_ERROR("Opening tag \"%s\" not found", name.c_str());
    return false;
  }
  text->clear();
  const std::string closing = ClosingTag(name);
  for (std::string line; ReadLine(file, &line);) {
    if (line == closing && !file.eof()) return true;
    if (line == closing) break;  // A closing tag without its line end is not one.
    if (!text->empty()) *text += "\n";
    *text += line;
  }
  FENRA_LOG_ERROR("Closing tag \"%s\" not found", name.c_str());
  return false;
}

bool ReadSectionInt(tts::FileResource& file, const std::string& name, int* value, bool report) {
  std::string text;
  if (!ReadSection(file, name, &text, report)) return false;
  *value = StringToInt(text);
  return true;
}

bool ReadSectionFloat(tts::FileResource& file, const std::string& name, float* value, bool report) {
  std::string text;
  if (!ReadSection(file, name, &text, report)) return false;
  *value = StringToFloat(text);
  return true;
}

bool NextTokenIs(tts::FileResource& file, const std::string& token) {
  const int64_t position = file.tell();
  const bool found = ReadToken(file) == token;
  file.seek(SEEK_SET, position);
  return found;
}

bool WritePaddedLine(tts::FileResource& file, const std::string& text) {
  const size_t blanks = 3 + (text.size() % 4 == 0 ? 0 : 4 - text.size() % 4);
  const std::string piece = std::string(blanks, ' ') + text + "\n";
  return WriteBytes(file, piece.data(), piece.size());
}

bool WriteSection(tts::FileResource& file, const std::string& name, const std::string& value) {
  return WritePaddedLine(file, OpeningTag(name) + "\n" + value + "\n" + ClosingTag(name));
}

}  // namespace speech::fenra::hmm
