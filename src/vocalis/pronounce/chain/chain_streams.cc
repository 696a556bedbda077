// The pipeline stages that pronounce through chains: each stage resolves the resources of its
// chain once, when it is set up, and builds, runs and destroys a fresh chain for every utterance.
// The data objects that chains read are built once per voice by the builders at the end.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/logging.h"
#include "vocalis/engine/stages/utterance_updating_stream.h"
#include "vocalis/framework/resources/builder_templates.h"
#include "vocalis/framework/resources/data_source.h"
#include "vocalis/lexicon/lexicon_resource.h"
#include "vocalis/pronounce/chain/g2p_mappers.h"
#include "vocalis/pronounce/chain/grm_phrase_pronounce.h"
#include "vocalis/pronounce/chain/phrase_pronounce.h"
#include "vocalis/pronounce/chain/sandhi.h"
#include "vocalis/pronounce/chain/syllables_and_stress.h"
#include "vocalis/pronounce/chain/word_pronounce.h"
#include "vocalis/pronounce/chain/word_splitters.h"
#include "vocalis/pronounce/finnish_pronounce.h"
#include "vocalis/pronounce/grm_markup.h"
#include "vocalis/schemas/config/engine_config.pb.h"
#include "vocalis/schemas/resources/affix_word_splitter_resource_params.pb.h"
#include "vocalis/schemas/resources/finnish_sandhi_resource_params.pb.h"
#include "vocalis/schemas/resources/learned_fst_g2p_mapper_resource_params.pb.h"
#include "vocalis/textnorm/homographs/homograph_definitions.h"
#include "vocalis/textnorm/stages/stage_resources.h"

namespace speech::tts {
namespace {

using sarno::Res;

// A chain's shape is fixed by its stage's type (the chain structs below), never read from data.
// Rather than one loader object per member, each holding its own copy of the resources that its
// member reads, a stage resolves every resource of its chain once into one ChainResources, and one
// ChainBuilder makes each member of every utterance's chain from it.

// What the members of a chain may read. A chain looks its resources up in the order in which its
// members, outside in and first to last, first need them, so that of two that are missing the
// voice hears of the one that the chain needs first.
struct ChainResources {
  enum LookUp {
    kPhonology,
    kLexicon,  // with the cross-lingual lexicons, which may be missing
    kConfig,
    kHomographs,  // only when named
    kGrammar,
    kMarkupRules,  // The grammar's markup rules are prepared, once, for every chain.
    kFinnishSandhi,
    kAffixes,
    kMapper,  // once for each grapheme-to-phoneme member
  };

  const Phonology* phonology = nullptr;
  const Lexicon* lexicon = nullptr;
  const MultiLexicon* cross_lingual = nullptr;
  const EngineConfig* config = nullptr;
  const std::map<std::string, std::string>* homographs = nullptr;
  const GrmManager* grammar = nullptr;
  const LearnedFstG2pMapperData* learned_mapper = nullptr;
  const GrmManager* mapper_grammar = nullptr;
  const FinnishSandhiData* finnish_sandhi = nullptr;
  const AffixWordSplitterData* affixes = nullptr;

  // The first look-up that fails ends the resolution with its status.
  Res Resolve(const sarno::ResourceManager& manager, const ResourceReferenceParams& refs,
              const std::vector<LookUp>& look_ups) {
    for (const LookUp look_up : look_ups) RETURN_IF_FAILED(Resolve(manager, refs, look_up));
    return Res();
  }

