// The interface through which the engine looks words up, by id or by spelling, and the reader that
// makes the right kind of lexicon from a file.
//
// Ids and spellings are compared byte for byte. Any number of threads may look up at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vocalis/lexicon/phonology/lexical_word.h"

namespace speech::tts {

class FileResource;
class Phonology;

class Lexicon {
 public:
  enum Type {
    kCombined = 0,    // One LexiconProto, of which a FlexibleLexicon is made; no file is read so.
    kCompressed = 1,  // The binary format "05".
    kBinary = 2,      // The binary format "06".
    kMulti = 3,       // A MultiLexiconProto in text form.
    kUnset = 4,
  };

  // Reads the header. It leaves a binary file at its body, which follows the header after exactly
  // one separating byte, and a text file at its start. Logs a failure.
  static bool ReadType(FileResource* fr, Type* type);

  virtual ~Lexicon() = default;
  Lexicon(const Lexicon&) = delete;
  Lexicon& operator=(const Lexicon&) = delete;

  Type type() const { return type_; }

  // Both are false when there is no such entry. Homographs share a spelling.
  virtual bool GetWord(const std::string& id, LexicalWord* word) const = 0;
  virtual bool GetWordsFromSpelling(const std::string& spelling,
                                    std::vector<LexicalWord>* words) const = 0;

  virtual bool HasWord(const std::string& id) const = 0;
  virtual bool HasSpelling(const std::string& spelling) const = 0;

  // The binary formats do not know their number of words: they log so and give -1.
  virtual int NumWords() const = 0;

  // In characters.
  virtual int LongestSpellingLength() const = 0;

 protected:
  explicit Lexicon(Type type = kUnset) : type_(type) {}

  Type type_;
};

// Logs and returns null on failure. The phonology and the file must outlive the lexicon, which uses
// a memory-backed file in place.
std::unique_ptr<Lexicon> ReadLexicon(const Phonology* phonology, FileResource* fr);

// Sets the word's id, and adds a spelling under an id such as "en.0" and a pronunciation under one
// such as "en-US.0". A pronunciation that does not parse is logged and added as far as it got.
void AddEntryToWord(const Phonology& phonology, const std::string& id, const std::string& spelling,
                    int spelling_index, int pronunciation_index, const std::string& pronunciation,
                    LexicalWord* word);

}  // namespace speech::tts
