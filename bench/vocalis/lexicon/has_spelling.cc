// What the format "06" adds to the look-up of its trie.
#include <marisa.h>

#include <random>
#include <set>

#include "bench/support/ratio.h"
#include "tests/support/files/test_files.h"
#include "tests/support/lexicon/lexicon_writer.h"
#include "tests/support/lexicon/small_language.h"
#include "vocalis/lexicon/lexicon.h"
#include "vocalis/storage/marisa_dictionary.h"

int main() {
  using namespace speech::tts;
  constexpr int kWords = 50000;

  // Every other spelling becomes a word, so that half of the look-ups miss.
  std::minstd_rand random;
  std::set<std::string> distinct;
  while (distinct.size() < 2 * kWords) {
    std::string spelling(3 + random() % 10, ' ');
    for (char& letter : spelling) letter = 'a' + random() % 26;
    distinct.insert(spelling);
  }
  std::vector<std::string> spellings(distinct.begin(), distinct.end());
  LexiconProto words;
  std::vector<std::string> keys;
  for (size_t i = 0; i < spellings.size(); i += 2) {
    LexiconProto::Entry* entry = words.add_w();
    entry->set_id(spellings[i]);
    entry->add_s()->set_v(spellings[i]);
    entry->add_p()->set_v("t a1");
    keys.insert(keys.end(), {spellings[i], spellings[i] + "?"});
  }
  const auto file = test_support::OpenBytes(test_support::BinaryLexiconFile(words));
  const auto lexicon = ReadLexicon(&test_support::SmallPhonology(), file.get());
  const auto trie = speech::MarisaTrie::Build(keys, speech::fenra::MarisaDictionary::MAXIMUM);

  std::shuffle(spellings.begin(), spellings.end(), random);
  std::vector<std::string> queries;
  for (const std::string& spelling : spellings) queries.push_back(spelling + "?");

  const double ours = bench::Seconds([&] {
    for (const std::string& spelling : spellings) bench::KeepAlive(lexicon->HasSpelling(spelling));
  });
  const double bare = bench::Seconds([&] {
    marisa::Agent agent;
    for (const std::string& query : queries) {
      agent.set_query(query.data(), query.size());
      bench::KeepAlive(trie->trie().lookup(agent));
    }
  });
  bench::PrintRatio("HasSpelling / bare trie look-up", ours, bare, "<= 3");
}
