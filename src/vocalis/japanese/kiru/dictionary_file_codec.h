// The sectioned dictionary file inside a tokenizer image: a 32-bit magic and named sections.
//
// Little-endian: uint32 magic 20110701, then per section a uint32 data length L, the name with a
// NUL, padding to a multiple of 4, L data bytes and padding to a multiple of 4; L = 0 ends the
// list. Padding bytes mean nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace speech::kiru {

struct DictionaryFileSection {
  std::string name;
  std::string_view data;  // inside the image
};

class DictionaryFileCodec {
 public:
  static constexpr uint32_t filemagic_ = 0x0132DD6D;

  // A wrong magic or a section running past the image fails the read, logged.
  bool ReadSections(const char* image, size_t length,
                    std::vector<DictionaryFileSection>* sections) const;

  // The file of the sections, its padding pseudo-random.
  std::string WriteSections(const std::vector<DictionaryFileSection>& sections) const;

  // The data of the section named `name`, or null.
  static const DictionaryFileSection* Find(const std::vector<DictionaryFileSection>& sections,
                                           std::string_view name);

  void set_verbose(bool verbose) { verbose_ = verbose; }

 private:
  bool verbose_ = false;
};

}  // namespace speech::kiru
