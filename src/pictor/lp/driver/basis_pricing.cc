// The basis of an answer, factorised and priced by itself, which every other look at the basis
// stands on: the answer's own prices and values come from presolve and the simplex, which the
// checks do not trust. Which columns and rows are basic, the scaling that lets the basis
// factorise, its prices and their rounding, and its solves, with rows of its inverse refined where
// the doubles leave a rate in doubt.
#include "pictor/lp/driver/basis_pricing.h"
#include "pictor/lp/driver/basis_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace optimization::trelp::basis_check {

bool BasisPricing::Factorize() {
  if (!FindBasis()) return false;
  lu_.ApplyParameters(TrelpParameters());
  if (!FactorizeScaledBasis()) return false;
  ComputePrices();
  return true;
}

double BasisPricing::NonbasicValueOf(Variable variable) const {
  const Bounds bounds = BoundsOf(variable);
  return variable.is_row ? ValueOfStatus(bounds, solution_.constraint_statuses[variable.index])
                         : ValueOfStatus(bounds, solution_.variable_statuses[variable.index]);
}

void BasisPricing::ComputeBasicValues() {
  rhs_.assign(lp_.num_rows(), 0.0);
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (solution_.variable_statuses[col] == VariableStatus::BASIC) continue;
    const double value = NonbasicValueOf({false, col});
    if (value == 0.0) continue;
    for (const auto [row, a] : lp_.Column(col)) rhs_[row] -= a * value;
  }
  for (int row = 0; row < lp_.num_rows(); ++row) {
    if (solution_.constraint_statuses[row] != ConstraintStatus::BASIC) {
      rhs_[row] += NonbasicValueOf({true, row});
    }
  }
  basic_values_.resize(lp_.num_rows());
  for (int row = 0; row < lp_.num_rows(); ++row) basic_values_[row] = row_scales_[row] * rhs_[row];
  lu_.SolveRight(basic_values_);
  for (int position = 0; position < Size(heads_); ++position) {
    basic_values_[position] *= column_scales_[position];
  }
}

template <typename Status>
BasisPricing::Directions BasisPricing::DirectionsOf(Status status) {
  return {status == Status::AT_LOWER_BOUND || status == Status::FREE,
          status == Status::AT_UPPER_BOUND || status == Status::FREE};
}

void BasisPricing::Refine(InverseRowEntries& row_of_inverse) {
  const int position = row_of_inverse.position;
  if (position < 0 || !row_of_inverse.doubts.empty()) return;
  DenseVector& entries = row_of_inverse.entries;
  DenseVector residuals(lp_.num_rows(), 0.0);
  for (int at = 0; at < Size(heads_); ++at) {
    ExactishValue residual;
    if (at == position) residual.Add(1.0);
    for (const auto [row, a] : ColumnOf(heads_[at])) residual.AddProduct(-a, entries[row]);
    residuals[at] = residual.value();
  }
  const DenseVector correction = LeftSolve(residuals);
  row_of_inverse.doubts.assign(lp_.num_rows(), 0.0);
  if (precise_rates_) {
    RefineToDoubleDoubles(row_of_inverse, correction);
  } else {
    for (int row = 0; row < lp_.num_rows(); ++row) {
      entries[row] += correction[row];
      row_of_inverse.doubts[row] =
          std::abs(correction[row]) + kUnitRoundoff * std::abs(entries[row]);
    }
  }
  for (int at = 0; at < Size(heads_); ++at) {
    if (!heads_[at].is_row) continue;
    entries[heads_[at].index] = at == position ? -1.0 : 0.0;
    row_of_inverse.doubts[heads_[at].index] = 0.0;
    if (precise_rates_) row_of_inverse.lows[heads_[at].index] = 0.0;
  }
}

double BasisPricing::AddKeepingRounding(double& sum, double term) {
  const double rounded = sum + term;
  const double virtual_term = rounded - sum;
  const double rounding = (sum - (rounded - virtual_term)) + (term - virtual_term);
  sum = rounded;
  return rounding;
}

