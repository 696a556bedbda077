// A small English front end, made by code, that the tests, the synthesizers and the example share:
// a phonology with the onsets and codas of English syllables, a lexicon of lower-case spellings
// with a "sil" entry, a letter-to-sound model for the words it lacks, an engine configuration, and
// a grammar archive whose "TOKENIZE_AND_CLASSIFY" rule reads everyday text and whose "ALL" rule
// says its numbers, money, times and dates in words (see english_grammar.h). Its pipeline
// tokenises and classifies (the stream "input"), verbalises, pronounces and gives events (the
// stream "controller_events").
#pragma once

#include <string>
#include <vector>

#include "vocalis/schemas/phonology/phonology_defs.pb.h"
#include "vocalis/schemas/pipeline/pipeline.pb.h"

namespace samples {

// The words of the lexicon with their pronunciations, such as {"forty", "f ao1 r . t iy0"}.
struct EnglishWord {
  const char* spelling;
  const char* pronunciation;
};
const std::vector<EnglishWord>& EnglishWords();

speech::tts::PhonologyDefinitions EnglishPhonology();

// The phonemes of the phonology, without stress.
std::vector<std::string> EnglishVowels();
std::vector<std::string> EnglishConsonants();

// The lexicon file: a MultiLexiconProto in text form.
std::string EnglishLexiconText();

// The grammar archive. With `compact_tokenizer` the tokenising rule is stored in a compact type
// that looks ahead on its input, as large voices store it. The archive is built from the rules,
// unless the environment variable kStoredEnglishGrammars names a folder, in which case it is read
// from there as write_english_grammars wrote it (ctest runs that at the start of each run, so that
// the test programs do not each build the same archives again); a folder without the archive ends
// the program with a message naming the file.
std::string EnglishGrammarArchive(bool compact_tokenizer = false);
inline constexpr char kStoredEnglishGrammars[] = "STORED_ENGLISH_GRAMMARS";
// Builds the archive from the rules, whatever kStoredEnglishGrammars says.
std::string BuildEnglishGrammarArchive(bool compact_tokenizer = false);
// The archive's file name in the folder that kStoredEnglishGrammars names.
std::string EnglishGrammarArchiveName(bool compact_tokenizer);

// The engine configuration in text form. With `spec_serializer` the verbaliser writes tokens as the
// serialisation spec file says instead of by reflection.
std::string EnglishEngineConfigText(bool spec_serializer = false);
std::string EnglishSerializeSpecText();

// Writes the files above into `folder`, which must exist; the model is "g2p.fst".
void WriteEnglishFrontEnd(const std::string& folder, bool spec_serializer = false,
                          bool compact_tokenizer = false);

// The pipeline over the files that WriteEnglishFrontEnd() wrote, its paths relative to the data
// directory given to the controller.
sarno::PipelineDef EnglishPipeline(const std::string& subfolder = "");

}  // namespace samples
