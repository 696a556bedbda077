// Log-semiring sums, -ln(sum of e^-w), of the weights of a range of one state's arcs.
//
// For every state with at least `min_arcs` arcs the accumulator keeps the running sum after every
// `period` arcs, so that a long range costs one cached difference and at most about 2 * period
// single additions. It adds in the log semiring whatever the arc type: tropical weights are read
// as negative log probabilities. The additions use the table-driven base-2 exponential and
// logarithm, not the weight type's own Plus.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "base/fast_log.h"
#include "vocalis/fst/fst.h"

#pragma push_macro("LOG_SOURCE")
#undef LOG_SOURCE
#define LOG_SOURCE "nlp/fst/lib/accumulator-inl"

namespace nlp_fst {

namespace fast_log {

// log2(e) and ln(2) as single-precision constants: stored look-ahead weights were made with them.
inline constexpr double kLog2E = static_cast<double>(1.4426950216293335f);
inline constexpr double kLn2 = static_cast<double>(0.6931471824645996f);

inline bool IsInfinite(double x) { return x > std::numeric_limits<double>::max(); }

// 2^y, or 0 below the range of normal doubles. FastExp2 takes the power's exponent from fixed bits
// of y + 3071, which below -1023 hold another field and give a huge power for a tiny one: for a
// weight difference beyond about 709 the log-sum would gain some hundreds instead of nothing.
inline double Exp2OrZero(double y) { return y < -1022 ? 0.0 : base::FastExp2(y); }

// ln(1 + e^-x) for x >= 0.
inline double LogOnePlusExpNeg(double x) {
  if (IsInfinite(x) || x != x) return 0.0;
  return base::FastLog2(1.0 + Exp2OrZero(-x * kLog2E)) * kLn2;
}

// ln(1 - e^-x) for x > 0.
inline double LogOneMinusExpNeg(double x) {
  if (IsInfinite(x) || x != x) return 0.0;
  return base::FastLog2(1.0 - Exp2OrZero(-x * kLog2E)) * kLn2;
}

// The log-sum of a running sum and one weight.
inline double LogAdd(double sum, double weight) {
  if (IsInfinite(sum)) return weight;
  return sum > weight ? weight - LogOnePlusExpNeg(sum - weight)
                      : sum - LogOnePlusExpNeg(weight - sum);
}

// -ln(e^-lower - e^-higher), for lower < higher.
inline double LogSubtract(double lower, double higher) {
  if (IsInfinite(higher)) return lower;
  return lower - LogOneMinusExpNeg(higher - lower);
}

}  // namespace fast_log

// The running sums of one transducer, shared by an accumulator and its copies. Entry s of the
// positions is where the block of state s begins among the sums (the weights), or -1 if it has
// none. A block of a state with n arcs holds 1 + n / period sums: +infinity, then the sum of the
// first period arcs, of the first 2 * period, and so on.
class FastLogAccumulatorData {
 public:
  FastLogAccumulatorData(int32_t min_arcs, int32_t period) : min_arcs_(min_arcs), period_(period) {}
  virtual ~FastLogAccumulatorData() = default;

  // Whether SetData may fill it.
  virtual bool IsMutable() const = 0;
  // Takes the sums and the positions; the two arrays receive what it held before.
  virtual void SetData(std::vector<double>& new_sums, std::vector<int32_t>& new_positions) = 0;

  int32_t MinArcs() const { return min_arcs_; }
  int32_t Period() const { return period_; }
  const double* Weights() const { return weights_; }
  int32_t NumWeights() const { return num_weights_; }
  const int32_t* Positions() const { return positions_; }
  int32_t NumPositions() const { return num_positions_; }  // 0 until filled.

 protected:
  const int32_t min_arcs_;
  const int32_t period_;
  const double* weights_ = nullptr;
  int32_t num_weights_ = 0;
  const int32_t* positions_ = nullptr;
  int32_t num_positions_ = 0;
};

// Sums that the accumulator computes and keeps in arrays of its own.
class MutableFastLogAccumulatorData final : public FastLogAccumulatorData {
 public:
  using FastLogAccumulatorData::FastLogAccumulatorData;

  bool IsMutable() const override { return true; }

  void SetData(std::vector<double>& new_sums, std::vector<int32_t>& new_positions) override {
    weight_store_.swap(new_sums);
    position_store_.swap(new_positions);
    weights_ = weight_store_.data();
    num_weights_ = static_cast<int32_t>(weight_store_.size());
    positions_ = position_store_.data();
    num_positions_ = static_cast<int32_t>(position_store_.size());
  }

 private:
  std::vector<double> weight_store_;
  std::vector<int32_t> position_store_;
};

template <class A>
class FastLogAccumulator {
 public:
  using Weight = typename A::Weight;

  explicit FastLogAccumulator(int32_t min_arcs = 20, int32_t period = 10)
      : min_arcs_(min_arcs),
        period_(period),
        data_(std::make_shared<MutableFastLogAccumulatorData>(min_arcs, period)) {}

