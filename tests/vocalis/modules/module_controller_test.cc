// Modules by name, the bridge between the two utterances, the project's messages, and the grammar
// base that the grammar modules share.
#include <gmock/gmock.h>

#include "platform/android/host_assets.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/grammar/rule_builder.h"
#include "tests/vocalis/modules/english_system.h"
#include "vocalis/framework/file/asset_file_resource.h"
#include "vocalis/modules/controller/utterance_converters.h"
#include "vocalis/modules/grammar/fst_module.h"
#include "vocalis/modules/grammar/grm_algorithm.h"

namespace speech::fenra {
namespace {

using test_support::EqualsText;
using test_support::FromText;
using testing::HasSubstr;

// Gives every word a syllable with one phoneme named after the word, and records what it was
// handed.
class SpellingModule : public TTSModule {
 public:
  using TTSModule::Process;
  using TTSModule::TTSModule;

  bool Process(ModuleUtterance* utterance) override {
    user_lexicon_was_empty = utterance->user_lexicon().NumWords() == 0;
    for (int i = 0; i < utterance->message().words_size(); ++i) {
      Word* word = utterance->word(i);
      word->set_first_daughter(i);
      word->set_last_daughter(i);
      Syllable* syllable = utterance->AddSyllable();
      syllable->set_parent(i);
      syllable->set_first_daughter(i);
      syllable->set_last_daughter(i);
      Phoneme* phoneme = utterance->AddPhoneme();
      phoneme->set_parent(i);
      phoneme->set_name(word->spelling());
    }
    return true;
  }

