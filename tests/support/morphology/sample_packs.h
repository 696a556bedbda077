// Small morphology packs made by code: a Russian one with case-insensitive look-up, and a Polish
// one. Their models are generated from the words: a word's own surface feature ("Lex:кота:0")
// votes for the values of its analyses, each part of speech's "ONLY" feature for that part of
// speech, and a few context features decide between the readings of ambiguous words:
//
//   мы стали   a verb (стать) after "мы"      из стали   a noun (сталь) after "из"
//   вижу стол  the accusative after "вижу"   нет стола  the genitive after "нет"
#pragma once

#include <string>
#include <vector>

#include "tests/support/morphology/pack_writer.h"

namespace test_support {

struct SampleWord {
  std::string surface;  // Or a feature that votes like a word's own, for endings and classes.
  std::vector<nlp::morphology::Analysis> analyses;  // Each with its "edit".
};

// A feature that votes for one value of one model.
struct ContextWeight {
  std::string feature;
  std::string model;
  std::string label;
  float weight;
};

struct SamplePack {
  PackContents contents;
  std::vector<ContextWeight> context;  // What the models were given besides the words' votes.
};

SamplePack RussianPack();
SamplePack PolishPack();

}  // namespace test_support