void BasisPricing::RefineToDoubleDoubles(InverseRowEntries& row_of_inverse,
                                         const DenseVector& correction) {
  DenseVector& entries = row_of_inverse.entries;
  DenseVector& lows = row_of_inverse.lows;
  lows.assign(lp_.num_rows(), 0.0);
  for (int row = 0; row < lp_.num_rows(); ++row) {
    lows[row] = AddKeepingRounding(entries[row], correction[row]);
  }
  DenseVector residuals(lp_.num_rows(), 0.0);
  for (int at = 0; at < Size(heads_); ++at) {
    ExactishValue residual;
    if (at == row_of_inverse.position) residual.Add(1.0);
    for (const auto [row, a] : ColumnOf(heads_[at])) {
      residual.AddProduct(-a, entries[row]);
      residual.AddProduct(-a, lows[row]);
    }
    residuals[at] = residual.value();
  }
  const DenseVector last = LeftSolve(residuals);
  for (int row = 0; row < lp_.num_rows(); ++row) {
    lows[row] += last[row];
    row_of_inverse.doubts[row] = std::abs(last[row]) + kUnitRoundoff * std::abs(lows[row]);
  }
}

DenseVector BasisPricing::LeftSolve(DenseVector by_position) {
  for (int position = 0; position < lp_.num_rows(); ++position) {
    by_position[position] *= column_scales_[position];
  }
  lu_.SolveLeft(by_position);
  for (int row = 0; row < lp_.num_rows(); ++row) by_position[row] *= row_scales_[row];
  return by_position;
}

DenseVector BasisPricing::InverseTimes(Variable variable) {
  DenseVector column(lp_.num_rows(), 0.0);
  for (const auto [row, a] : ColumnOf(variable)) column[row] = a;
  return InverseTimes(std::move(column));
}

DenseVector BasisPricing::InverseTimes(DenseVector vector) {
  vector = ScaledInverseTimes(std::move(vector));
  for (int position = 0; position < lp_.num_rows(); ++position) {
    vector[position] *= column_scales_[position];
  }
  return vector;
}

DenseVector BasisPricing::InverseTimesResidual(DenseVector residual) {
  double largest = 0.0;
  for (const double part : residual) largest = std::max(largest, std::abs(part));
  if (!(largest > 0.0) || !std::isfinite(largest) || largest >= 1.0) {
    return InverseTimes(std::move(residual));
  }
  const int lift = -std::ilogb(largest);
  // Both powers of two are doubles up to a lift of 1022, and a product by a power of two rounds
  // once, as ldexp() does: the same parts, for a multiplication each.
  if (lift <= std::numeric_limits<double>::max_exponent - 2) {
    const double up = std::ldexp(1.0, lift);
    const double down = std::ldexp(1.0, -lift);
    for (double& part : residual) part *= up;
    DenseVector solved = InverseTimes(std::move(residual));
    for (double& part : solved) part *= down;
    return solved;
  }
  for (double& part : residual) part = std::ldexp(part, lift);
  DenseVector solved = InverseTimes(std::move(residual));
  for (double& part : solved) part = std::ldexp(part, -lift);
  return solved;
}

DenseVector BasisPricing::ScaledInverseTimes(DenseVector vector) {
  for (int row = 0; row < lp_.num_rows(); ++row) vector[row] *= row_scales_[row];
  lu_.SolveRight(vector);
  return vector;
}

std::vector<ExactishSum> BasisPricing::DirectionResidual(const DenseVector& column,
                                                         const DenseVector& high,
                                                         const DenseVector& low) const {
  std::vector<ExactishSum> residual(lp_.num_rows());
  for (int row = 0; row < lp_.num_rows(); ++row) {
    if (column[row] != 0.0) residual[row].Add(column[row]);
  }
  for (int position = 0; position < Size(heads_); ++position) {
    const double scale = column_scales_[position];
    for (const auto [row, b] : ColumnOf(heads_[position])) {
      if (high[position] != 0.0) AddScaledProduct(residual[row], -b, scale, high[position]);
      if (low[position] != 0.0) AddScaledProduct(residual[row], -b, scale, low[position]);
    }
  }
  return residual;
}

