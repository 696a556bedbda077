#include "vocalis/lexicon/coded_lexicon.h"

#include "vocalis/framework/log/require.h"

namespace speech::tts {

bool CodedLexicon::GetWord(const std::string& id, LexicalWord* word) const {
  // The caller may be asking for the word's own id, which clearing would empty.
  const std::string wanted = id;
  word->Clear();
  // An empty id names no word: read as a number, as a compressed lexicon reads ids of digits, it
  // would give code 0 and so the pronunciations of whichever word was coded first.
  if (wanted != kSilence) return !wanted.empty() && GetStoredWord(wanted, word);
  AddEntryToWord(*phonology_, kSilence, kSilence, 0, 0, kSilence, word);
  word->SetSyntax(LexiconProto::Entry::SILENCE);
  return true;
}

std::string CodedLexicon::SpellingKey(const std::string& spelling, int index) {
  return index == 0 ? spelling : spelling + std::to_string(index);
}

void CodedLexicon::LogBrokenSpelling(const std::string& spelling) {
  LOG(ERROR) << "spelling \"" << spelling << "\": Failed to restore word ID from key";
}

bool CodedLexicon::ReadHeader(FileResource* fr, Type own_type) {
  REQUIRE(Lexicon::ReadType(fr, &type_));
  LOG_IF(ERROR, type_ != own_type) << "Wrong type of lexicon!";
  return type_ == own_type;
}

bool CodedLexicon::DecodeWord(const std::string& id, uint32_t code, LexicalWord* word) const {
  std::vector<Phonemes> pronunciations;
  LexicalWord::Syntax syntax;
  if (!pron_coder_.Decode(code, &pronunciations, &syntax)) return false;
  for (size_t i = 0; i < pronunciations.size(); ++i) {
    AddEntryToWord(*phonology_, id, id, 0, i, JoinPhonemes(pronunciations[i]), word);
  }
  word->SetSyntax(syntax);
  return true;
}

}  // namespace speech::tts
