#include "vocalis/fst/io/binary_io.h"

#include <algorithm>

#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util"

namespace nlp_fst {
namespace {

std::streamsize PaddingAfter(std::streamoff position) {
  return static_cast<std::streamsize>((kArchAlignment - position % kArchAlignment) %
                                      kArchAlignment);
}

}  // namespace

bool ReadValue(std::istream& stream, std::string* text) {
  text->clear();
  int32_t size = 0;
  return ReadValue(stream, &size) && ReadBytes(stream, std::max(size, 0), text);
}

void WriteString(std::ostream& stream, std::string_view text) {
  WriteValue(stream, static_cast<int32_t>(text.size()));
  stream.write(text.data(), text.size());
}

bool ReadBytes(std::istream& stream, uint64_t size, std::string* bytes) {
  constexpr uint64_t kStepBytes = 1 << 16;
  bytes->clear();
  while (stream && bytes->size() < size) {
    const size_t filled = bytes->size();
    const auto step = static_cast<size_t>(std::min(kStepBytes, size - filled));
    bytes->resize(filled + step);
    stream.read(bytes->data() + filled, step);
    bytes->resize(filled + stream.gcount());
  }
  return !stream.fail();
}

bool ReadCount(std::istream& stream, int64_t* count) {
  if (ReadValue(stream, count) && *count < 0) stream.setstate(std::ios::failbit);
  return !stream.fail();
}

std::optional<uint64_t> RemainingBytes(std::istream& stream) {
  const std::streamoff position = stream.tellg();
  if (position < 0) return std::nullopt;
  const std::streamoff end = stream.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in);
  if (end < 0) return std::nullopt;
  stream.seekg(position);
  return std::max<std::streamoff>(end - position, 0);
}

bool AlignInput(std::istream& stream) {
  char padding[kArchAlignment];
  const std::streamoff position = stream.tellg();
  if (position >= 0 && stream.read(padding, PaddingAfter(position))) return true;
  LOG(ERROR) << "AlignInput: Can't determine stream position";
  return false;
}

bool AlignOutput(std::ostream& stream) {
  constexpr char kZeros[kArchAlignment] = {};
  const std::streamoff position = stream.tellp();
  if (position >= 0 && stream.write(kZeros, PaddingAfter(position))) return true;
  LOG(ERROR) << "AlignOutput: Can't determine stream position";
  return false;
}

}  // namespace nlp_fst