  // Shares the sums, and stands at no state.
  FastLogAccumulator(const FastLogAccumulator& other)
      : min_arcs_(other.min_arcs_),
        period_(other.period_),
        data_(other.data_),
        error_(other.error_) {}
  FastLogAccumulator& operator=(const FastLogAccumulator&) = delete;

  // Computes the sums of `fst`, unless this is a `copy`, which shares its source's. The sums are
  // made once: a second fill is an error, after which the range Sum gives NoWeight.
  void Init(const Fst<A>& fst, bool copy = false) {
    if (copy || !data_->IsMutable()) return;
    if (data_->NumPositions() != 0 || min_arcs_ < period_) {
      FST_ERROR() << "FastLogAccumulator: Initialization error";
      error_ = true;
      return;
    }
    std::vector<double> sums;
    std::vector<int32_t> positions;
    positions.reserve(CountStates(fst));
    for (const StateId s : States(fst)) {
      if (fst.NumArcs(s) < static_cast<size_t>(min_arcs_)) {
        positions.push_back(-1);
        continue;
      }
      positions.push_back(static_cast<int32_t>(sums.size()));
      double sum = std::numeric_limits<double>::infinity();
      sums.push_back(sum);
      int32_t seen = 0;
      for (const A& arc : Arcs(fst, s)) {
        sum = fast_log::LogAdd(sum, arc.weight.Value());
        if (++seen % period_ == 0) sums.push_back(sum);
      }
    }
    data_->SetData(sums, positions);
  }

  // The arcs of `s` are those that the range Sum will be given. No state (a negative id) has no
  // block, so the sums are read from the arcs; the id never indexes before the positions.
  void SetState(StateId s) {
    const bool has_block = s >= 0 && s < data_->NumPositions() && data_->Positions()[s] >= 0;
    state_sums_ = has_block ? data_->Weights() + data_->Positions()[s] : nullptr;
  }

  Weight Sum(Weight w, Weight v) const {
    const double f1 = w.Value();
    const double f2 = v.Value();
    const double sum = f1 > f2 ? f2 - fast_log::LogOnePlusExpNeg(f1 - f2)
                               : f1 - fast_log::LogOnePlusExpNeg(f2 - f1);
    return Weight(static_cast<float>(sum));
  }

  // `w` plus the weights of the arcs at positions [begin, end) of `arcs`, which iterates the
  // state last given to SetState.
  template <class Iterator>
  Weight Sum(Weight w, Iterator* arcs, ptrdiff_t begin, ptrdiff_t end) const {
    if (error_) return Weight::NoWeight();
    Weight sum = w;
    // The cached stretch [cached_begin, cached_end) is whole periods.
    ptrdiff_t first_period = -1;
    ptrdiff_t last_period = -1;
    ptrdiff_t cached_begin = end;
    ptrdiff_t cached_end = end;
    if (state_sums_) {
      first_period = begin <= 0 ? 0 : (begin - 1) / period_ + 1;
      last_period = end / period_;
      cached_begin = first_period * period_;
      cached_end = last_period * period_;
    }
    if (begin < cached_begin) sum = AddArcs(sum, arcs, begin, std::min(cached_begin, end));
    if (cached_begin < cached_end) {
      const double f1 = state_sums_[last_period];
      const double f2 = state_sums_[first_period];
      if (f1 < f2) sum = Sum(sum, Weight(static_cast<float>(fast_log::LogSubtract(f1, f2))));
    }
    if (cached_end < end) sum = AddArcs(sum, arcs, std::max(cached_begin, cached_end), end);
    return sum;
  }

  bool Error() const { return error_; }

 private:
  template <class Iterator>
  Weight AddArcs(Weight sum, Iterator* arcs, ptrdiff_t begin, ptrdiff_t end) const {
    arcs->Seek(begin);
    for (ptrdiff_t p = begin; p < end; ++p, arcs->Next()) sum = Sum(sum, arcs->Value().weight);
    return sum;
  }

  const int32_t min_arcs_;
  const int32_t period_;
  std::shared_ptr<FastLogAccumulatorData> data_;
  const double* state_sums_ = nullptr;
  bool error_ = false;
};

// For label reachability that never sums: relabeling.
template <class A>
struct NullAccumulator {
  using Weight = typename A::Weight;

  void Init(const Fst<A>& /*fst*/, bool /*copy*/ = false) {}
  void SetState(StateId /*s*/) {}
  Weight Sum(Weight w, Weight v) const { return Plus(w, v); }
  template <class Iterator>
  Weight Sum(Weight w, Iterator* /*arcs*/, ptrdiff_t /*begin*/, ptrdiff_t /*end*/) const {
    return w;
  }
  bool Error() const { return false; }
};

}  // namespace nlp_fst

#pragma pop_macro("LOG_SOURCE")
