#include "vocalis/textnorm/homographs/resolve_homographs.h"

#include <gmock/gmock.h>

#include <functional>

#include "base/split.h"
#include "platform/android/host_log.h"
#include "tests/support/grammar/rule_builder.h"
#include "tests/support/messages/messages.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/framework/resources/resource_builder.h"
#include "vocalis/schemas/pipeline/resource.pb.h"

namespace speech::tts {
namespace {

using test_support::FromText;

// An utterance of one say whose words are the pieces of the text, each from a token of its own
// named like it; "sil" pieces are silences. The piece "lead" is the unresolved homograph.
Utterance Sentence(const std::string& text) {
  Utterance utterance;
  utterance.mutable_sentence()->add_say()->set_text(text);
  LinguisticStructure* structure = utterance.mutable_linguistic();
  for (const std::string& piece : base::Split(text, base::ByChar{' '}, base::kSkipEmpty)) {
    Token* token = structure->add_tokens();
    token->mutable_links()->set_own_index(structure->tokens_size() - 1);
    token->mutable_links()->set_parent(0);
    Word* word = structure->add_words();
    word->mutable_links()->set_parent(structure->tokens_size() - 1);
    if (piece == "sil") {
      token->set_type(Token::PUNCT);
      token->set_phrase_break(true);
      word->set_id("sil");
      continue;
    }
    token->set_name(piece);
    token->set_spelling(piece);
    token->set_type(piece == "lead" ? Token::HOMOGRAPH : Token::WORD);
    word->set_spelling(piece);
    word->set_type(piece == "lead" ? Word::HOMOGRAPH : Word::WORD);
    if (piece != "lead") word->set_id(piece);
  }
  return utterance;
}

Token* TokenNamed(Utterance* utterance, const std::string& name) {
  for (Token& token : *utterance->mutable_linguistic()->mutable_tokens()) {
    if (token.name() == name) return &token;
  }
  return nullptr;
}

struct Row {
  const char* step;
  const char* text;
  const char* second_reading;  // The first is only "spelling: 'lead' wordid: 'lead_a'".
  std::function<void(Utterance*)> context = [](Utterance*) {};
  const char* expected = "lead_b";
};

TEST(ResolveHomographsSimple, TriesEachStepInPrecedence) {
  const Row rows[] = {
      {"a11y level", "sil x lead y sil", "textnorm_level: TEXTNORM_BASIC",
       [](Utterance* u) {
         u->mutable_sentence()->mutable_say(0)->set_textnorm_level(TEXTNORM_BASIC);
       }},
      {"sentence initial", "sil lead y sil", "sentence_initial: true"},
      {"sentence final", "sil x lead sil", "sentence_final: true"},
      {"case-sensitive text", "sil x lead y sil", "text: 'Lead'",
       [](Utterance* u) { TokenNamed(u, "lead")->set_name("Lead"); }},
      {"part of speech", "sil x lead y sil", "pos_category: 'NOUN'",
       [](Utterance* u) { TokenNamed(u, "lead")->mutable_syntax()->set_category("NOUN"); }},
      {"morphosyntactic features", "sil x lead y sil",
       "morphosyntactic_features: 'BASE_FORM=lead~~POS=N~~case=dat~~number=pl'",
       [](Utterance* u) {
         TokenNamed(u, "lead")->mutable_syntax()->add_mirelo_analyzer_features(
             "Lead~~POS=N~~number=pl");
       }},
      {"semiotic class before", "sil x lead y sil", "follow_semclass: 'cardinal'",
       [](Utterance* u) { TokenNamed(u, "x")->mutable_cardinal()->set_integer("1"); }},
      {"semiotic class after", "sil x lead y sil", "before_semclass: 'cardinal'",
       [](Utterance* u) { TokenNamed(u, "y")->mutable_cardinal()->set_integer("1"); }},
      {"context pattern", "sil x lead y sil", "context { pattern: 'x lead y' }"},
      {"a context that would start past the end", "sil x lead y sil",
       "context { pattern: 'y' index: -2147483645 }", [](Utterance*) {}, "lead_a"},
      {"following a word", "sil x lead y sil", "follow_word: 'x'"},
      {"no text is no match for a nameless token", "sil x lead y sil", "follow_word: 'x'",
       [](Utterance* u) { TokenNamed(u, "lead")->clear_name(); }},
      {"before a word", "sil x lead sil y sil", "before_word: 'y'"},
      {"after a proper word", "sil x lead y sil", "follow_proper: true",
       [](Utterance* u) { TokenNamed(u, "x")->set_name("Xavier"); }},
      {"before a proper word", "sil x lead y sil", "before_proper: true",
       [](Utterance* u) { TokenNamed(u, "y")->set_name("York"); }},
      {"default", "sil x lead y sil", "is_default: true"},
      {"tie break", "sil x lead y sil", "", [](Utterance*) {}, "lead_a"},
  };
  for (const Row& row : rows) {
    const auto definitions = FromText<HomographDefinitions>(
        std::string("definition { spelling: 'lead' wordid: 'lead_a' }"
                    " definition { spelling: 'lead' wordid: 'lead_b' ") +
        row.second_reading + " }");
    ResolveHomographsSimple resolver;
    resolver.Init(HomographDefinitionsResource(definitions).all(), TextnormParams());
    Utterance utterance = Sentence(row.text);
    row.context(&utterance);
    ASSERT_TRUE(resolver.Process(&utterance, true));
    for (const Word& word : utterance.linguistic().words()) {
      if (word.spelling() == "lead") {
        EXPECT_EQ(word.id(), row.expected) << row.step;
      }
    }
  }
}

TEST(ResolveHomographsSimple, ReportsWhatItCannotResolve) {
  const HomographDefinitionsResource homographs(
      FromText<HomographDefinitions>("definition { spelling: 'lead' wordid: 'lead_a' }"));
  ResolveHomographsSimple resolver;
  resolver.Init(homographs.all(), TextnormParams());
  Utterance utterance = Sentence("sil lead sil");
  utterance.mutable_linguistic()->mutable_words(1)->set_spelling("leads");
  const host::LogCapture log;
  EXPECT_TRUE(resolver.Process(&utterance, false));
  EXPECT_TRUE(log.Contains("No homograph resolution rules found for [leads]"));
  EXPECT_TRUE(log.Contains("Failed to resolve homograph [leads]."));
  EXPECT_FALSE(utterance.linguistic().words(1).has_id());
}

TEST(HomographDefinitionsResource, LeavesReadingsByFeaturesToWords) {
  const HomographDefinitionsResource homographs(FromText<HomographDefinitions>(
      "definition { spelling: 'lead' wordid: 'lead_a' is_default: true }"
      " definition { spelling: 'lead' wordid: 'lead_b' is_default: true }"
      " definition { spelling: 'read' wordid: 'read_a' morphosyntactic_features: 'tense=past' }"));
  EXPECT_EQ(homographs.all().size(), 2);
  EXPECT_EQ(homographs.without_features().count("read"), 0);
  EXPECT_EQ(homographs.defaults().at("lead"), "lead_b");
}

// The grouping appends to what the index held before; the defaults start afresh.
TEST(HomographDefinitionsResource, GroupsBySpellingAndKeepsTheLastDefault) {
  const auto definitions = FromText<HomographDefinitions>(
      "definition { spelling: 'lead' wordid: 'lead_a' is_default: true }"
      " definition { spelling: 'bass' wordid: 'bass_a' }"
      " definition { spelling: 'lead' wordid: 'lead_b' is_default: true }"
      " definition { spelling: 'lead' wordid: 'lead_c' }");
  HomographIndex index;
  index["lead"].emplace_back().set_wordid("earlier");
  ASSERT_TRUE(GroupBySpelling(definitions, &index));
  std::vector<std::string> lead;
  for (const HomographDefinition& definition : index["lead"]) lead.push_back(definition.wordid());
  EXPECT_THAT(lead, ::testing::ElementsAre("earlier", "lead_a", "lead_b", "lead_c"));
  EXPECT_EQ(index["bass"].size(), 1);

  std::map<std::string, std::string> defaults = {{"read", "read_a"}};
  DefaultWordIds(definitions, &defaults);
  EXPECT_THAT(defaults, ::testing::ElementsAre(::testing::Pair("lead", "lead_b")));
}

TEST(HomographDefinitionsResource, IsBuiltByTheClassNameOfItsDefinition) {
  const test_support::TempFolder folder;
  folder.Write("homographs.textproto", "definition { spelling: 'lead' wordid: 'lead_a' }");
  auto def = FromText<sarno::ResourceDef>(
      "name: 'homographs' classname: 'HomographDefinitionsResource'"
      " params { [speech.tts.DataSourceParams.id] { path: 'homographs.textproto' } }");
  sarno::ResourceManager manager;
  ASSERT_THAT(sarno::BuildResource(def, {folder.path()}, &manager), test_support::IsOk());
  const HomographDefinitionsResource* homographs = nullptr;
  ASSERT_THAT(manager.GetResource("homographs", &homographs), test_support::IsOk());
  EXPECT_EQ(homographs->all().count("lead"), 1);
}

TEST(ResolveTokenHomographs, TranslatesTokensOrGivesThemTheirReading) {
  using namespace nlp_fst::rules;
  const auto grammar = MakeGrammar({{"AS_ORDINAL", Cross("st", "ordinal { integer: \"1\" }")}});
  const HomographDefinitionsResource homographs(FromText<HomographDefinitions>(
      "definition { spelling: 'st' wordid: 'street' follow_word: 'main' }"
      " definition { spelling: 'st' wordid: 'saint' translation_rule: 'AS_ORDINAL'"
      " sentence_initial: true }"
      " definition { spelling: 'lead' wordid: '' }"));
  ResolveTokenHomographs resolver;
  ASSERT_TRUE(resolver.Init(grammar.get(), homographs.without_features()));

  Utterance utterance = Sentence("sil st x main st lead sil");
  ASSERT_TRUE(resolver.Process(&utterance, true));
  const auto& tokens = utterance.linguistic().tokens();
  EXPECT_THAT(tokens[1], test_support::EqualsText(
                             "links { own_index: 1 parent: 0 } name: 'st' type: SEMIOTIC_CLASS"
                             " ordinal { integer: '1' }"));
  EXPECT_EQ(tokens[4].type(), Token::HOMOGRAPH);
  EXPECT_EQ(tokens[4].wordid(), "street");
  EXPECT_EQ(tokens[5].wordid(), "");
  bool unresolved_line = false;
  for (const auto& operation :
       utterance.diagnostics().textnorm().stream_diagnostics(0).operation()) {
    unresolved_line =
        unresolved_line || operation.code_diagnostic().find("Matching context [lead]") == 0;
  }
  EXPECT_TRUE(unresolved_line);
}

TEST(ResolveTokenHomographs, LeavesATokenWholeWhenItsTranslationDoesNotParse) {
  using namespace nlp_fst::rules;
  // The text parser stops at the unknown field, after it has read the ordinal.
  const auto grammar =
      MakeGrammar({{"AS_ORDINAL", Cross("st", "ordinal { integer: \"1\" } colour: \"red\"")}});
  const HomographDefinitionsResource homographs(FromText<HomographDefinitions>(
      "definition { spelling: 'st' wordid: 'saint' translation_rule: 'AS_ORDINAL' }"));
  ResolveTokenHomographs resolver;
  ASSERT_TRUE(resolver.Init(grammar.get(), homographs.without_features()));
  const host::LogCapture log;
  Utterance utterance = Sentence("sil st sil");
  const Token before = utterance.linguistic().tokens(1);
  ASSERT_TRUE(resolver.Process(&utterance, false));
  EXPECT_TRUE(log.Contains("Failed to merge grammar output [ordinal"));
  EXPECT_EQ(utterance.linguistic().tokens(1).DebugString(), before.DebugString());
}

// A context without an index finds the token's place in its pattern first and reports a pattern
// that lacks the spelling, an empty one included; with an index an empty pattern just fails, and
// so does an index that places the pattern outside the sentence.
TEST(ResolveTokenHomographs, PlacesTheTokenInItsContextBeforeMatchingIt) {
  struct Case {
    const char* context;
    const char* expected;
    bool reported;
  };
  const Case cases[] = {
      {"pattern: 'x lead'", "lead_b", false},
      {"pattern: 'lead y' index: 0", "lead_b", false},
      {"pattern: 'x y'", "lead_a", true},
      {"pattern: ''", "lead_a", true},
      {"pattern: ' '", "lead_a", true},
      {"pattern: '' index: 0", "lead_a", false},
      {"pattern: 'y' index: -2147483645", "lead_a", false},  // Would start past the end.
  };
  for (const Case& test : cases) {
    const HomographDefinitionsResource homographs(FromText<HomographDefinitions>(
        std::string("definition { spelling: 'lead' wordid: 'lead_a' is_default: true }"
                    " definition { spelling: 'lead' wordid: 'lead_b' context { ") +
        test.context + " } }"));
    ResolveTokenHomographs resolver;
    ASSERT_TRUE(resolver.Init(nullptr, homographs.without_features()));
    const host::LogCapture log;
    Utterance utterance = Sentence("sil x lead y sil");
    ASSERT_TRUE(resolver.Process(&utterance, false));
    EXPECT_EQ(utterance.linguistic().tokens(2).wordid(), test.expected) << test.context;
    EXPECT_EQ(log.Contains("Could not find homograph [lead] in phrase"), test.reported)
        << test.context;
  }
}

// A token keyed by its verbatim name takes that name as its spelling, whether it had no spelling
// or an empty one.
TEST(ResolveTokenHomographs, KeysATokenWithoutSpellingByItsVerbatimName) {
  const HomographDefinitionsResource homographs(
      FromText<HomographDefinitions>("definition { spelling: 'st' wordid: 'street' }"));
  ResolveTokenHomographs resolver;
  ASSERT_TRUE(resolver.Init(nullptr, homographs.without_features()));
  for (const bool empty_spelling : {false, true}) {
    Utterance utterance = Sentence("sil st sil");
    Token* token = utterance.mutable_linguistic()->mutable_tokens(1);
    token->clear_spelling();
    if (empty_spelling) token->set_spelling("");
    token->set_verbatim("st");
    ASSERT_TRUE(resolver.Process(&utterance, false)) << empty_spelling;
    EXPECT_EQ(token->spelling(), "st") << empty_spelling;
    EXPECT_EQ(token->type(), Token::HOMOGRAPH) << empty_spelling;
    EXPECT_EQ(token->wordid(), "street") << empty_spelling;
  }
}

}  // namespace
}  // namespace speech::tts