bool BasisPricing::FindBasis() {
  for (int row = 0; row < lp_.num_rows(); ++row) {
    if (solution_.constraint_statuses[row] == ConstraintStatus::BASIC) {
      heads_.push_back({true, row});
    }
  }
  for (int col = 0; col < lp_.num_cols(); ++col) {
    if (solution_.variable_statuses[col] == VariableStatus::BASIC) heads_.push_back({false, col});
  }
  basic_columns_.assign(lp_.num_cols(), false);
  for (const Variable head : heads_) {
    if (!head.is_row) basic_columns_[head.index] = true;
  }
  free_to_.clear();
  for (const VariableStatus status : solution_.variable_statuses) {
    free_to_.push_back(DirectionsOf(status));
  }
  for (const ConstraintStatus status : solution_.constraint_statuses) {
    free_to_.push_back(DirectionsOf(status));
  }
  return Size(heads_) == lp_.num_rows();
}

namespace {

// The bases whose factorisations the looks at one answer keep, the oldest dropped first: 32 of a
// camera path's basis of 10,000 rows hold a few tens of MB. A basis of fewer rows factorises in
// less time than keeping it takes.
constexpr int kMostFactorizedBasesKept = 32;
constexpr int kLeastRowsOfFactorizationsKept = 100;

uint64_t BitsOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

uint64_t MixedKey(uint64_t key, uint64_t value) {
  key ^= value + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2);
  return key;
}

}  // namespace

std::shared_ptr<std::vector<FactorizedBasis>> BasisPricing::SharedFactorizedBases(
    const CheckedSolution& checked) {
  std::shared_ptr<std::vector<FactorizedBasis>>& bases = checked.factorized_bases();
  if (bases == nullptr) bases = std::make_shared<std::vector<FactorizedBasis>>();
  return bases;
}

uint64_t BasisPricing::BasisKey() const {
  uint64_t key = 0;
  for (const Variable head : heads_) {
    key = MixedKey(key, (static_cast<uint64_t>(head.index) << 1) | (head.is_row ? 1 : 0));
    key = MixedKey(key, BitsOf(CostOf(head)));
  }
  return key;
}

bool BasisPricing::IsThisBasis(const std::vector<Variable>& heads,
                               const DenseVector& head_costs) const {
  if (Size(heads) != Size(heads_)) return false;
  for (int position = 0; position < Size(heads_); ++position) {
    const Variable head = heads_[position];
    if (head.is_row != heads[position].is_row || head.index != heads[position].index ||
        !(CostOf(head) == head_costs[position])) {
      return false;
    }
  }
  return true;
}

DenseVector BasisPricing::HeadCosts() const {
  DenseVector costs(Size(heads_));
  for (int position = 0; position < Size(heads_); ++position) {
    costs[position] = CostOf(heads_[position]);
  }
  return costs;
}

bool BasisPricing::FactorizeScaledBasis() {
  at_kept_basis_ = false;
  fresh_scaled_prices_.clear();
  // The factorisation depends on nothing but the heads, their columns and their costs, and the
  // factorisation's parameters, which every pricing leaves at their defaults: a basis met before
  // takes what was made of it then, to the last bit.
  if (Size(heads_) < kLeastRowsOfFactorizationsKept) return FactorizeScaledBasisAfresh();
  const uint64_t key = BasisKey();
  std::vector<FactorizedBasis>& kept = *factorized_bases_;
  for (const FactorizedBasis& basis : kept) {
    if (basis.key != key || !IsThisBasis(basis.heads, basis.head_costs)) continue;
    row_scales_ = basis.row_scales;
    column_scales_ = basis.column_scales;
    lu_.CopyFactorsFrom(*basis.lu);
    return basis.factorized;
  }
  const bool factorized = FactorizeScaledBasisAfresh();
  if (Size(kept) == kMostFactorizedBasesKept) kept.erase(kept.begin());
  kept.push_back({key, heads_, HeadCosts(), factorized, row_scales_, column_scales_,
                  std::make_unique<const LuFactorization>(lu_)});
  return factorized;
}

