// The two look-ahead matchers. Both match like the sorted matcher that they hold.
//
// ArcLookAheadMatcher looks one arc ahead: it matches every arc of the other transducer's state
// against the arcs of its own. LabelLookAheadMatcher asks label reachability which arcs of the
// other state carry a label that its own state can read next; the other transducer must be
// renumbered with the same reachability data (label_lookahead_relabeler.h).
#pragma once

#include <memory>
#include <utility>

#include "vocalis/fst/lookahead/label_reachable.h"
#include "vocalis/fst/lookahead_matcher_base.h"
#include "vocalis/fst/sorted_matcher.h"

namespace nlp_fst {

// What a look-ahead transducer keeps for one matcher side when the matcher has nothing to keep.
struct NullAddOn {
  static std::unique_ptr<NullAddOn> Read(std::istream& /*stream*/) {
    return std::make_unique<NullAddOn>();
  }
  bool Write(std::ostream& /*stream*/) const { return true; }
  bool Fits(int64_t /*num_states*/) const { return true; }
};

inline constexpr uint32_t kArcLookAheadFlags =
    kLookAheadWeight | kLookAheadPrefix | kLookAheadNonEpsilonArcs | kLookAheadEpsilonArcs;

// `M` is a SortedMatcher over the matched type. Every look-ahead computes both the weight and the
// prefix.
template <class M, uint32_t kFlags = kArcLookAheadFlags>
class ArcLookAheadMatcher final : public LookAheadMatcherBase<typename M::Arc> {
 public:
  using Arc = typename M::Arc;
  using Weight = typename Arc::Weight;
  using MatcherData = NullAddOn;

  template <class F>
  ArcLookAheadMatcher(const F& fst, MatchType match_type,
                      std::shared_ptr<MatcherData> /*data*/ = nullptr)
      : matcher_(fst, match_type) {}

  ArcLookAheadMatcher(const ArcLookAheadMatcher& other, bool safe = false)
      : matcher_(other.matcher_, safe), lookahead_fst_(other.lookahead_fst_) {}

  std::unique_ptr<MatcherBase<Arc>> Copy(bool safe = false) const override {
    return std::make_unique<ArcLookAheadMatcher>(*this, safe);
  }

  MatchType Type(bool test) const override { return matcher_.Type(test); }
  const Fst<Arc>& GetFst() const override { return matcher_.GetFst(); }
  uint64_t Properties(uint64_t props) const override { return matcher_.Properties(props); }
  uint32_t Flags() const override { return matcher_.Flags() | kLookAheadSides | kFlags; }

  void SetState(StateId s) override {
    state_ = s;
    matcher_.SetState(s);
  }
  bool Find(Label label) override { return matcher_.Find(label); }
  bool Done() const override { return matcher_.Done(); }
  const Arc& Value() const override { return matcher_.Value(); }
  void Next() override { matcher_.Next(); }

  std::shared_ptr<MatcherData> SharedData() const { return nullptr; }

  void InitLookAheadFst(const Fst<Arc>& fst, bool /*copy*/ = false) override {
    lookahead_fst_ = &fst;
  }

  bool LookAheadLabel(Label label) override { return matcher_.Find(label); }

