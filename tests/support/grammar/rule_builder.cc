#include "tests/support/grammar/rule_builder.h"

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include "vocalis/fst/algorithms/rational.h"
#include "vocalis/grammar/far_reader.h"

namespace nlp_fst::rules {
namespace {

Label ByteAt(std::string_view text, size_t i) {
  return i < text.size() ? static_cast<uint8_t>(text[i]) : kEpsilon;
}

Rule CopyOneByte(std::string_view bytes, bool listed, float weight) {
  Rule rule;
  rule.SetStart(rule.AddState());
  const StateId end = rule.AddState();
  rule.SetFinal(end);
  for (Label byte = 1; byte <= 0xFF; ++byte) {
    const bool is_listed = bytes.find(static_cast<char>(byte)) != std::string_view::npos;
    if (is_listed == listed) rule.AddArc(rule.Start(), StdArc(byte, byte, weight, end));
  }
  return rule;
}

}  // namespace

Rule Cross(std::string_view input, std::string_view output, float weight) {
  Rule rule;
  StateId last = rule.AddState();
  rule.SetStart(last);
  for (size_t i = 0; i < std::max(input.size(), output.size()); ++i) {
    const StateId next = rule.AddState();
    rule.AddArc(last, StdArc(ByteAt(input, i), ByteAt(output, i), TropicalWeight::One(), next));
    last = next;
  }
  rule.SetFinal(last, weight);
  return rule;
}

Rule Copy(std::string_view text, float weight) { return Cross(text, text, weight); }
Rule CopyAnyOf(std::string_view bytes, float weight) { return CopyOneByte(bytes, true, weight); }
Rule CopyAnyExcept(std::string_view bytes, float weight) {
  return CopyOneByte(bytes, false, weight);
}

Rule Concatenate(const std::vector<Rule>& rules) {
  Rule result = Copy("");
  for (const Rule& rule : rules) Concat(&result, rule);
  return result;
}

Rule Union(const std::vector<Rule>& rules) {
  Rule result;
  result.SetStart(result.AddState());
  for (const Rule& rule : rules) nlp_fst::Union(&result, rule);
  return result;
}

Rule OneOrMore(Rule rule) {
  for (StateId s = 0; s < rule.NumStates(); ++s) {
    if (rule.Final(s) == TropicalWeight::Zero()) continue;
    rule.AddArc(s, StdArc(kEpsilon, kEpsilon, rule.Final(s), rule.Start()));
  }
  return rule;
}

Rule Optional(const Rule& rule) { return Union({Copy(""), rule}); }
Rule Closure(const Rule& rule) { return Optional(OneOrMore(rule)); }

std::string ArchiveImage(const std::vector<NamedRule>& rules) {
  std::ostringstream stream;
  WriteValue(stream, speech::tts::kArchiveMagicNumber);
  WriteValue(stream, speech::tts::kArchiveVersion);
  std::vector<int64_t> offsets;
  for (const NamedRule& entry : rules) {
    offsets.push_back(stream.tellp());
    WriteString(stream, entry.name);
    CHECK(entry.rule->Write(stream, FstWriteOptions(entry.name)));
  }
  for (const int64_t offset : offsets) WriteValue(stream, offset);
  WriteValue(stream, static_cast<int64_t>(offsets.size()));
  return stream.str();
}

std::unique_ptr<speech::tts::GrmManager> MakeGrammar(const std::vector<NamedRule>& rules) {
  auto manager = std::make_unique<speech::tts::GrmManager>();
  std::istringstream stream(ArchiveImage(rules));
  CHECK(manager->LoadArchive(stream, "test grammar"));
  return manager;
}

std::vector<std::string> RandomWords(size_t count) {
  std::minstd_rand random;
  std::set<std::string> words;
  while (words.size() < count) {
    std::string word(3 + random() % 7, ' ');
    for (char& letter : word) letter = static_cast<char>('a' + random() % 26);
    words.insert(word + ' ');
  }
  return {words.begin(), words.end()};
}

}  // namespace nlp_fst::rules
