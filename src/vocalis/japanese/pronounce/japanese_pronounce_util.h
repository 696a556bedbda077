// What both Japanese pronouncers share: the voice's mora table, which gives every mora (a hiragana
// string) its phonemes, the cutting of a reading into morae, and the rules that turn each
// long-vowel mark "ー" into the long vowel of the mora before it.
//
// Mora table file: UTF-8 lines of a mora, a tab and its phonemes separated by blanks. Blank lines
// and lines that begin with "#" are skipped; runs of tabs or blanks count as one; fields after the
// second are ignored; the first line of a mora wins.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/japanese/text/chunk_splitter.h"

namespace speech::tts::japanese {

using MoraTable = std::map<std::string, std::vector<std::string>>;

// Whether a line whose phoneme field holds only blanks is malformed. The word pronouncer keeps its
// mora with no phonemes, for which it then logs; the phrase pronouncer refuses the table.
enum class EmptyPhonemes { kKept, kMalformed };

// Replaces `table` with the file's entries. Logs the first malformed line and fails.
bool LoadMoraPhonemes(FileResource* file, MoraTable* table, EmptyPhonemes empty);

// Each "ー" after the first mora becomes the long vowel that the mora before it ends in, "ん"
// after "ん", or "sil" when neither fits.
void ResolveLongVowelMarks(std::vector<std::string>* moras);

class JapanesePronounceUtil {
 public:
  // Null when the splitter cannot be built (logged).
  static std::unique_ptr<JapanesePronounceUtil> Create(MoraTable table);

  // The reading and accent of a word id "reading_accent", or of a bare valid reading (accent 0).
  // Logs the invalid id and fails otherwise.
  static bool GetPronunciationAndAccent(const std::string& word_id, std::string* reading,
                                        int32_t* accent);

  // The longest table keys that match, a single character where none does; keys that hold "ー"
  // never match, so every mark stands alone. Long-vowel marks are not resolved. An empty reading
  // gives no morae, after the splitter's error line.
  std::vector<std::string> SplitMoras(const std::string& reading) const;

  // The phonemes of a mora: "sil" for "ー" and "sil", the table's list otherwise. Null for a mora
  // that the table lacks, after an error line.
  const std::vector<std::string>* MoraPhonemes(const std::string& mora) const;

  const MoraTable& table() const { return table_; }

 private:
  JapanesePronounceUtil(MoraTable table,
                        std::unique_ptr<::speech::japanese::ChunkSplitter> splitter)
      : table_(std::move(table)), splitter_(std::move(splitter)) {}

  MoraTable table_;
  std::unique_ptr<::speech::japanese::ChunkSplitter> splitter_;
};

}  // namespace speech::tts::japanese
