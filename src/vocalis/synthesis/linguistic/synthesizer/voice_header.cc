#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"

#include <cstring>
#include <string>

#include "base/strings.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/file_utils.h"

namespace speech::fenra {

int ReadVoiceHeader(VoiceInfo* info, tts::FileResource& file) {
  info->type = kNoVoiceType;
  const std::string line = ReadLine(file);
  const size_t word_length = std::strlen(kVoiceHeaderWord);
  if (line.size() == word_length + 1 && line.compare(0, word_length, kVoiceHeaderWord) == 0) {
    const char digit = line.back();
    if (digit >= '0' && digit <= '3') info->type = digit - '0';
    return info->type;
  }
  // A resource that has handed out its last byte may not say so until it is read once more, so
  // nothing left to read counts as its end as well.
  if (line.empty() && (file.eof() || file.remaining() == 0)) return info->type;
  FENRA_LOG_ERROR("Invalid voice header \"%s\" in file \"%s\"", line.c_str(), file.path().c_str());
  return info->type;
}

bool WriteVoiceHeader(const VoiceInfo& info, tts::FileResource& file) {
  const std::string line = base::FormatToString("%s%d\r\n", kVoiceHeaderWord, info.type);
  return file.write(line.data(), 1, line.size()) == static_cast<int64_t>(line.size());
}

}  // namespace speech::fenra
