#include "vocalis/lexicon/lexicon.h"

#include "base/logging.h"
#include "vocalis/lexicon/binary_lexicon.h"
#include "vocalis/lexicon/compressed_lexicon.h"
#include "vocalis/lexicon/multi_lexicon.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/synthesis/common/file_utils.h"

namespace speech::tts {
namespace {

// The end of a binary file's header, such as "Format 06".
bool ReadBinaryFormat(FileResource* fr, Lexicon::Type* type) {
  const std::string field = fenra::ReadToken(*fr);
  const std::string format = fenra::ReadToken(*fr);
  if (field != "Format" && field != "Version") {
    LOG(ERROR) << "Bad Header in lexicon file, expected 'Format' field";
    return false;
  }
  if (format != "05" && format != "06") {
    LOG(ERROR) << "Lexicon cannot be parsed: Unsupported format: " << format;
    return false;
  }
  *type = format == "05" ? Lexicon::kCompressed : Lexicon::kBinary;
  return true;
}

template <typename Kind>
std::unique_ptr<Lexicon> Loaded(std::unique_ptr<Kind> lexicon, FileResource* fr) {
  if (lexicon->Load(fr)) return lexicon;
  LOG(ERROR) << "Failed to load lexicon!";
  return nullptr;
}

}  // namespace

bool Lexicon::ReadType(FileResource* fr, Type* type) {
  fr->rewind();
  const std::string first = fenra::ReadToken(*fr);
  const std::string second = fenra::ReadToken(*fr);
  const bool is_multi = second == "\"MultiLexicon\"";
  if (first == "header:" && (is_multi || second == "\"CombinedLexicon\"")) {
    fr->rewind();
    *type = is_multi ? kMulti : kCombined;
    return true;
  }
  if (first != "QUINTELO_VESK" && first != "QuinteloVeskFile") {
    LOG(ERROR) << "Bad Header in lexicon file";
    return false;
  }
  if (second != "lexicon" && second != "Lexicon") {
    LOG(ERROR) << "File is not a lexicon file";
    return false;
  }
  return ReadBinaryFormat(fr, type);
}

std::unique_ptr<Lexicon> ReadLexicon(const Phonology* phonology, FileResource* fr) {
  Lexicon::Type type;
  if (!Lexicon::ReadType(fr, &type)) {
    LOG(ERROR) << "Failed to read lexicon type!";
    return nullptr;
  }
  switch (type) {
    case Lexicon::kCompressed:
      return Loaded(std::make_unique<CompressedLexicon>(phonology), fr);
    case Lexicon::kBinary:
      return Loaded(std::make_unique<BinaryLexicon>(phonology), fr);
    case Lexicon::kMulti:
      return Loaded(std::make_unique<MultiLexicon>(), fr);
    default:
      LOG(ERROR) << "Bad lexicon (bad type - invalid or obsolete)!";
      return nullptr;
  }
}

void AddEntryToWord(const Phonology& phonology, const std::string& id, const std::string& spelling,
                    int spelling_index, int pronunciation_index, const std::string& pronunciation,
                    LexicalWord* word) {
  word->SetId(id);
  word->AddSpelling(phonology.GetDefinitions().language() + "." + std::to_string(spelling_index),
                    spelling);
  LexicalPronunciation parsed(&phonology.GetLegalVowels());
  parsed.Parse(pronunciation);
  word->AddPronunciation(phonology.GetLocale() + "." + std::to_string(pronunciation_index),
                         std::move(parsed));
}

}  // namespace speech::tts