 private:
  Res Resolve(const sarno::ResourceManager& manager, const ResourceReferenceParams& refs,
              LookUp look_up) {
    switch (look_up) {
      case kPhonology:
        return GetPhonology(manager, refs, &phonology);
      case kLexicon: {
        RETURN_IF_FAILED(GetLexicon(manager, refs, &lexicon));
        const Lexicon* found;
        // A missing cross-lingual lexicon only means that there is none.
        if (refs.has_cross_lingual_lexicons_ref() &&
            GetLexiconResource(manager, refs.cross_lingual_lexicons_ref(), &found).ok()) {
          cross_lingual = dynamic_cast<const MultiLexicon*>(found);
        }
        return Res();
      }
      case kConfig:
        return manager.GetResource(refs.engine_config_ref(), &config);
      case kHomographs: {
        if (!refs.has_basic_homographs_ref() || refs.basic_homographs_ref().empty()) return Res();
        const HomographDefinitionsResource* definitions;
        RETURN_IF_FAILED(manager.GetResource(refs.basic_homographs_ref(), &definitions));
        homographs = &definitions->defaults();
        return Res();
      }
      case kGrammar:
        return manager.GetResource(refs.grm_far_ref(), &grammar);
      case kMarkupRules:
        // Set-up converts look-ahead rules in place, before any chain of the voice reads them.
        if (!(PrepareMarkupRule(const_cast<GrmManager*>(grammar), kParserMarkup) &&
              PrepareMarkupRule(const_cast<GrmManager*>(grammar), kPostlexicalMarkup))) {
          return Res(sarno::kStatusProcessingFailed, "Failed to initialize algorithm!");
        }
        return Res();
      case kFinnishSandhi:
        return manager.GetResource(refs.finnish_sandhi_ref(), &finnish_sandhi);
      case kAffixes:
        return manager.GetResource(refs.affix_word_splitter_ref(), &affixes);
      case kMapper:
        if (refs.has_learned_fst_g2p_mapper_ref()) {
          return manager.GetResource(refs.learned_fst_g2p_mapper_ref(), &learned_mapper);
        }
        if (refs.has_grm_g2p_mapper_ref()) {
          return manager.GetResource(refs.grm_g2p_mapper_ref(), &mapper_grammar);
        }
        LOG(WARNING) << "No g2p provided -- running with lexicon only.";
        return Res();
    }
    return Res();
  }
};

// Makes one member of a chain when its owner asks for it.
template <typename Member>
using Maker = std::function<std::unique_ptr<Member>()>;

// Builds the members of one utterance's chain. Each returns null, after its ERROR line, when the
// member or one of those that it owns cannot be set up; the members that it made are destroyed.
// A member makes those that it owns one after another, through their makers, and stops at the
// first that fails: the later ones are never made, so a failure writes only its own lines. An
// owner is constructed once its members are made; a constructor only names the member, so nothing
// outside sees that order.
class ChainBuilder {
 public:
  ChainBuilder(const ChainResources& resources, bool diagnostics, Utterance* utterance)
      : r_(resources), diagnostics_(diagnostics), utterance_(utterance) {}

  std::unique_ptr<WordPronounce> LexiconWords() const {
    auto member = std::make_unique<LexiconWordPronounce>();
    return Checked(
        std::move(member),
        member->Init(diagnostics_, r_.phonology, r_.lexicon, r_.cross_lingual, utterance_),
        "Failed to initialize LexiconWordPronounce instance");
  }

  std::unique_ptr<ComponentPronounce> Generator() const {
    auto syllabifier = std::make_unique<MaxOnsetSyllabifier>();
    if (!syllabifier->Init(diagnostics_, r_.phonology)) return Failed("ExlComponentPronounce");
    auto stresser = std::make_unique<DefaultStresser>();
    if (!stresser->Init(diagnostics_, r_.phonology, utterance_)) {
      return Failed("ExlComponentPronounce");
    }
    std::unique_ptr<G2pMapper> mapper = Mapper();
    if (mapper == nullptr) return Failed("ExlComponentPronounce");
    auto member = std::make_unique<ExlComponentPronounce>();
    return Checked(std::move(member),
                   member->Init(diagnostics_, std::move(mapper), std::move(syllabifier),
                                std::move(stresser), r_.phonology, utterance_),
                   "Failed to initialize ExlComponentPronounce instance");
  }

  // The component pronouncer of the lexicon, which falls back on `fallback`.
  std::unique_ptr<ComponentPronounce> LexiconComponents(
      const Maker<ComponentPronounce>& make_fallback) const {
    std::unique_ptr<WordPronounce> words = LexiconWords();
    if (words == nullptr) return Failed("LexiconComponentPronounce");
    std::unique_ptr<ComponentPronounce> fallback = make_fallback();
    if (fallback == nullptr) return Failed("LexiconComponentPronounce");
    auto member = std::make_unique<LexiconComponentPronounce>();
    return Checked(std::move(member),
                   member->Init(diagnostics_, r_.lexicon, r_.homographs, *r_.config,
                                std::move(words), std::move(fallback), utterance_),
                   "Failed to initialize LexiconComponentPronounce instance");
  }

  // The lexicon's components, and generation for what it lacks.
  std::unique_ptr<ComponentPronounce> LexiconOrGenerator() const {
    return LexiconComponents([this] { return Generator(); });
  }

