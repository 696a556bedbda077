// Writers of the two binary lexicon formats, which the library only reads.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vocalis/schemas/phonology/lexicon.pb.h"

namespace test_support {

// The files that hold the entries of the message. Homographs and pronunciations keep its order. In
// the format "05" only homographs keep their word ids.
std::string BinaryLexiconFile(const speech::tts::LexiconProto& lexicon);
std::string CompressedLexiconFile(const speech::tts::LexiconProto& lexicon,
                                  const std::vector<std::string>& removed_spellings = {});

// The blocks of which those are made, for files that no sound writer would produce.

using ValuesByKey = std::map<std::string, uint32_t>;

// Sets `ids` to the id that the trie gave each key, which owes nothing to their order.
std::string DictionaryBlock(const std::vector<std::string>& keys, ValuesByKey* ids = nullptr);
std::string ArrayBlock(const std::vector<uint32_t>& values);
std::string KeyValueBlock(const ValuesByKey& values);

}  // namespace test_support