bool BasisPricing::FactorizeScaledBasisAfresh() {
  const auto for_each_entry = [&](int position, const auto& visit) {
    for (const auto [row, a] : ColumnOf(heads_[position])) visit(row, a);
  };
  const auto factorize = [&](BasisScaling scaling) {
    ScaleBasis(scaling, Size(heads_), for_each_entry, row_scales_, column_scales_);
    BuildScaledBasis(for_each_entry, row_scales_, column_scales_, basis_);
    return lu_.Factorize(ColumnListView(basis_)).ok();
  };
  // Scales that take an entry below the doubles leave it 0, and a basis factorised with that 0
  // as a pivot solves its prices to NaN, or to infinity where a cost stands over it: 2.97e-308 in
  // a row scaled by 2^-128 for its entry of -3e38 left every price NaN, or infinite with reduced
  // costs of inf - inf, which gained nothing where a column gained 1e100 or 1. The next scaling
  // that prices the basis in numbers stands; where none does, the first that leaves no price NaN.
  std::optional<BasisScaling> without_nan;
  for (const BasisScaling scaling :
       {BasisScaling::kRowsFirst, BasisScaling::kColumnsFirst, BasisScaling::kNone}) {
    if (!factorize(scaling)) continue;
    DenseVector prices(lp_.num_rows(), 0.0);
    for (int position = 0; position < Size(heads_); ++position) {
      prices[position] = column_scales_[position] * CostOf(heads_[position]);
    }
    lu_.SolveLeft(prices);
    if (std::all_of(prices.begin(), prices.end(), [](double y) { return std::isfinite(y); })) {
      fresh_scaled_prices_ = std::move(prices);
      return true;
    }
    if (!without_nan.has_value() &&
        std::none_of(prices.begin(), prices.end(), [](double y) { return std::isnan(y); })) {
      without_nan = scaling;
    }
  }
  return without_nan.has_value() && factorize(*without_nan);
}

void BasisPricing::ComputePrices() {
  largest_price_ = 0.0;
  if (Size(fresh_scaled_prices_) == lp_.num_rows()) {
    // The same solve, of the same costs, through the same factors.
    prices_ = std::move(fresh_scaled_prices_);
  } else {
    prices_.assign(lp_.num_rows(), 0.0);
    for (int position = 0; position < Size(heads_); ++position) {
      prices_[position] = column_scales_[position] * CostOf(heads_[position]);
    }
    lu_.SolveLeft(prices_);
  }
  fresh_scaled_prices_.clear();
  prices_underflowed_.assign(lp_.num_rows(), false);
  underflowed_signs_.assign(lp_.num_rows(), 0.0);
  for (int row = 0; row < lp_.num_rows(); ++row) {
    const double scaled = prices_[row];
    prices_[row] *= row_scales_[row];
    // A price of 1e-400, a cost of 1e-100 over an entry of 1e300, is 0 in doubles: the price is
    // known only to the smallest subnormal, however exact its scaled value.
    prices_underflowed_[row] = scaled != 0.0 && !std::isnormal(prices_[row]);
    underflowed_signs_[row] = prices_underflowed_[row] ? std::copysign(1.0, scaled) : 0.0;
    largest_price_ = std::max(largest_price_, std::abs(prices_[row]));
  }
  basic_rows_.assign(lp_.num_rows(), false);
  for (const Variable head : heads_) {
    if (head.is_row) {
      prices_[head.index] = 0.0;
      basic_rows_[head.index] = true;
    }
  }
  price_doubts_.clear();
  doubtful_directions_priced_ = 0;
}