  std::unique_ptr<ComponentPronounce> Characterwise(
      const Maker<ComponentPronounce>& make_inner) const {
    std::unique_ptr<ComponentPronounce> inner = make_inner();
    if (inner == nullptr) return Failed("CharacterwiseComponentPronounce");
    auto member = std::make_unique<CharacterwiseComponentPronounce>();
    return Checked(
        std::move(member),
        member->Init(diagnostics_, *r_.config, r_.phonology, std::move(inner), utterance_),
        "Failed to initialize CharacterwiseComponentPronounce instance");
  }

  std::unique_ptr<ComponentPronounce> Noop() const {
    auto member = std::make_unique<NoopComponentPronounce>();
    return Checked(std::move(member), member->Init(diagnostics_, utterance_),
                   "Failed to initialize NoopComponentPronounce instance");
  }

  std::unique_ptr<WordSplitter> CompoundSplitter(
      const Maker<ComponentPronounce>& make_parts) const {
    std::unique_ptr<ComponentPronounce> parts = make_parts();
    if (parts == nullptr) return Failed<WordSplitter>("CompoundWordSplitter");
    auto member = std::make_unique<CompoundWordSplitter>();
    return Checked(std::move(member),
                   member->Init(diagnostics_, r_.config->textnorm(), std::move(parts), utterance_),
                   "Failed to initialize CompoundWordSplitter instance");
  }

  std::unique_ptr<WordSplitter> AffixSplitter(const Maker<ComponentPronounce>& make_base) const {
    std::unique_ptr<ComponentPronounce> base = make_base();
    if (base == nullptr) return Failed<WordSplitter>("AffixWordSplitter");
    auto member = std::make_unique<AffixWordSplitter>();
    return Checked(std::move(member),
                   member->Init(diagnostics_, std::move(base), r_.affixes, utterance_),
                   "Failed to initialize AffixWordSplitter instance");
  }

  std::unique_ptr<WordSandhi> GrammarSandhi() const {
    auto member = std::make_unique<GrmWordSandhi>();
    return Checked(std::move(member), member->Init(diagnostics_, r_.grammar, utterance_),
                   "Faild to initialize GrmSandhi instance");
  }

  std::unique_ptr<WordSandhi> FinnishWordSandhi() const {
    auto member = std::make_unique<speech::tts::FinnishWordSandhi>();
    return Checked(std::move(member), member->Init(diagnostics_, r_.finnish_sandhi, utterance_),
                   "Failed to initialize FinnishSandhi instance");
  }

  std::unique_ptr<ComponentPronounce> Splitting(const Maker<WordSplitter>& make_splitter,
                                                const Maker<WordSandhi>& make_sandhi) const {
    std::unique_ptr<WordSplitter> splitter = make_splitter();
    if (splitter == nullptr) return Failed("SplittingComponentPronounce");
    std::unique_ptr<WordSandhi> sandhi = make_sandhi();
    if (sandhi == nullptr) return Failed("SplittingComponentPronounce");
    auto member = std::make_unique<SplittingComponentPronounce>();
    return Checked(std::move(member),
                   member->Init(diagnostics_, std::move(splitter), std::move(sandhi), r_.phonology,
                                utterance_),
                   "Failed to initialize SplittingComponentPronounce instance");
  }

  // Compounds of two parts that the lexicon, or generation, pronounces.
  std::unique_ptr<ComponentPronounce> Compounds(const Maker<WordSandhi>& make_sandhi) const {
    return Splitting([this] { return CompoundSplitter([this] { return LexiconOrGenerator(); }); },
                     make_sandhi);
  }

  // The members, made in list order, which the precedence asks in that order.
  template <typename Interface, typename Precedence>
  std::unique_ptr<Interface> FirstOf(const std::vector<Maker<Interface>>& makers) const {
    std::vector<std::unique_ptr<Interface>> members;
    for (const Maker<Interface>& make : makers) {
      members.push_back(make());
      if (members.back() == nullptr) return Failed<Interface>("Precedence");
    }
    auto member = std::make_unique<Precedence>();
    return Checked(std::move(member), member->Init(diagnostics_, std::move(members), utterance_),
                   "Faild to initialize Precedence instance");
  }

  std::unique_ptr<PhrasePronounce> Wordwise(const Maker<WordPronounce>& make_words) const {
    std::unique_ptr<WordPronounce> words = make_words();
    if (words == nullptr) return Failed<PhrasePronounce>("WordwisePhrasePronounce");
    auto member = std::make_unique<WordwisePhrasePronounce>();
    return Checked(std::move(member),
                   member->Init(diagnostics_, std::move(words), r_.phonology, utterance_),
                   "Failed to initialize WordwisePhrasePronounce instance");
  }

