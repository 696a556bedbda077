#include "tests/support/lp/decimal_programs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "base/random.h"

// The programs are drawn in exact 128-bit integers: a target without them (32-bit ARM) has none.
#ifdef __SIZEOF_INT128__

namespace optimization::trelp {
namespace {

// Entries, values, bounds' gaps and prices are counted in units of 1e-8, products and sums of them
// (activities, row bounds, costs) in units of 1e-16: both exactly.
using Wide = __int128;
constexpr int64_t kUnit = 100'000'000;  // 1 in units of 1e-8.

double ToDouble(Wide units, int exponent) {
  const bool negative = units < 0;
  if (negative) units = -units;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(units % 10)));
    units /= 10;
  } while (units != 0);
  const std::string text = (negative ? "-" : "") + digits + "e-" + std::to_string(exponent);
  return std::strtod(text.c_str(), nullptr);
}

double Of8(Wide units) { return ToDouble(units, 8); }
double Of16(Wide units) { return ToDouble(units, 16); }

class Dice {
 public:
  explicit Dice(int seed) { random_.Reseed(seed); }

  int Between(int low, int high) { return low + random_.Uniform(high - low + 1); }
  bool OneIn(int n) { return random_.Uniform(n) == 0; }
  double Real(double low, double high) { return low + (high - low) * random_.RandDouble(); }
  int Sign() { return OneIn(2) ? 1 : -1; }

  // Four significant digits, from 1e-3 to 1e3 spread evenly over the decades, in units of 1e-8.
  int64_t Decimal() {
    int64_t units = Between(1000, 9999);
    for (int decade = Between(0, 5); decade > 0; --decade) units *= 10;
    return units * 100;
  }

  // Four significant digits between 10^low and 10^(high + 1), in units of `unit` times as small.
  Wide DecimalIn(int low, int high, Wide unit) {
    Wide units = Between(1000, 9999) * unit;
    int exponent = Between(low, high) - 3;
    for (; exponent > 0; --exponent) units *= 10;
    for (; exponent < 0; ++exponent) units /= 10;
    return units;
  }

 private:
  base::MTRandom random_{"decimal programs"};
};

// The decimal multiples that copied rows and columns take, in hundredths.
constexpr int kFactors[] = {10, 20, 25, 30, 50, 150, 200, 250, 300, 500, 1000};

struct Entry {
  int index;
  int64_t value;  // In units of 1e-8.
};
using Line = std::vector<Entry>;

class DecimalPlanter {
 public:
  DecimalPlanter(DecimalProgram::Kind kind, int seed) : kind_(kind), dice_(seed) {}

  DecimalProgram Plant() {
    num_rows_ = dice_.Between(20, 300);
    num_cols_ = static_cast<int>(num_rows_ * dice_.Real(1.2, 2.0));
    FillMatrix();
    sign_ = dice_.Sign();
    PlantSolution();
    DecimalProgram program{kind_, {}, 0.0};
    if (kind_ == DecimalProgram::kInfeasible) program.measure = AddInfeasibleCombination();
    if (kind_ == DecimalProgram::kInfeasibleByCombination) {
      program.measure = AddPositiveCombination();
    }
    if (kind_ == DecimalProgram::kUnbounded) program.measure = AddRay();
    if (kind_ == DecimalProgram::kUnboundedCancelling) program.measure = AddCancellingRay();
    program.lp = Build();
    for (int col = 0; col < num_cols_; ++col) program.point.push_back(Of8(values_[col]));
    if (kind_ == DecimalProgram::kOptimal) program.measure = optimum_;
    return program;
  }

 private:
  struct Side {
    bool finite_lower, finite_upper;
    Wide lower, upper;  // In units of 1e-16.
  };

  // A signed entry.
  int64_t SignedDecimal() { return dice_.Sign() * dice_.Decimal(); }

