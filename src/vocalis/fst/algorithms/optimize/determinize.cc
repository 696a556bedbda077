#include "vocalis/fst/algorithms/optimize/determinize.h"

#include <type_traits>

#include "vocalis/fst/algorithms/gallic/factor_weight.h"
#include "vocalis/fst/algorithms/gallic/gallic_mappers.h"
#include "vocalis/fst/algorithms/optimize/determinize_acceptor.h"
#include "vocalis/fst/algorithms/search/prune.h"
#include "vocalis/fst/algorithms/search/shortest_distance.h"

namespace nlp_fst {
namespace {

using internal::DeterminizeFsaImpl;

// Moves the outputs into the weights, determinises that acceptor, spells out the output that is
// left at its final states, and moves the outputs back onto the arcs.
template <GallicType G>
std::unique_ptr<const StdFst> GallicPipeline(const StdFst& input,
                                             const DeterminizeFstOptions<>& options) {
  const ArcMapFst acceptor(input, ToGallicMapper<G>(), CacheOptions::Minimal());

  DeterminizeFstOptions<GallicArc<G>> acceptor_options;
  static_cast<CacheOptions&>(acceptor_options) = options;
  acceptor_options.delta = options.delta;
  // A filter given for the transducer is made anew for what it is turned into.
  if (options.filter) {
    acceptor_options.filter = std::make_shared<DefaultDeterminizeFilter<GallicArc<G>>>(acceptor);
  }
  const DelayedFst<GallicArc<G>> deterministic(
      DeterminizeFsaImpl<GallicArc<G>>::Create(acceptor.Copy(), acceptor_options));

  FactorWeightOptions factoring{CacheOptions::Minimal()};
  factoring.delta = options.delta;
  factoring.mode = kFactorFinalWeights;
  factoring.final_ilabel = factoring.final_olabel = options.final_label;
  factoring.increment_final_ilabel = options.increment_final_label;
  factoring.increment_final_olabel = options.increment_final_label;
  const FactorWeightFst<GallicArc<G>> factored(deterministic, factoring);

  return ArcMapFst(factored, FromGallicMapper<G>(options.final_label), CacheOptions::Minimal())
      .Copy();
}

std::unique_ptr<const StdFst> MakePipeline(const StdFst& input,
                                           const DeterminizeFstOptions<>& options) {
  switch (options.type) {
    case DETERMINIZE_FUNCTIONAL:
      return GallicPipeline<GALLIC_RESTRICTED>(input, options);
    case DETERMINIZE_BEST_OUTPUT:
      return GallicPipeline<GALLIC_MIN>(input, options);
    default:
      return GallicPipeline<GALLIC_UNION>(input, options);
  }
}

// For transducers: serves the states of the pipeline.
class DeterminizeFstImpl final : public internal::DeterminizeFstImplBase<StdArc> {
 public:
  // A state table is for acceptors: given one, this has no states and is in error.
  DeterminizeFstImpl(std::unique_ptr<const StdFst> input, const DeterminizeFstOptions<>& options)
      : DeterminizeFstImplBase(std::move(input), options) {
    if (options.state_table) {
      FST_ERROR() << "DeterminizeFst: A state table can not be passed with transducer input";
      SetError();
      return;
    }
    pipeline_ = MakePipeline(*input_, options);
  }

  std::shared_ptr<DelayedFstImpl> SafeCopy() const override {
    auto copy = std::make_shared<DeterminizeFstImpl>(input_->Copy(true), options_);
    copy->SetProperties(StoredProperties());
    return copy;
  }

 private:
  bool InputHasError() const override {
    return pipeline_ != nullptr && pipeline_->Properties(kError, false);
  }
  StateId ComputeStart() override { return pipeline_ ? pipeline_->Start() : kNoStateId; }
  TropicalWeight ComputeFinal(StateId s) override {
    return pipeline_ ? pipeline_->Final(s) : TropicalWeight::Zero();
  }
  void Expand(StateId s) override {
    if (pipeline_ == nullptr) return;
    for (const StdArc& arc : Arcs(*pipeline_, s)) PushArc(arc);
  }

  std::unique_ptr<const StdFst> pipeline_;
};

template <class A>
std::shared_ptr<DelayedFstImpl<A>> MakeImpl(const Fst<A>& fst,
                                            const DeterminizeFstOptions<A>& options) {
  const bool is_acceptor = fst.Properties(kAcceptor, true);
  if constexpr (std::is_same_v<A, StdArc>) {
    if (!is_acceptor) return std::make_shared<DeterminizeFstImpl>(fst.Copy(), options);
  }
  return DeterminizeFsaImpl<A>::Create(fst.Copy(), options);
}

}  // namespace

template <class A>
DeterminizeFst<A>::DeterminizeFst(const Fst<A>& fst, const DeterminizeFstOptions<A>& options)
    : DelayedFst<A>(MakeImpl(fst, options)) {}

template <class A>
DeterminizeFst<A>::DeterminizeFst(const Fst<A>& fst, const std::vector<TropicalWeight>* in_dist,
                                  std::vector<TropicalWeight>* out_dist,
                                  const DeterminizeFstOptions<A>& options)
    : DelayedFst<A>(DeterminizeFsaImpl<A>::Create(fst.Copy(), options, in_dist, out_dist)) {
  if (!fst.Properties(kAcceptor, true)) {
    FST_ERROR() << "DeterminizeFst: Distance to final states computed for acceptors only";
  }
}

template class DeterminizeFst<StdArc>;
template class DeterminizeFst<ReverseArc<StdArc>>;

void Determinize(const StdFst& ifst, StdMutableFst* ofst, const DeterminizeOptions& options) {
  DeterminizeFstOptions<> delayed;
  static_cast<CacheOptions&>(delayed) = CacheOptions(Settings().fst_default_cache_gc, 0);
  static_cast<DeterminizeSettings&>(delayed) = options;
  PruneOptions pruning{options.weight_threshold, options.state_threshold};
  if (!pruning.Prunes() || !ifst.Properties(kAcceptor, false)) {
    *ofst = DeterminizeFst<StdArc>(ifst, delayed);
    if (pruning.Prunes()) Prune(ofst, pruning);
    return;
  }
  // An acceptor's distances carry over to the subsets, so only those that survive are ever made.
  std::vector<TropicalWeight> in_dist;
  ShortestDistance(ifst, &in_dist, true);
  std::vector<TropicalWeight> out_dist;
  pruning.distance = &out_dist;
  Prune(DeterminizeFst<StdArc>(ifst, &in_dist, &out_dist, delayed), ofst, pruning);
  // Distances that could not be computed pruned by nothing sound: the result says so.
  if (IsFailedDistance(in_dist)) ofst->SetError();
}

}  // namespace nlp_fst