  // The modifier is made before the phrase pronouncer that it modifies.
  std::unique_ptr<PhrasePronounce> Pipeline(const Maker<PhraseSandhi>& make_sandhi,
                                            const Maker<PhrasePronounce>& make_phrase) const {
    std::unique_ptr<PhrasePronounceModifier> modifier = SandhiModifier(make_sandhi);
    if (modifier == nullptr) return Failed<PhrasePronounce>("PipelinePhrasePronounce");
    std::unique_ptr<PhrasePronounce> phrase = make_phrase();
    if (phrase == nullptr) return Failed<PhrasePronounce>("PipelinePhrasePronounce");
    std::vector<std::unique_ptr<PhrasePronounceModifier>> modifiers;
    modifiers.push_back(std::move(modifier));
    auto member = std::make_unique<PipelinePhrasePronounce>();
    return Checked(std::move(member),
                   member->Init(diagnostics_, std::move(phrase), std::move(modifiers), utterance_),
                   "Faild to initialize PipelinePhrasePronounce instance");
  }

  std::unique_ptr<PhrasePronounce> GrammarPhrase(
      const Maker<WordPronounce>& make_words,
      const Maker<ComponentPronounce>& make_generator) const {
    std::unique_ptr<WordPronounce> words = make_words();
    if (words == nullptr) return Failed<PhrasePronounce>("GrmPhrasePronounce");
    std::unique_ptr<ComponentPronounce> generator = make_generator();
    if (generator == nullptr) return Failed<PhrasePronounce>("GrmPhrasePronounce");
    auto member = std::make_unique<GrmPhrasePronounce>();
    return Checked(std::move(member),
                   member->Init(diagnostics_, std::move(words), std::move(generator), r_.phonology,
                                r_.grammar, *r_.config, utterance_),
                   "Failed to initialize GrmPhrasePronounce instance");
  }

  std::unique_ptr<PhraseSandhi> ChineseSandhi() const {
    auto member = std::make_unique<ChinesePhraseSandhi>();
    return Checked(std::move(member), member->Init(diagnostics_, utterance_),
                   "Failed to initialize ChinesePhraseSandhi instance");
  }

  std::unique_ptr<PhraseSandhi> FinnishPhraseSandhi() const {
    auto member = std::make_unique<speech::tts::FinnishPhraseSandhi>();
    return Checked(std::move(member), member->Init(diagnostics_, r_.finnish_sandhi, utterance_),
                   "Failed to initialize FinnishSandhi instance");
  }

 private:
  std::unique_ptr<PhrasePronounceModifier> SandhiModifier(
      const Maker<PhraseSandhi>& make_sandhi) const {
    std::unique_ptr<PhraseSandhi> sandhi = make_sandhi();
    if (sandhi == nullptr) return Failed<PhrasePronounceModifier>("SandhiPhrasePronounceModifier");
    auto member = std::make_unique<SandhiPhrasePronounceModifier>();
    return Checked(std::move(member), member->Init(diagnostics_, std::move(sandhi), utterance_),
                   "Failed to initialize SandhiPhrasePronounceModifier instance");
  }

  std::unique_ptr<G2pMapper> Mapper() const {
    if (r_.learned_mapper != nullptr) {
      auto mapper = std::make_unique<LearnedFstG2pMapper>();
      return Checked(std::move(mapper), mapper->Init(r_.learned_mapper),
                     "Failed to initialize LearnedFstG2pMapper instance");
    }
    if (r_.mapper_grammar != nullptr) {
      auto mapper = std::make_unique<GrmG2pMapper>();
      return Checked(std::move(mapper), mapper->Init(diagnostics_, r_.mapper_grammar, utterance_),
                     "Failed to initialize GrmG2pMapper instance");
    }
    return std::make_unique<NoopG2pMapper>();
  }

  // The member when its set-up succeeded; otherwise null, after the message. The member is taken
  // by reference, so that it is set up before it moves.
  template <typename Member>
  static std::unique_ptr<Member> Checked(std::unique_ptr<Member>&& member, bool initialized,
                                         const char* message) {
    if (initialized) return std::move(member);
    LOG(ERROR) << message;
    return nullptr;
  }

  // Null, after the message of a member whose own members could not be made.
  template <typename Interface = ComponentPronounce>
  static std::unique_ptr<Interface> Failed(const std::string& member) {
    const char* const prefix =
        member == "Precedence" || member == "PipelinePhrasePronounce" ? "Faild" : "Failed";
    LOG(ERROR) << prefix << " to initialize " << member << " instance";
    return nullptr;
  }