  void FillMatrix() {
    columns_.assign(num_cols_, {});
    std::vector<int> row_count(num_rows_, 0);
    for (int col = 0; col < num_cols_; ++col) {
      for (int count = dice_.Between(1, 4); count > 0; --count) {
        const int row = dice_.Between(0, num_rows_ - 1);
        bool present = false;
        for (const Entry& entry : columns_[col]) present |= entry.index == row;
        if (present) continue;
        columns_[col].push_back({row, SignedDecimal()});
        ++row_count[row];
      }
    }
    for (int row = 0; row < num_rows_; ++row) {
      if (row_count[row] == 0) {
        columns_[dice_.Between(0, num_cols_ - 1)].push_back({row, SignedDecimal()});
      }
    }
    // Programs infeasible by a positive combination have no multiples.
    if (kind_ == DecimalProgram::kInfeasibleByCombination ||
        kind_ == DecimalProgram::kUnboundedCancelling) {
      return;
    }
    RepeatLines(columns_);
    std::vector<Line> rows = Transposed(columns_, num_rows_);
    RepeatLines(rows);
    columns_ = Transposed(rows, num_cols_);
  }

  static std::vector<Line> Transposed(const std::vector<Line>& lines, int count) {
    std::vector<Line> transposed(count);
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
      for (const Entry& entry : lines[i]) transposed[entry.index].push_back({i, entry.value});
    }
    return transposed;
  }

  // Makes some lines decimal multiples of earlier ones.
  void RepeatLines(std::vector<Line>& lines) {
    for (int i = 1; i < static_cast<int>(lines.size()); ++i) {
      if (!dice_.OneIn(10)) continue;
      const Line& original = lines[dice_.Between(0, i - 1)];
      if (original.empty()) continue;
      const int factor =
          dice_.Sign() * kFactors[dice_.Between(0, static_cast<int>(std::size(kFactors)) - 1)];
      Line copy = original;
      for (Entry& entry : copy) entry.value = entry.value * factor / 100;
      lines[i] = copy;
    }
  }

  // Bounds round a value in units of 1e-16 that admit it, and a price that presses only against
  // those that it touches (in minimising form, units of 1e-8).
  Side BoundsRound(Wide value, int64_t* price) {
    const auto gap = [&](bool* finite) -> Wide {
      const int kind = dice_.Between(0, 2);
      *finite = kind != 2;
      return kind == 1 ? Wide(dice_.Decimal()) * kUnit : 0;
    };
    Side side;
    side.lower = value - gap(&side.finite_lower);
    side.upper = value + gap(&side.finite_upper);
    *price = dice_.OneIn(3) ? 0 : dice_.Decimal();
    const bool at_lower = side.finite_lower && side.lower == value;
    const bool at_upper = side.finite_upper && side.upper == value;
    if (at_lower && at_upper) {
      *price *= dice_.Sign();
    } else if (at_upper) {
      *price = -*price;
    } else if (!at_lower) {
      *price = 0;
    }
    return side;
  }

  void PlantSolution() {
    values_.assign(num_cols_, 0);
    std::vector<Wide> activities(num_rows_, 0);
    for (int col = 0; col < num_cols_; ++col) {
      if (!dice_.OneIn(3)) values_[col] = SignedDecimal();
      for (const Entry& entry : columns_[col]) {
        activities[entry.index] += Wide(entry.value) * values_[col];
      }
    }
    duals_.assign(num_rows_, 0);
    row_sides_.resize(num_rows_);
    for (int row = 0; row < num_rows_; ++row) {
      row_sides_[row] = BoundsRound(activities[row], &duals_[row]);
      // A ray that only rounding stops leaves from a point of the doubles: a row that the planted
      // point meets at a bound is given 1e-8 of room there, past the rounding of its products as
      // doubles, so that the point, read as doubles, meets every row.
      Side& side = row_sides_[row];
      if (kind_ == DecimalProgram::kUnboundedCancelling) {
        if (side.finite_lower && side.lower == activities[row]) side.lower -= kUnit;
        if (side.finite_upper && side.upper == activities[row]) side.upper += kUnit;
      }
    }
    activities_ = activities;
    costs_.assign(num_cols_, 0);
    column_sides_.resize(num_cols_);
    long double optimum = 0.0;
    for (int col = 0; col < num_cols_; ++col) {
      int64_t price;
      column_sides_[col] = BoundsRound(Wide(values_[col]) * kUnit, &price);
      Wide cost = Wide(price) * kUnit;
      for (const Entry& entry : columns_[col]) cost += Wide(entry.value) * duals_[entry.index];
      costs_[col] = sign_ * cost;
      optimum += static_cast<long double>(Of16(costs_[col])) * Of8(values_[col]);
    }
    optimum_ = static_cast<double>(optimum);
  }

  // A row that two to five rows with weights of small powers of two make, asking more than their
  // bounds allow by 1e-6 to 1e-1 of the larger of 1 and its bound.
  double AddInfeasibleCombination() {
    std::vector<Wide> combination(num_cols_, 0);
    Wide bound = 0;
    int taken = 0;
    for (int tries = 0; taken < 2 || (taken < 5 && !dice_.OneIn(3)); ++tries) {
      const int row = dice_.Between(0, num_rows_ - 1);
      const Side& side = row_sides_[row];
      if (!side.finite_lower && !side.finite_upper) continue;
      // Its upper bound, or its lower bound with the row negated.
      const bool upper = side.finite_upper && (!side.finite_lower || dice_.OneIn(2));
      // Rows that share no column, weighted by powers of two, make entries that are exactly the
      // doubles' multiples too: the combination asks as much of the doubles as of the decimals.
      bool shares = false;
      for (int col = 0; col < num_cols_; ++col) {
        for (const Entry& entry : columns_[col])
          shares |= entry.index == row && combination[col] != 0;
      }
      if (shares && tries < 1000) continue;
      const int weight = (upper ? 1 : -1) * (1 << dice_.Between(0, 3));
      bound += weight * (upper ? side.upper : side.lower);
      for (int col = 0; col < num_cols_; ++col) {
        for (const Entry& entry : columns_[col]) {
          if (entry.index == row) combination[col] += Wide(weight) * entry.value;
        }
      }
      ++taken;
    }
    return AppendCombinationRow(combination, bound);
  }

  // The row of the combination's entries (whole units of 1e-8), from its bound (units of 1e-16)
  // plus an excess of 1e-6 to 1e-1 of the larger of 1 and the bound, to four significant digits,
  // upwards; the excess relative to that size is returned.
  double AppendCombinationRow(const std::vector<Wide>& combination, Wide bound) {
    const double share = std::pow(10.0, dice_.Real(-6.0, -1.0));
    const double size = std::max(1.0, std::abs(Of16(bound)));
    const int exponent = static_cast<int>(std::floor(std::log10(share * size)));
    const Wide excess = dice_.Between(1000, 9999) * Power(exponent - 3 + 16);
    const int row = num_rows_++;
    for (int col = 0; col < num_cols_; ++col) {
      if (combination[col] != 0) {
        columns_[col].push_back({row, static_cast<int64_t>(combination[col])});
      }
    }
    Side side;
    side.finite_lower = true;
    side.lower = bound + excess;
    side.finite_upper = dice_.OneIn(2);
    side.upper = side.lower + Wide(dice_.Decimal()) * kUnit;
    row_sides_.push_back(side);
    return Of16(excess) / size;
  }

  // A row that two to five rows with upper bounds, weighted by positive decimals of two places
  // (0.01 to 9.99), make, asking more than their upper bounds allow by 1e-6 to 1e-1 of the larger
  // of 1 and the combined bound. The rows may share columns, so that the combination's entries are
  // sums of products, decimals of up to eight places, which the doubles round.
  double AddPositiveCombination() {
    std::vector<Wide> combination(num_cols_, 0);  // Units of 1e-8.
    Wide bound_hundredths = 0;                    // Units of 1e-18.
    std::vector<bool> taken(num_rows_, false);
    int count = 0;
    const int wanted = dice_.Between(2, 5);
    for (int tries = 0; count < wanted && tries < 10 * num_rows_; ++tries) {
      const int row = dice_.Between(0, num_rows_ - 1);
      if (taken[row] || !row_sides_[row].finite_upper) continue;
      taken[row] = true;
      const int weight = dice_.Between(1, 999);  // In hundredths.
      bound_hundredths += Wide(weight) * row_sides_[row].upper;
      for (int col = 0; col < num_cols_; ++col) {
        for (const Entry& entry : columns_[col]) {
          // Entries are whole hundreds of units of 1e-8: the weighted entry is a whole unit.
          if (entry.index == row) combination[col] += Wide(weight) * (entry.value / 100);
        }
      }
      ++count;
    }
    // The combined bound, rounded up to a unit of 1e-16: the row asks no less than it.
    Wide bound = bound_hundredths / 100;
    if (bound * 100 < bound_hundredths) ++bound;
    return AppendCombinationRow(combination, bound);
  }

  static Wide Power(int exponent) {
    Wide power = 1;
    for (; exponent > 0; --exponent) power *= 10;
    return power;
  }

  // Columns from 0 without end whose direction, the last at 1 and the others at small powers of
  // two, leaves the rows that they meet as they are and gains 1e-4 to 1. Each row that they meet
  // pairs an entry of one of the others with the last's, that entry times minus its part, which the
  // doubles hold exactly as well.
  double AddRay() {
    const int num_new = dice_.Between(3, 6);
    const int first = num_cols_;
    const int last = first + num_new - 1;
    std::vector<int64_t> steps(num_new, 1);
    for (int k = 0; k + 1 < num_new; ++k) steps[k] = int64_t{1} << dice_.Between(0, 3);
    std::vector<bool> taken(num_rows_, false);
    for (int k = 0; k + 1 < num_new; ++k) {
      for (int count = dice_.Between(1, 2); count > 0; --count) {
        const int row = dice_.Between(0, num_rows_ - 1);
        if (taken[row]) continue;
        taken[row] = true;
        const int64_t entry = SignedDecimal();
        pending_ray_.push_back({row, {first + k, entry}});
        pending_ray_.push_back({row, {last, -entry * steps[k]}});
      }
    }
    columns_.resize(num_cols_ + num_new);
    values_.resize(num_cols_ + num_new, 0);
    Wide gain_along = 0;
    for (int k = 0; k + 1 < num_new; ++k) {
      const Wide cost = Wide(SignedDecimal()) * kUnit;
      costs_.push_back(sign_ * cost);
      gain_along += cost * steps[k];
    }
    const Wide gain = dice_.DecimalIn(-4, -1, kUnit * kUnit);
    costs_.push_back(sign_ * (-gain - gain_along));
    for (int k = 0; k < num_new; ++k) column_sides_.push_back({true, false, 0, 0});
    for (const auto& [row, entry] : pending_ray_) {
      columns_[entry.index].push_back({row, entry.value});
    }
    num_cols_ += num_new;
    return Of16(gain);
  }

  // Two or three columns from 0 without end whose direction, the first at 1 and the others at 2 to
  // 9, leaves the two to four rows that they meet (one more than the columns at most) as they
  // are, as decimals, and gains 1e-4 to 1: rows with room on both sides of the planted point,
  // where there are enough.
  // On each such row the others take decimals of four significant digits, and the first minus
  // their sum times their parts: the doubles of these entries cancel only to their rounding
  // (0.3 - 3 x 0.1 is -5.6e-17), which alone stops the ray there, at an optimum of -1e11 or
  // beyond.
  double AddCancellingRay() {
    const int num_new = dice_.Between(2, 3);
    const int first = num_cols_;
    std::vector<int64_t> steps(num_new, 1);
    for (int k = 1; k < num_new; ++k) steps[k] = dice_.Between(2, 9);
    // Rows with room on both sides stop the ray, as doubles, only far out: their room over the
    // rounding of the ray's products, 1e-17 a unit.
    std::vector<int> roomy_rows;
    for (int row = 0; row < num_rows_; ++row) {
      const Side& side = row_sides_[row];
      if (side.finite_lower && side.finite_upper && side.lower < activities_[row] &&
          activities_[row] < side.upper) {
        roomy_rows.push_back(row);
      }
    }
    // At least as many rows as columns: with fewer, the doubles of their entries would still
    // cancel exactly along some direction of the columns.
    std::vector<bool> taken(num_rows_, false);
    const int wanted = std::min(num_rows_, dice_.Between(num_new, num_new + 1));
    for (int count = 0, tries = 0; count < wanted && tries < 100 * num_rows_; ++tries) {
      const int row = Size(roomy_rows) < wanted
                          ? dice_.Between(0, num_rows_ - 1)
                          : roomy_rows[dice_.Between(0, Size(roomy_rows) - 1)];
      if (taken[row]) continue;
      taken[row] = true;
      ++count;
      int64_t first_entry = 0;
      for (int k = 1; k < num_new; ++k) {
        const int64_t entry = SignedDecimal();
        pending_ray_.push_back({row, {first + k, entry}});
        first_entry -= entry * steps[k];
      }
      pending_ray_.push_back({row, {first, first_entry}});
    }
    columns_.resize(num_cols_ + num_new);
    values_.resize(num_cols_ + num_new, 0);
    Wide gain_along = 0;
    std::vector<Wide> costs(num_new, 0);
    for (int k = 1; k < num_new; ++k) {
      costs[k] = Wide(SignedDecimal()) * kUnit;
      gain_along += costs[k] * steps[k];
    }
    const Wide gain = dice_.DecimalIn(-4, -1, kUnit * kUnit);
    costs[0] = -gain - gain_along;
    for (int k = 0; k < num_new; ++k) {
      costs_.push_back(sign_ * costs[k]);
      column_sides_.push_back({true, false, 0, 0});
    }
    for (const auto& [row, entry] : pending_ray_) {
      columns_[entry.index].push_back({row, entry.value});
    }
    num_cols_ += num_new;
    return Of16(gain);
  }

  LinearProgram Build() {
    LinearProgram lp;
    for (int col = 0; col < num_cols_; ++col) lp.CreateNewVariable();
    for (int row = 0; row < num_rows_; ++row) lp.CreateNewConstraint();
    const auto bounds_of = [](const Side& side) {
      return Bounds{side.finite_lower ? Of16(side.lower) : -kInfinity,
                    side.finite_upper ? Of16(side.upper) : kInfinity};
    };
    for (int col = 0; col < num_cols_; ++col) {
      lp.SetVariableBounds(col, bounds_of(column_sides_[col]));
      lp.SetObjectiveCoefficient(col, Of16(costs_[col]));
      for (const Entry& entry : columns_[col]) {
        lp.SetCoefficient(entry.index, col, Of8(entry.value));
      }
    }
    for (int row = 0; row < num_rows_; ++row)
      lp.SetConstraintBounds(row, bounds_of(row_sides_[row]));
    lp.SetMaximization(sign_ < 0);
    lp.CleanUp();
    return lp;
  }

  const DecimalProgram::Kind kind_;
  Dice dice_;
  int num_rows_ = 0;
  int num_cols_ = 0;
  int sign_ = 1;
  std::vector<Line> columns_;
  std::vector<int64_t> values_;  // Units of 1e-8.
  std::vector<int64_t> duals_;   // Minimising form, units of 1e-8.
  std::vector<Wide> costs_;      // The program's own, units of 1e-16.
  std::vector<Side> row_sides_;
  std::vector<Wide> activities_;  // Of the planted point, in units of 1e-16.
  std::vector<Side> column_sides_;
  std::vector<std::pair<int, Entry>> pending_ray_;
  double optimum_ = 0.0;
};

}  // namespace

DecimalProgram MakeDecimalProgram(DecimalProgram::Kind kind, int seed) {
  return DecimalPlanter(kind, seed).Plant();
}

}  // namespace optimization::trelp

#endif  // __SIZEOF_INT128__