void BasisPricing::ComputePriceDoubts() {
  // Each basic column's reduced cost, which the basis's own prices make 0, in the scaled units of
  // the solve; a basic row's price is 0 exactly. The scales are powers of two, and the residuals
  // are lifted by one more, so that a column's scale cannot carry its residual below the normal
  // doubles: a residual of 1.7e-16 on a column of entries of 1e300, scaled by 2^-997, leaves
  // prices 1e-23 off that a doubt of 1e-298 would take for known.
  std::vector<ExactishValue> reduced_costs(lp_.num_rows());
  int highest = std::numeric_limits<int>::min();
  for (int position = 0; position < Size(heads_); ++position) {
    const Variable head = heads_[position];
    if (head.is_row) continue;
    ExactishValue& reduced_cost = reduced_costs[position];
    reduced_cost.Add(CostOf(head));
    for (const auto [row, a] : ColumnOf(head)) reduced_cost.AddProduct(-a, prices_[row]);
    const double value = reduced_cost.value();
    if (value != 0.0 && std::isfinite(value)) {
      highest = std::max(highest, std::ilogb(value) + std::ilogb(column_scales_[position]));
    }
  }
  const int lift = highest == std::numeric_limits<int>::min() ? 0 : -highest;
  DenseVector residuals(lp_.num_rows(), 0.0);
  for (int position = 0; position < Size(heads_); ++position) {
    residuals[position] =
        std::ldexp(reduced_costs[position].value(), std::ilogb(column_scales_[position]) + lift);
  }
  lu_.SolveLeft(residuals);
  price_doubts_.assign(lp_.num_rows(), 0.0);
  for (int row = 0; row < lp_.num_rows(); ++row) {
    if (basic_rows_[row]) continue;
    price_doubts_[row] =
        2.0 * std::abs(std::ldexp(residuals[row], std::ilogb(row_scales_[row]) - lift));
  }
}

double BasisPricing::PriceDoubt(Variable variable) {
  // Worked out at the first ask of each pricing: most pricings, those of the rise to meet a bound,
  // never ask.
  if (price_doubts_.empty()) ComputePriceDoubts();
  double doubt = 0.0;
  for (const auto [row, a] : ColumnOf(variable)) doubt += std::abs(a) * price_doubts_[row];
  return doubt;
}

double BasisPricing::UnderflowDoubt(Variable variable) const {
  constexpr double kSmallestNormal = std::numeric_limits<double>::min();
  constexpr double kSmallestSubnormal = std::numeric_limits<double>::denorm_min();
  double doubt = 0.0;
  for (const auto [row, a] : ColumnOf(variable)) {
    const double price = prices_[row];
    if (price == 0.0 && !prices_underflowed_[row]) continue;
    if (std::abs(a * price) < kSmallestNormal || std::abs(price) < kSmallestNormal) {
      doubt += (1.0 + std::abs(a)) * kSmallestSubnormal;
    }
  }
  return doubt;
}

bool BasisPricing::EndlessEitherWay(Variable variable) {
  for (const bool rising : {true, false}) {
    if (!LongestStep(variable, rising, Room(variable, rising)).bounded) return true;
  }
  return false;
}

double BasisPricing::Rounding(Variable variable) const {
  double terms = 0.0;
  double largest_entry = 0.0;
  for (const auto [row, a] : ColumnOf(variable)) {
    terms += std::abs(a * prices_[row]);
    if (!basic_rows_[row]) largest_entry = std::max(largest_entry, std::abs(a));
  }
  terms = std::abs(CostOf(variable)) + std::max(terms, largest_price_ * largest_entry);
  return kUnitRoundoff * (lp_.num_rows() + 1) * terms;
}

}  // namespace optimization::trelp::basis_check
