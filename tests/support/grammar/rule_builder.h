// Builds grammar rules over bytes, and the archives that hold them:
//
//   using namespace nlp_fst::rules;
//   const Rule digit = Union({Cross("1", "one"), Cross("2", "two")});
//   const Rule number = Concatenate({digit, Closure(Concatenate({Cross("", " "), digit}))});
//   const std::string image = ArchiveImage({{"NUMBER", number}});
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vocalis/fst/vector_fst.h"
#include "vocalis/grammar/grm_manager.h"

namespace nlp_fst::rules {

using Rule = StdVectorFst;

// Reads `input` and writes `output`, at the cost `weight`. Either may be empty.
Rule Cross(std::string_view input, std::string_view output, float weight = 0);
// Reads `text` and writes it again.
Rule Copy(std::string_view text, float weight = 0);
// Copies one byte that is, or is not, among `bytes`. The byte 0 is epsilon and never copied.
Rule CopyAnyOf(std::string_view bytes, float weight = 0);
Rule CopyAnyExcept(std::string_view bytes, float weight = 0);

Rule Concatenate(const std::vector<Rule>& rules);
Rule Union(const std::vector<Rule>& rules);
// Any number of times, none included; at least once; at most once.
Rule Closure(const Rule& rule);
Rule OneOrMore(Rule rule);
Rule Optional(const Rule& rule);

// `count` distinct words of 3 to 9 letters from a to z, each followed by a space; the same ones
// on every call.
std::vector<std::string> RandomWords(size_t count);

// An archive entry: a rule of any type that can be written.
struct NamedRule {
  NamedRule(std::string name, const StdFst& rule) : name(std::move(name)), rule(rule.Copy()) {}

  std::string name;
  std::shared_ptr<const StdFst> rule;
};

// The bytes of an archive file.
std::string ArchiveImage(const std::vector<NamedRule>& rules);

// A manager loaded with that archive.
std::unique_ptr<speech::tts::GrmManager> MakeGrammar(const std::vector<NamedRule>& rules);

}  // namespace nlp_fst::rules
