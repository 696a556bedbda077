// The resource "LexiconResource": a lexicon and the open file that it stands on.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/framework/resources/resource_manager.h"
#include "vocalis/lexicon/lexicon.h"

namespace speech::tts {

class LexiconResource {
 public:
  // `source` may be null for a lexicon that needs no file.
  explicit LexiconResource(std::unique_ptr<Lexicon> lexicon,
                           std::unique_ptr<FileResource> source = nullptr)
      : source_(std::move(source)), lexicon_(std::move(lexicon)) {}

  const Lexicon* lexicon() const { return lexicon_.get(); }

 private:
  // In this order, so that the lexicon, which may point into its file's bytes or read from the
  // file, is gone before the file closes; nothing else sees which of the two goes first.
  const std::unique_ptr<FileResource> source_;
  const std::unique_ptr<Lexicon> lexicon_;
};

// Borrows the lexicon of the named resource. Fails as ResourceManager::GetResource does.
sarno::Res GetLexiconResource(const sarno::ResourceManager& manager, const std::string& name,
                              const Lexicon** lexicon);

}  // namespace speech::tts
