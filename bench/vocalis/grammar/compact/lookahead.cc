// Composition of a text with a rule of 10,000 words, through label look-ahead against plain; and
// walking the arcs of packed compact transducers against those of constant ones.
#include <random>

#include "bench/support/ratio.h"
#include "tests/support/grammar/rule_builder.h"
#include "vocalis/fst/algorithms/compose/compose.h"
#include "vocalis/fst/algorithms/strings/string_fst.h"
#include "vocalis/grammar/compact/compact_grammar_fsts.h"

namespace speech {
namespace {

using nlp_fst::StdFst;
using nlp_fst::StdVectorFst;
using nlp_fst::grm_utils::ConvertToAlterMatcherFst;
using nlp_fst::grm_utils::RelabelForLookAhead;

// Writes each word backwards. Each word is a path of its own, entered by an epsilon, as compiled
// grammars are before they are optimised.
StdVectorFst WordRule(const std::vector<std::string>& words) {
  using namespace nlp_fst::rules;
  std::vector<Rule> entries;
  for (const std::string& word : words) {
    entries.push_back(Cross(word, std::string(word.rbegin(), word.rend()), 1));
  }
  Rule rule = Closure(Union(entries));
  nlp_fst::SortArcsByLabel(&rule, nlp_fst::ArcOrder::kByInput);
  return rule;
}

StdVectorFst Text(const std::vector<std::string>& words, int num_words) {
  std::minstd_rand random(5);
  std::string text;
  for (int i = 0; i < num_words; ++i) text += words[random() % words.size()];
  StdVectorFst fst;
  nlp_fst::StringCompiler()(text, &fst);
  return fst;
}

// Long states whose fields are skewed, mostly small values and a few large ones, which the packed
// arrays keep in blocks: there reading in order is much cheaper than reading at random.
StdVectorFst SkewedFst() {
  constexpr nlp_fst::StateId kNumStates = 4096;
  constexpr int kArcsPerState = 64;
  std::minstd_rand random(7);
  const auto skewed = [&random](int bits) { return random() % (1u << random() % bits); };
  StdVectorFst fst;
  for (nlp_fst::StateId s = 0; s < kNumStates; ++s) fst.AddState();
  fst.SetStart(0);
  fst.SetFinal(kNumStates - 1);
  for (nlp_fst::StateId s = 0; s < kNumStates; ++s) {
    for (int i = 0; i < kArcsPerState; ++i) {
      const auto label = static_cast<nlp_fst::Label>(1 + skewed(8));
      fst.AddArc(s, StdArc(label, label, 0.5f * skewed(4), skewed(12)));
    }
  }
  nlp_fst::SortArcsByLabel(&fst, nlp_fst::ArcOrder::kByInput);
  return fst;
}

// Expands every state that the composition reaches, as the grammar manager does before trimming.
double ComposeSeconds(const StdFst& text, const StdFst& rule, int* num_states) {
  return bench::Seconds([&] {
    const StdVectorFst composed(nlp_fst::ComposeFst(text, rule));
    *num_states = composed.NumStates();
  });
}

template <class F>
double WalkSeconds(const F& fst) {
  return bench::Seconds([&] {
    int64_t sum = 0;
    constexpr int kWalks = 20;
    for (int walk = 0; walk < kWalks; ++walk) {
      for (StateId s = 0; s < fst.NumStates(); ++s) {
        for (nlp_fst::ArcIterator<F> arcs(fst, s); !arcs.Done(); arcs.Next()) {
          const StdArc& arc = arcs.Value();
          sum += arc.ilabel + arc.olabel + arc.nextstate;
        }
      }
    }
    bench::KeepAlive(sum);
  });
}

}  // namespace
}  // namespace speech

int main() {
  using namespace speech;
  using LookAhead = CompactLookAhead<uint8_t, uint8_t, true>;
  const std::vector<std::string> words = nlp_fst::rules::RandomWords(10000);
  const StdVectorFst rule = WordRule(words);
  const LookAhead::Fst compact_rule(rule);
  const auto expanded_rule = ConvertToAlterMatcherFst(compact_rule);
  const StdVectorFst text = Text(words, 20);
  StdVectorFst relabeled = text;
  RelabelForLookAhead(compact_rule, &relabeled);

  int plain_states = 0;
  int lookahead_states = 0;
  const double plain = ComposeSeconds(text, rule, &plain_states);
  bench::PrintRatio("compose, compact look-ahead rule / plain vector rule",
                    ComposeSeconds(relabeled, compact_rule, &lookahead_states), plain, "< 1");
  bench::PrintRatio("compose, expanded look-ahead rule / plain vector rule",
                    ComposeSeconds(relabeled, *expanded_rule, &lookahead_states), plain, "< 1");
  std::printf("states expanded: %d plain, %d with look-ahead\n", plain_states, lookahead_states);

  const nlp_fst::StdConstFst const_rule(rule);
  const GrammarCompactFst<StdArc, uint8_t, uint8_t> packed_rule(rule);
  bench::PrintRatio("arc iteration, packed compact rule / const rule", WalkSeconds(packed_rule),
                    WalkSeconds(const_rule));

  const StdVectorFst skewed = SkewedFst();
  const nlp_fst::StdConstFst const_skewed(skewed);
  const GrammarCompactFst<StdArc, uint8_t, uint8_t> packed_skewed(skewed);
  bench::PrintRatio("arc iteration, packed compact long skewed states / const",
                    WalkSeconds(packed_skewed), WalkSeconds(const_skewed));
}
