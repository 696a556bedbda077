// Everything the sequence analyzer needs for a language: the tag inventory, the suffix lexicon that
// proposes candidate analyses, and the models that choose among them.
//
// A pack file holds, with no padding, alignment, magic number or version: a MarisaDictionary whose
// key i is line i of the tag inventory, an int32 lexicon type (1, the suffix lexicon), the suffix
// lexicon, and the model suite.
#pragma once

#include <memory>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/morphology/config/config.h"
#include "vocalis/morphology/grad_boost/model_suite.h"
#include "vocalis/morphology/lexicon/suffix_lexicon.h"
#include "vocalis/storage/marisa_dictionary.h"

namespace speech::tts::nlp::morphology {

// The tag inventory of a pack, with the dictionary of lines that it was read from.
class Config : public ::nlp::morphology::Config {
 public:
  // Logs why it fails. A malformed line is broken voice data and ends the process.
  bool Load(FileResource& file);

 private:
  speech::fenra::MarisaDictionary lines_;
};

// Analyzers and creators hold plain pointers into a pack, which must outlive them.
class MorphologyPack {
 public:
  // Reads the parts in order and keeps the file, whose memory they may borrow. Logs why it fails;
  // the parts read before a failure stay.
  bool Load(std::unique_ptr<FileResource> file);

  // Null until they have been read.
  const Config* config() const { return config_.get(); }
  const MorphologicalLexicon* lexicon() const { return lexicon_.get(); }
  const grad_boost::ModelSuite* models() const { return models_.get(); }

 private:
  static constexpr int32_t kSuffixLexicon = 1;

  std::unique_ptr<FileResource> file_;
  std::unique_ptr<Config> config_;
  std::unique_ptr<MorphologicalLexicon> lexicon_;
  std::unique_ptr<grad_boost::ModelSuite> models_;
};

}  // namespace speech::tts::nlp::morphology
