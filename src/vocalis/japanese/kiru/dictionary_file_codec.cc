#include "vocalis/japanese/kiru/dictionary_file_codec.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "vocalis/japanese/kiru/logging.h"
#include "vocalis/japanese/kiru/text_util.h"

#undef LOG_SOURCE
#define LOG_SOURCE "ime/kiru/dictionary/file/codec"

namespace speech::kiru {
namespace {

constexpr size_t kWord = 4;

size_t Padding(size_t length) { return (kWord - length % kWord) % kWord; }

void AppendPadding(size_t count, std::string* out) {
  for (size_t i = 0; i < count; ++i) out->push_back(static_cast<char>(RandomBelow(256)));
}

}  // namespace

bool DictionaryFileCodec::ReadSections(const char* image, size_t length,
                                       std::vector<DictionaryFileSection>* sections) const {
  sections->clear();
  if (length < kWord || base::LoadLittleEndian<uint32_t>(image) != filemagic_) {
    KIRU_LOG(ERROR) << "invalid dictionary file magic (recompile dictionary?)";
    return false;
  }
  size_t offset = kWord;
  while (true) {
    if (length - offset < kWord) {
      KIRU_LOG(ERROR) << "the dictionary file ends inside a section length";
      return false;
    }
    const uint32_t data_length = base::LoadLittleEndian<uint32_t>(image + offset);
    offset += kWord;
    if (data_length == 0) return true;
    const void* nul = memchr(image + offset, '\0', length - offset);
    if (nul == nullptr) {
      KIRU_LOG(ERROR) << "a section name runs past the dictionary file";
      return false;
    }
    const size_t name_length = static_cast<const char*>(nul) - (image + offset);
    std::string name(image + offset, name_length);
    offset += name_length + 1 + Padding(name_length + 1);
    if (offset > length || length - offset < data_length) {
      KIRU_LOG(ERROR) << "section " << name << " runs past the dictionary file";
      return false;
    }
    if (verbose_) KIRU_LOG(INFO) << "section=" << name << " length=" << data_length;
    sections->push_back({std::move(name), std::string_view(image + offset, data_length)});
    offset += data_length;
    offset = std::min(offset + Padding(data_length), length);
  }
}

std::string DictionaryFileCodec::WriteSections(
    const std::vector<DictionaryFileSection>& sections) const {
  std::string out;
  base::AppendLittleEndian(filemagic_, &out);
  for (const DictionaryFileSection& section : sections) {
    base::AppendLittleEndian(static_cast<uint32_t>(section.data.size()), &out);
    out += section.name;
    out.push_back('\0');
    AppendPadding(Padding(section.name.size() + 1), &out);
    out += section.data;
    AppendPadding(Padding(section.data.size()), &out);
  }
  base::AppendLittleEndian(uint32_t{0}, &out);
  return out;
}

const DictionaryFileSection* DictionaryFileCodec::Find(
    const std::vector<DictionaryFileSection>& sections, std::string_view name) {
  for (const DictionaryFileSection& section : sections) {
    if (section.name == name) return &section;
  }
  return nullptr;
}

}  // namespace speech::kiru