  const ChainResources& r_;
  const bool diagnostics_;
  Utterance* const utterance_;
};

// The lexicons, then generation.
struct BasicChain {
  static std::vector<ChainResources::LookUp> LookUps() {
    return {ChainResources::kPhonology, ChainResources::kLexicon, ChainResources::kMapper};
  }
  static std::unique_ptr<PhrasePronounce> Create(const ChainBuilder& b) {
    return b.Wordwise([&b] {
      return b.FirstOf<WordPronounce, PrecedenceWordPronounce>(
          {[&b] { return b.LexiconWords(); }, [&b] { return b.Generator(); }});
    });
  }
};

// The lexicons, compounds of two known parts joined by the rule "COMPOUND", then generation.
struct BasicCompoundChain {
  static std::vector<ChainResources::LookUp> LookUps() {
    return {ChainResources::kPhonology,  ChainResources::kLexicon, ChainResources::kConfig,
            ChainResources::kHomographs, ChainResources::kMapper,  ChainResources::kGrammar,
            ChainResources::kMapper};
  }
  static std::unique_ptr<PhrasePronounce> Create(const ChainBuilder& b) {
    return b.Wordwise([&b] {
      return b.FirstOf<WordPronounce, PrecedenceWordPronounce>(
          {[&b] { return b.LexiconWords(); },
           [&b] { return b.Compounds([&b] { return b.GrammarSandhi(); }); },
           [&b] { return b.Generator(); }});
    });
  }
};

// The lexicons, then character by character from the lexicon, without generation.
struct CantoneseChain {
  static std::vector<ChainResources::LookUp> LookUps() {
    return {ChainResources::kPhonology, ChainResources::kLexicon, ChainResources::kConfig,
            ChainResources::kHomographs};
  }
  static std::unique_ptr<PhrasePronounce> Create(const ChainBuilder& b) {
    return b.Wordwise([&b] {
      return b.FirstOf<WordPronounce, PrecedenceWordPronounce>(
          {[&b] { return b.LexiconWords(); },
           [&b] {
             return b.Characterwise(
                 [&b] { return b.LexiconComponents([&b] { return b.Noop(); }); });
           }});
    });
  }
};

// As Cantonese, then third-tone sandhi.
struct MandarinChain {
  static std::vector<ChainResources::LookUp> LookUps() { return CantoneseChain::LookUps(); }
  static std::unique_ptr<PhrasePronounce> Create(const ChainBuilder& b) {
    return b.Pipeline([&b] { return b.ChineseSandhi(); },
                      [&b] { return CantoneseChain::Create(b); });
  }
};

// The lexicons, compounds, words with affixes around a base that is known, a compound or
// generated, then generation; and Finnish sandhi within and across words.
struct FinnishChain {
  static std::vector<ChainResources::LookUp> LookUps() {
    return {ChainResources::kPhonology,  ChainResources::kLexicon, ChainResources::kConfig,
            ChainResources::kHomographs, ChainResources::kMapper,  ChainResources::kFinnishSandhi,
            ChainResources::kAffixes,    ChainResources::kMapper,  ChainResources::kMapper,
            ChainResources::kMapper,     ChainResources::kMapper};
  }
  static std::unique_ptr<PhrasePronounce> Create(const ChainBuilder& b) {
    const Maker<WordSandhi> sandhi = [&b] { return b.FinnishWordSandhi(); };
    const Maker<ComponentPronounce> base = [&] {
      return b.FirstOf<ComponentPronounce, PrecedenceComponentPronounce>(
          {[&b] { return b.LexiconOrGenerator(); }, [&] { return b.Compounds(sandhi); },
           [&b] { return b.Generator(); }});
    };
    const Maker<PhrasePronounce> words = [&] {
      return b.Wordwise([&] {
        return b.FirstOf<WordPronounce, PrecedenceWordPronounce>(
            {[&b] { return b.LexiconWords(); }, [&] { return b.Compounds(sandhi); },
             [&] { return b.Splitting([&] { return b.AffixSplitter(base); }, sandhi); },
             [&b] { return b.Generator(); }});
      });
    };
    return b.Pipeline([&b] { return b.FinnishPhraseSandhi(); }, words);
  }
};

// The lexicons' entries through the grammar's markup rules, and generation for what is left.
struct GrmChain {
  static std::vector<ChainResources::LookUp> LookUps() {
    return {ChainResources::kConfig,      ChainResources::kPhonology, ChainResources::kGrammar,
            ChainResources::kMarkupRules, ChainResources::kLexicon,   ChainResources::kMapper};
  }
  static std::unique_ptr<PhrasePronounce> Create(const ChainBuilder& b) {
    return b.GrammarPhrase([&b] { return b.LexiconWords(); }, [&b] { return b.Generator(); });
  }
};

template <typename Chain>
class PronounceStream : public UtteranceUpdatingStream {
 protected:
  sarno::Res InitResources(const ResourceReferenceParams& refs) override {
    return resources_.Resolve(*resource_manager(), refs, Chain::LookUps());
  }

