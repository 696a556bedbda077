#include "vocalis/morphology/lexicon/morphology_pack.h"

#include "base/logging.h"

namespace speech::tts::nlp::morphology {

bool Config::Load(FileResource& file) {
  if (!lines_.Read(file)) {
    LOG(ERROR) << "Failed to load dictionary!";
    return false;
  }
  for (int line_num = 0; line_num < lines_.Size(); ++line_num) {
    std::string line;
    if (!lines_.KeyOf(line_num, &line)) {
      LOG(ERROR) << "Failed to restore key " << line_num;
      return false;
    }
    // The lines are voice data: a malformed one ends the process.
    ParseLine(line, line_num);
  }
  return true;
}

bool MorphologyPack::Load(std::unique_ptr<FileResource> file) {
  file_ = std::move(file);
  auto config = std::make_unique<Config>();
  if (!config->Load(*file_)) {
    LOG(ERROR) << "Failed to load configuration!";
    return false;
  }
  config_ = std::move(config);

  int32_t lexicon_type;
  if (!speech::fenra::ReadField(*file_, &lexicon_type)) {
    LOG(ERROR) << "Failed to read lexicon type!";
    return false;
  }
  if (lexicon_type != kSuffixLexicon) {
    LOG(ERROR) << "Unknown lexicon type: " << lexicon_type;
    return false;
  }
  auto lexicon = std::make_unique<SuffixLexicon>();
  if (!lexicon->Load(*file_)) {
    LOG(ERROR) << "Failed to load suffix lexicon!";
    return false;
  }
  lexicon_ = std::move(lexicon);

  auto models = std::make_unique<grad_boost::ModelSuite>();
  if (!models->Load(*file_)) {
    LOG(ERROR) << "Failed to load models!";
    return false;
  }
  models_ = std::move(models);
  return true;
}

}  // namespace speech::tts::nlp::morphology