  bool user_lexicon_was_empty = false;
};

// Works on the engine utterance: names every word after its spelling.
class EngineModule : public TTSModule {
 public:
  using TTSModule::Process;
  using TTSModule::TTSModule;
  bool RunsOnFenra2Utterance() const override { return false; }
  bool Process(tts::Utterance* utterance) override {
    for (tts::Word& word : *utterance->mutable_linguistic()->mutable_words()) {
      word.set_id(word.spelling());
    }
    return true;
  }
};

// Works on the engine utterance but forgets to say so.
class ConfusedModule : public TTSModule {
 public:
  using TTSModule::TTSModule;
  bool RunsOnFenra2Utterance() const override { return false; }
};

// Reads a message through the protected operation.
class ReadingModule : public TTSModule {
 public:
  using TTSModule::TTSModule;
  bool Read(const ProjectFile& project, const std::string& key, google::protobuf::Message* out) {
    return ReadProjectProto(project, key, out);
  }
};

class LoadingModule : public FstModule {
 public:
  using FstModule::FstModule;
  std::unique_ptr<tts::GrmManager> Load(const ProjectFile& project, const std::string& key) {
    return LoadGrammar(project, key);
  }
};

TEST(ModuleRegistry, CreatesTheLibrarysModulesByNameAndKeepsTheFirstFactory) {
  for (const char* name : {"tokenize_and_classify_morwick", "verbalize_morwick", "pronounce"}) {
    EXPECT_NE(ModuleRegistry::Create(name, nullptr), nullptr) << name;
  }
  EXPECT_EQ(ModuleRegistry::Create("no such module", nullptr), nullptr);

  EXPECT_TRUE(ModuleRegistry::Register("spelling", &MakeModule<SpellingModule>));
  EXPECT_FALSE(ModuleRegistry::Register("spelling", &MakeModule<ConfusedModule>));
  const std::unique_ptr<TTSModule> module = ModuleRegistry::Create("spelling", nullptr);
  EXPECT_NE(dynamic_cast<SpellingModule*>(module.get()), nullptr);
  EXPECT_TRUE(module->Init(ProjectFile()));
}

TEST(TTSModule, RunsTheEngineUtteranceThroughTheSecondGenerationEntryPoint) {
  SpellingModule module(nullptr);
  auto utterance = FromText<tts::Utterance>(
      "linguistic { tokens { name: 'cats' } words { spelling: 'cats' links { parent: 0 } }"
      " words { spelling: 'dogs' links { parent: 0 } } }");
  ASSERT_TRUE(module.Process(&utterance));
  EXPECT_TRUE(module.user_lexicon_was_empty);
  const tts::LinguisticStructure& structure = utterance.linguistic();
  ASSERT_EQ(structure.phonemes_size(), 2);
  EXPECT_EQ(structure.phonemes(1).name(), "dogs");
  EXPECT_EQ(structure.syllables(1).links().parent(), 1);
  EXPECT_EQ(structure.words(1).links().first_child(), 1);
  EXPECT_EQ(structure.words(0).spelling(), "cats");
}

TEST(TTSModule, RunsTheSecondGenerationUtteranceThroughTheEngineEntryPoint) {
  EngineModule module(nullptr);
  ModuleUtterance utterance(
      FromText<UtteranceP>("tokens { name: 'cats' } words { parent: 0 spelling: 'cats' }"));
  ASSERT_TRUE(module.Process(&utterance));
  EXPECT_THAT(utterance.message(), EqualsText("input { } tokens { name: 'cats' }"
                                              " words { parent: 0 id: 'cats' spelling: 'cats' }"));
}

TEST(TTSModuleDeathTest, EndsTheProcessWhenAModuleLeavesItsOwnEntryPointOut) {
  ConfusedModule module(nullptr);
  tts::Utterance utterance;
  EXPECT_DEATH(module.Process(&utterance),
               "Check failed: RunsOnFenra2Utterance\\(\\) If this module runs on the the "
               "speech/tts utterance, this method must be overridden.");
  SpellingModule fenra2_module(nullptr);
  ModuleUtterance module_utterance;
  EXPECT_DEATH(fenra2_module.TTSModule::Process(&module_utterance),
               "Check failed: !RunsOnFenra2Utterance\\(\\) If this module runs on the fenra2 "
               "utterance, this method must be overridden.");
}

// A conversion that fails on the way in ends the process on the converter's check alone.
// The pattern ends at the check's text: an emulator may add a line of its own after it.
TEST(TTSModuleDeathTest, EndsTheProcessOnAFailedConversionWithOneCheckLine) {
  EngineModule engine_module(nullptr);
  ModuleUtterance module_utterance(FromText<UtteranceP>("tokens { semiotic_class: 'x' }"));
  EXPECT_DEATH(engine_module.Process(&module_utterance),
               "Error: token->has_semiotic_class\\(\\)(.|\n)*"
               "Check failed: ConvertFromFenra2Utterance\\(source, target.get\\(\\), "
               "specification_type\\) ");
  SpellingModule fenra2_module(nullptr);
  auto utterance = FromText<tts::Utterance>("linguistic { phonemes { first_frame: 1 } }");
  EXPECT_DEATH(fenra2_module.Process(&utterance),
               "ConvertToFenra2<Phoneme, fenra::Phoneme>(.|\n)*"
               "Check failed: ConvertToFenra2Utterance\\(source, target.get\\(\\), "
               "specification_type\\) ");
}

TEST(ModuleUtterance, FindsItsItemsByIdentity) {
  ModuleUtterance utterance;
  utterance.AddToken();
  const Token* second = utterance.AddToken();
  Token elsewhere;
  EXPECT_EQ(utterance.IndexOf(*second), 1);
  EXPECT_EQ(utterance.IndexOf(elsewhere), -1);
  EXPECT_EQ(utterance.IndexOf(*utterance.AddWord()), 0);
  EXPECT_EQ(utterance.samples(), nullptr);
}

TEST(ReadProjectProto, ReadsABinaryMessageAndNamesWhatFails) {
  EnglishSystem english;
  english.folder().Write("not_a_message", "\xff\xff\xff");
  const ProjectFile project =
      english.Project({{"broken", "not_a_message"}, {"gone", "no_such_file.pb"}});
  ReadingModule module(english.system());
  tts::EngineConfig config;
  ASSERT_TRUE(module.Read(project, "engine_config", &config));
  EXPECT_THAT(config.textnorm(), EqualsText("number_factorization: 'WShort'"));

  EngineLogCapture log;
  EXPECT_FALSE(module.Read(project, "missing", &config));
  EXPECT_THAT(log.Take(), HasSubstr("Couldn't open \"missing\" from \"\""));
  // The line names the resource, which a failed open leaves without a path, not the key's file.
  EXPECT_FALSE(module.Read(project, "gone", &config));
  EXPECT_THAT(log.Take(), HasSubstr("Couldn't open \"gone\" from \"\""));
  EXPECT_FALSE(module.Read(project, "broken", &config));
  EXPECT_THAT(log.Take(), HasSubstr("Failed to parse speech.tts.EngineConfig proto from \"" +
                                    english.folder().path() + "/not_a_message\""));
}

// The text of a single logged line, without the "[file:line] " that it starts with.
std::string MessageOf(const std::string& line) {
  const size_t end = line.find("] ");
  return !line.empty() && line[0] == '[' && end != std::string::npos ? line.substr(end + 2) : line;
}

TEST(LoadGrammar, NeedsTheKeyAndAnArchive) {
  EnglishSystem english;
  const ProjectFile project =
      english.Project({{"absent", "no_such.far"}, {"lexicon", "lexicon.txt"}});
  LoadingModule module(english.system());
  EXPECT_NE(module.Load(project, "verbalize"), nullptr);
  EngineLogCapture log;
  EXPECT_EQ(module.Load(project, "undefined"), nullptr);
  EXPECT_EQ(MessageOf(log.Take()), "Project must contain a definition for \"undefined\"\n");
}

// The lines name the resource: a file that failed to open has no path, and an asset has its
// normalised one, not the project's spelling of it.
TEST(LoadGrammar, NamesTheResourceThatFailed) {
  EnglishSystem english;
  AAssetManager* assets = host::AssetManagerForFolder(english.folder().path());
  TtsSystem asset_system(&english.phonology(), &english.lexicon(), [assets] {
    return std::make_unique<tts::AndroidAssetFileResource>(assets);
  });
  TreeMap asset_definitions;
  asset_definitions.SetString("absent", "no_such.far");
  asset_definitions.SetString("lexicon", "lexicon.txt");
  const ProjectFile asset_project(std::move(asset_definitions), "voice/../");
  const ProjectFile file_project =
      english.Project({{"absent", "no_such.far"}, {"lexicon", "lexicon.txt"}});
  LoadingModule file_module(english.system());
  LoadingModule asset_module(&asset_system);

  const struct {
    LoadingModule* module;
    const ProjectFile* project;
    const char* key;
    std::string line;
  } kCases[] = {
      {&file_module, &file_project, "absent", "Couldn't open \"absent\" from \"\""},
      {&file_module, &file_project, "lexicon",
       "Error loading \"lexicon\" from \"" + english.folder().path() + "/lexicon.txt\""},
      {&asset_module, &asset_project, "absent", "Couldn't open \"absent\" from \"no_such.far\""},
      {&asset_module, &asset_project, "lexicon", "Error loading \"lexicon\" from \"lexicon.txt\""},
  };
  EngineLogCapture log;
  for (const auto& c : kCases) {
    EXPECT_EQ(c.module->Load(*c.project, c.key), nullptr) << c.line;
    EXPECT_EQ(MessageOf(log.Take()), c.line + "\n");
  }
}

TEST(ConvertSayToToken, TakesTheFirstClassOfTheSay) {
  const struct {
    const char* say;
    const char* token;
  } kCases[] = {
      {"cardinal { integer: '3' } decimal { integer_part: '1' }", "cardinal { integer: '3' }"},
      {"money { amount { integer_part: '5' } currency: 'USD\xc3\x89' }",
       "money { amount { integer_part: '5' } currency: 'usd\xc3\x89' }"},
      {"verbatim: 'x' concise_emoji: false", "verbatim: 'x' concise_emoji: false"},
      {"letters: 'abc' concise_emoji: true", "letters: 'abc'"},
      {"digit: '12' telephone { number_part: '5' }", "digit: '12'"},
  };
  for (const auto& c : kCases) {
    Token token;
    EXPECT_TRUE(ConvertSayToToken(FromText<tts::Say>(c.say), &token)) << c.say;
    EXPECT_THAT(token, EqualsText(c.token));
  }

  EngineLogCapture log;
  auto token = FromText<Token>("type: SEMIOTIC_CLASS");
  EXPECT_FALSE(ConvertSayToToken(FromText<tts::Say>("address { }"), &token));
  EXPECT_THAT(log.Take(), HasSubstr("Unknown semiotic class in Say proto."));
  EXPECT_THAT(token, EqualsText("type: SEMIOTIC_CLASS"));
}

TEST(TokensDump, WritesOneLinePerToken) {
  const auto utterance =
      FromText<UtteranceP>("tokens { name: 'a' } tokens { name: 'b' type: PUNCT }");
  EXPECT_EQ(TokensDump(utterance), "0: name: \"a\" \n1: name: \"b\" type: PUNCT \n");
}

class Grammar : public GrmAlgorithm {
 public:
  using GrmAlgorithm::grammar_manager;
};

TEST(GrmAlgorithm, ChecksTheManagerAndItsRules) {
  using namespace nlp_fst::rules;
  Grammar grammar;
  EngineLogCapture log;
  EXPECT_FALSE(grammar.Check());
  EXPECT_THAT(log.Take(), HasSubstr("No grammar manager supplied!"));

  // Without a rule name, a manager without rules passes.
  grammar.SetGrammarManager(MakeGrammar({}));
  EXPECT_TRUE(grammar.Check());
  grammar.SetGrammarManager(MakeGrammar({{"ALL", Copy("a")}}));
  grammar.SetRuleName("MISSING");
  EXPECT_FALSE(grammar.Check());
  EXPECT_THAT(log.Take(), HasSubstr("Grammar must contain FST [MISSING]"));
  grammar.SetRuleName("ALL");
  EXPECT_TRUE(grammar.Check());
  EXPECT_TRUE(grammar.CheckRuleIfSet(""));
  EXPECT_FALSE(grammar.CheckRuleIfSet("REDUP"));
  EXPECT_THAT(log.Take(), HasSubstr("Grammar doesn't contain required rule REDUP"));
}

TEST(GrmAlgorithm, GivesBackAnOwnedManagerThatIsLentAgain) {
  using namespace nlp_fst::rules;
  Grammar grammar;
  std::unique_ptr<tts::GrmManager> manager = MakeGrammar({{"ALL", Copy("a")}});
  tts::GrmManager* raw = manager.get();
  grammar.SetGrammarManager(std::move(manager));
  grammar.SetGrammarManager(raw);  // The caller owns it again.
  const std::unique_ptr<tts::GrmManager> taken_back(raw);
  EXPECT_EQ(grammar.grammar_manager(), raw);
  grammar.SetGrammarManager(MakeGrammar({}));
  EXPECT_FALSE(grammar.HasRule("ALL"));
  EXPECT_TRUE(taken_back->GetFst("ALL") != nullptr);
}

TEST(GrmAlgorithm, ReadsTheBestOutputOfALattice) {
  using namespace nlp_fst::rules;
  std::string text;
  EXPECT_TRUE(GrmAlgorithm::BestOutputString(
      Union({Cross("a", "worse", 2), Cross("a", "better", 1)}), &text));
  EXPECT_EQ(text, "better");
}

TEST(GrammarModules, NeedTheirGrammarAndTakeTheSettingsOfTheProject) {
  EnglishSystem english;
  english.folder().Write(
      "textnorm_params.pb",
      FromText<tts::TextnormParams>("number_factorization: 'Roman'").SerializeAsString());
  english.folder().Write("broken.pb", "\xff");
  const auto project = [&english](const std::vector<std::pair<std::string, std::string>>& keys) {
    TreeMap definitions;
    for (const auto& [key, file] : keys) definitions.SetString(key, file);
    return ProjectFile(std::move(definitions), english.folder().path() + "/");
  };
  const struct {
    const char* module;
    std::vector<std::pair<std::string, std::string>> keys;
    const char* message;
  } kCases[] = {
      {"verbalize_morwick", {}, "Project file must contain a definition for 'verbalize'"},
      {"tokenize_and_classify_morwick",
       {{"verbalize", "grammar.far"}},
       "Project file must contain a definition for 'tokenize_and_classify'"},
      {"tokenize_and_classify_morwick",
       {{"tokenize_and_classify", "grammar.far"}, {"engine_config", "broken.pb"}},
       "Failed to parse speech.tts.EngineConfig proto"},
      // Without an engine configuration, the settings of text normalisation are read alone.
      {"verbalize_morwick",
       {{"verbalize", "grammar.far"}, {"textnorm_params", "textnorm_params.pb"}},
       "Unknown number factorization: Roman"},
  };
  for (const auto& c : kCases) {
    const std::unique_ptr<TTSModule> module = ModuleRegistry::Create(c.module, english.system());
    EngineLogCapture log;
    EXPECT_FALSE(module->Init(project(c.keys))) << c.message;
    EXPECT_THAT(log.Take(), HasSubstr(c.message));
  }
  const std::unique_ptr<TTSModule> module =
      ModuleRegistry::Create("tokenize_and_classify_morwick", english.system());
  EXPECT_TRUE(module->Init(project({{"tokenize_and_classify", "grammar.far"}})));
}

}  // namespace
}  // namespace speech::fenra