  // Sums the ways on: both states final, this state's epsilons, and each arc of `s` that is an
  // epsilon on the matched side or matches arcs here. A single way leaves its arc as the prefix
  // and the weight One, since the weight travels with the prefix.
  bool LookAheadFst(const Fst<Arc>& fst, StateId s) override {
    if (&fst != lookahead_fst_) InitLookAheadFst(fst);
    const Fst<Arc>& own = matcher_.GetFst();
    bool result = false;
    int ways = 0;
    this->ClearLookAheadPrefix();
    Weight& weight = this->lookahead_weight_;
    weight = Weight::Zero();
    if (own.Final(state_) != Weight::Zero() && fst.Final(s) != Weight::Zero()) {
      ++ways;
      weight = Plus(weight, Times(own.Final(state_), fst.Final(s)));
      result = true;
    }
    if (matcher_.Find(kNoLabel)) {
      ++ways;
      for (; !matcher_.Done(); matcher_.Next()) weight = Plus(weight, matcher_.Value().weight);
      result = true;
    }
    for (const Arc& arc : Arcs(fst, s)) {
      const MatchType side = matcher_.Type(false);
      if (side != kMatchInput && side != kMatchOutput) {
        FST_ERROR() << "ArcLookAheadMatcher::LookAheadFst: Bad match type";
        return true;
      }
      const Label label = side == kMatchInput ? arc.olabel : arc.ilabel;
      if (label == kEpsilon) {
        ++ways;
        weight = Plus(weight, arc.weight);
        result = true;
      } else if (matcher_.Find(label)) {
        for (; !matcher_.Done(); matcher_.Next()) {
          if (++ways == 1) this->prefix_arc_ = arc;
          weight = Plus(weight, Times(arc.weight, matcher_.Value().weight));
        }
        result = true;
      }
    }
    if (ways == 1) {
      weight = Weight::One();
    } else {
      this->ClearLookAheadPrefix();
    }
    return result;
  }

 private:
  M matcher_;
  const Fst<Arc>* lookahead_fst_ = nullptr;
  StateId state_ = kNoStateId;
};

inline constexpr uint32_t kInputLookAheadFlags = kLookAheadInputMatcher | kLookAheadWeight |
                                                 kLookAheadPrefix | kLookAheadEpsilonArcs |
                                                 kLookAheadEpsilonPrefixOnly;
inline constexpr uint32_t kOutputLookAheadFlags = kLookAheadOutputMatcher | kLookAheadWeight |
                                                  kLookAheadPrefix | kLookAheadEpsilonArcs |
                                                  kLookAheadEpsilonPrefixOnly;

// `M` is a SortedMatcher over the matched type, `Reachable` a LabelReachable. The matcher has
// look-ahead when it is given reachability data of its own side, or when it is given none and
// `kFlags` has the look-ahead bit of its side: then it analyses its transducer itself. Otherwise
// every look-ahead succeeds.
template <class M, uint32_t kFlags, class Accumulator, class Reachable>
class LabelLookAheadMatcher final : public LookAheadMatcherBase<typename M::Arc> {
 public:
  using Arc = typename M::Arc;
  using Weight = typename Arc::Weight;
  using MatcherData = typename Reachable::ReachData;

  template <class F>
  LabelLookAheadMatcher(const F& fst, MatchType match_type,
                        std::shared_ptr<MatcherData> data = nullptr,
                        std::unique_ptr<Accumulator> accumulator = nullptr)
      : matcher_(fst, match_type), match_type_(match_type) {
    const bool reach_input = match_type == kMatchInput;
    if (data) {
      if (data->InputSide() == reach_input) {
        reachable_ = std::make_unique<Reachable>(std::move(data), std::move(accumulator));
      }
      return;
    }
    const uint32_t own_side = reach_input ? kLookAheadInputMatcher : kLookAheadOutputMatcher;
    if (kFlags & own_side) {
      reachable_ = std::make_unique<Reachable>(fst, reach_input, std::move(accumulator),
                                               (kFlags & kLookAheadKeepRelabelData) != 0);
    }
  }

  // The copy stands at no state.
  LabelLookAheadMatcher(const LabelLookAheadMatcher& other, bool safe = false)
      : matcher_(other.matcher_, safe),
        lookahead_fst_(other.lookahead_fst_),
        match_type_(other.match_type_),
        reachable_(other.reachable_ ? std::make_unique<Reachable>(*other.reachable_) : nullptr) {}

  std::unique_ptr<MatcherBase<Arc>> Copy(bool safe = false) const override {
    return std::make_unique<LabelLookAheadMatcher>(*this, safe);
  }

  MatchType Type(bool test) const override { return matcher_.Type(test); }
  const Fst<Arc>& GetFst() const override { return matcher_.GetFst(); }