  bool UpdateUtterance(Utterance* utterance) override {
    const ChainBuilder builder(resources_, session_params().generate_diagnostics(), utterance);
    const std::unique_ptr<PhrasePronounce> chain = Chain::Create(builder);
    return chain != nullptr && chain->Pronounce();
  }

 private:
  ChainResources resources_;
};

using BasicPronounceStream = PronounceStream<BasicChain>;
using BasicCompoundPronounceStream = PronounceStream<BasicCompoundChain>;
using CantonesePronounceStream = PronounceStream<CantoneseChain>;
using MandarinPronounceStream = PronounceStream<MandarinChain>;
using FinnishPronounce2Stream = PronounceStream<FinnishChain>;
using GrmPronounceStream = PronounceStream<GrmChain>;

Res CannotOpen(const DataSourceParams& source) {
  return Res(sarno::kStatusInvalidParams, "Cannot open \"" + source.path() + "\" for reading");
}

class AffixWordSplitterResourceBuilder
    : public CompoundResource<AffixWordSplitterResourceParams, AffixWordSplitterData> {
  Res Create(const sarno::Params&, const AffixWordSplitterResourceParams& params,
             sarno::ResourceManager*, const std::string& directory,
             std::unique_ptr<AffixWordSplitterData>* out) override {
    const std::unique_ptr<FileResource> file =
        OpenDataSource(directory, params.affixes_data_source());
    if (file == nullptr) return CannotOpen(params.affixes_data_source());
    auto data = std::make_unique<AffixWordSplitterData>();
    if (!data->Load(file.get())) return Res(-1);
    *out = std::move(data);
    return Res();
  }
};

class FinnishSandhi2ResourceBuilder
    : public CompoundResource<FinnishSandhiResourceParams, FinnishSandhiData> {
  Res Create(const sarno::Params&, const FinnishSandhiResourceParams& params,
             sarno::ResourceManager*, const std::string& directory,
             std::unique_ptr<FinnishSandhiData>* out) override {
    auto data = std::make_unique<FinnishSandhiData>();
    RETURN_IF_FAILED(
        LoadFinnishSandhiData(directory, params, Res(sarno::kStatusInvalidParams), data.get()));
    *out = std::move(data);
    return Res();
  }
};

class LearnedFstG2pMapperResourceBuilder
    : public CompoundResource<LearnedFstG2pMapperResourceParams, LearnedFstG2pMapperData> {
  Res Create(const sarno::Params&, const LearnedFstG2pMapperResourceParams& params,
             sarno::ResourceManager* manager, const std::string& directory,
             std::unique_ptr<LearnedFstG2pMapperData>* out) override {
    if (!params.has_ref()) {
      return Res(sarno::kStatusProcessingFailed, "Resource references not found!");
    }
    const Phonology* phonology;
    RETURN_IF_FAILED(GetPhonology(*manager, params.ref(), &phonology));
    const std::unique_ptr<FileResource> file =
        OpenDataSource(directory, params.fst_g2p_data_source());
    if (file == nullptr) return CannotOpen(params.fst_g2p_data_source());
    auto data = std::make_unique<LearnedFstG2pMapperData>();
    if (!data->Load(file.get(), *phonology)) return Res(-1);
    *out = std::move(data);
    return Res();
  }
};

REGISTER_CLASS(BasicPronounceStream);
REGISTER_CLASS(BasicCompoundPronounceStream);
REGISTER_CLASS(CantonesePronounceStream);
REGISTER_CLASS(MandarinPronounceStream);
REGISTER_CLASS(FinnishPronounce2Stream);
REGISTER_CLASS(GrmPronounceStream);
REGISTER_CLASS(AffixWordSplitterResourceBuilder);
REGISTER_CLASS(FinnishSandhi2ResourceBuilder);
REGISTER_CLASS(LearnedFstG2pMapperResourceBuilder);

}  // namespace
}  // namespace speech::tts
