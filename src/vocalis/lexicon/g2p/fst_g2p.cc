#include "vocalis/lexicon/g2p/fst_g2p.h"

#include <limits>

#include "base/logging.h"
#include "vocalis/fst/algorithms/compose/compose.h"
#include "vocalis/fst/algorithms/optimize/rm_epsilon.h"
#include "vocalis/fst/algorithms/search/queue.h"
#include "vocalis/fst/algorithms/search/shortest_path.h"
#include "vocalis/fst/algorithms/top_sort.h"
#include "vocalis/fst/arc_sort.h"
#include "vocalis/fst/project.h"
#include "vocalis/grammar/fst_loader.h"
#include "vocalis/lexicon/g2p/phonotactic_grammar.h"
#include "vocalis/lexicon/unicode/characters.h"
#include "vocalis/lexicon/unicode/hangul.h"

namespace speech::tts {

using nlp_fst::StdArc;
using nlp_fst::StdVectorFst;
using nlp_fst::TropicalWeight;

namespace {

constexpr float kDelta = 1.0f / 1024;

// The cheapest path, searched from the start until it first reaches a final state.
StdVectorFst BestPath(const nlp_fst::StdFst& lattice) {
  std::vector<TropicalWeight> distance;
  nlp_fst::NaturalShortestFirstQueue queue(distance);
  nlp_fst::ShortestPathOptions options(&queue);
  options.first_path = true;
  options.delta = kDelta;
  StdVectorFst path;
  nlp_fst::ShortestPath(lattice, &path, &distance, options);
  return path;
}

}  // namespace

bool G2p::Load(FileResource*, const Phonology&) { return true; }

bool G2pDecoder::Load(FileResource* file) {
  const std::unique_ptr<nlp_fst::StdFst> model = LoadFstFromResource(file);
  if (model == nullptr) {
    LOG(ERROR) << "FST not loaded from file!";
    return false;
  }
  model_ = std::make_unique<nlp_fst::StdConstFst>(*model);
  graphemes_ = model_->InputSymbols();
  phonemes_ = model_->OutputSymbols();
  if (graphemes_ == nullptr) {
    LOG(ERROR) << "FST does not contain grapheme symbols!";
    return false;
  }
  if (phonemes_ == nullptr) {
    LOG(ERROR) << "FST does not contain phoneme symbols!";
    return false;
  }
  return true;
}

bool G2pDecoder::MakeInputAcceptor(const std::string& spelling, bool skip_unknown,
                                   nlp_fst::StdMutableFst* acceptor) const {
  std::string text = spelling;
  if (decompose_hangeul_ && !HangeulToJamo(spelling, &text)) {
    LOG(ERROR) << "Failed to decompose Hangeul \"" << spelling << "\" into Jamo!";
    return false;
  }
  acceptor->DeleteStates();
  nlp_fst::StateId state = acceptor->AddState();
  acceptor->SetStart(state);
  for (const std::string& character : Utf8ToCharacters(text)) {
    const int64_t label = graphemes_->Find(character);
    if (label < 0) {
      if (skip_unknown) continue;
      LOG(ERROR) << "spelling \"" << text << "\": Symbol \"" << character
                 << "\" has negative ID (invalid) !";
      return false;
    }
    // Arcs carry 32-bit labels: a larger key would be cut down to some other grapheme's.
    if (label > std::numeric_limits<nlp_fst::Label>::max()) {
      LOG(ERROR) << "Magnitude of symbol label too large: " << label;
      return false;
    }
    const nlp_fst::StateId next = acceptor->AddState();
    acceptor->AddArc(state, StdArc(label, label, TropicalWeight::One(), next));
    state = next;
  }
  acceptor->SetFinal(state, TropicalWeight::One());
  // A chain has one arc to a state, so it is sorted either way.
  nlp_fst::SortArcsByLabel(acceptor, nlp_fst::ArcOrder::kByOutput);
  return true;
}

bool G2pDecoder::Decode(const std::string& spelling, bool skip_unknown,
                        const nlp_fst::StdFst* restriction, Phonemes* phonemes) const {
  // A decoder whose model failed to load has none to compose with: it decodes nothing.
  if (model_ == nullptr) return false;
  StdVectorFst acceptor;
  if (!MakeInputAcceptor(spelling, skip_unknown, &acceptor)) {
    LOG(ERROR) << "Failed to construct input acceptor for \"" << spelling << "\"";
    return false;
  }
  acceptor.SetInputSymbols(graphemes_);
  acceptor.SetOutputSymbols(graphemes_);

  const nlp_fst::ComposeFst pronunciations(acceptor, *model_);
  StdVectorFst path = restriction == nullptr
                          ? BestPath(pronunciations)
                          : BestPath(nlp_fst::ComposeFst(pronunciations, *restriction));
  if (path.Start() != nlp_fst::kNoStateId) {
    nlp_fst::Project(&path, nlp_fst::PROJECT_OUTPUT);
    path.SetInputSymbols(phonemes_);
  }
  nlp_fst::RmEpsilon(&path, /*connect=*/true, TropicalWeight::Zero(), nlp_fst::kNoStateId, kDelta);
  if (path.Properties(nlp_fst::kAcyclic, true)) nlp_fst::TopSort(&path);

  for (const nlp_fst::StateId state : nlp_fst::States(path)) {
    for (const StdArc& arc : nlp_fst::Arcs(path, state)) {
      std::string phoneme = phonemes_->Find(arc.ilabel);
      if (phoneme.empty()) {
        LOG(ERROR) << "Arc \"" << arc.ilabel << "\" has no corresponding output symbol";
        return false;
      }
      phonemes->push_back(std::move(phoneme));
    }
  }
  return true;
}

bool FstG2p::Load(FileResource* file, const Phonology& phonology) {
  decoder_ = std::make_unique<G2pDecoder>(phonology.GetLocale());
  if (!decoder_->Load(file)) return false;
  if (!PhonotacticGrammarCompiler(&phonology, decoder_->phonemes(), &grammar_).Compile()) {
    LOG(ERROR) << "Failed to compile phonotactic grammar!";
    return false;
  }
  return true;
}

bool FstG2p::Generate(const std::string& spelling, Phonemes* phonemes, int) const {
  phonemes->clear();
  // Before Load there is no decoder to reach through: nothing is decoded then.
  return decoder_ != nullptr && decoder_->Decode(spelling, true, &grammar_, phonemes);
}

}  // namespace speech::tts