  // The matcher keeps no error flag of its own: nothing it does can fail but its reachability.
  uint64_t Properties(uint64_t props) const override {
    const uint64_t matched = matcher_.Properties(props);
    return reachable_ && reachable_->Error() ? matched | kError : matched;
  }

  uint32_t Flags() const override {
    if (!reachable_) return 0;
    const bool input_side = reachable_->SharedData()->InputSide();
    return kFlags | (input_side ? kLookAheadInputMatcher : kLookAheadOutputMatcher);
  }

  // The sorted matcher and the reachability move to the state when they are first needed there.
  void SetState(StateId s) override {
    if (s == state_) return;
    state_ = s;
    match_set_state_ = false;
    reach_set_state_ = false;
  }

  bool Find(Label label) override {
    if (!match_set_state_) {
      matcher_.SetState(state_);
      match_set_state_ = true;
    }
    return matcher_.Find(label);
  }
  bool Done() const override { return matcher_.Done(); }
  const Arc& Value() const override { return matcher_.Value(); }
  void Next() override { matcher_.Next(); }

  // Null without look-ahead.
  std::shared_ptr<MatcherData> SharedData() const {
    return reachable_ ? reachable_->SharedData() : nullptr;
  }

  // A matcher of output labels reads the input labels of `fst`, which must be sorted by them, and
  // the other way round. The side is the one this matcher was made for, not the sorted matcher's
  // answer: a rule whose header lost its sortedness bits would answer "unknown" and look at the
  // wrong side of `fst`.
  void InitLookAheadFst(const Fst<Arc>& fst, bool copy = false) override {
    lookahead_fst_ = &fst;
    if (reachable_) reachable_->ReachInit(fst, match_type_ == kMatchOutput, copy);
  }

  bool LookAheadLabel(Label label) override {
    if (label == kEpsilon || !reachable_) return true;
    MoveReachability();
    return reachable_->ReachLabel(label);
  }

  // One reachable arc and no reachable final weight leave that arc as the prefix and the weight
  // One. Otherwise the weight is the log-sum of the reachable arcs, plus the final weight if it is
  // reachable.
  bool LookAheadFst(const Fst<Arc>& fst, StateId s) override {
    if (&fst != lookahead_fst_) InitLookAheadFst(fst);
    this->lookahead_weight_ = Weight::One();
    this->ClearLookAheadPrefix();
    if (!reachable_) return true;
    reachable_->SelectState(state_, s);
    reach_set_state_ = true;
    ArcIterator<Fst<Arc>> arcs(fst, s);
    arcs.SetFlags(kArcNoCache, kArcNoCache);
    const bool reach_arc =
        reachable_->ReachRange(&arcs, 0, static_cast<ptrdiff_t>(fst.NumArcs(s)), true);
    const Weight final_weight = fst.Final(s);
    const bool reach_final = final_weight != Weight::Zero() && reachable_->ReachesFinal();
    if (reach_arc) {
      if (reachable_->RangeEnd() - reachable_->RangeBegin() == 1 && !reach_final) {
        arcs.Seek(reachable_->RangeBegin());
        this->prefix_arc_ = arcs.Value();
        return true;
      }
      this->lookahead_weight_ = reachable_->RangeWeight();
      if (reach_final) this->lookahead_weight_ = Plus(this->lookahead_weight_, final_weight);
      return true;
    }
    if (!reach_final) return false;
    this->lookahead_weight_ = final_weight;
    return true;
  }

 private:
  void MoveReachability() {
    if (reach_set_state_) return;
    reachable_->SelectState(state_);
    reach_set_state_ = true;
  }

  M matcher_;
  const Fst<Arc>* lookahead_fst_ = nullptr;
  MatchType match_type_;
  std::unique_ptr<Reachable> reachable_;
  StateId state_ = kNoStateId;
  bool match_set_state_ = false;
  bool reach_set_state_ = false;
};

}  // namespace nlp_fst
