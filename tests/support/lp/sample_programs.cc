#include "tests/support/lp/sample_programs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/random.h"

namespace optimization::trelp {
namespace {

class Dice {
 public:
  explicit Dice(int seed) { random_.Reseed(seed); }

  int Between(int low, int high) { return low + random_.Uniform(high - low + 1); }
  bool OneIn(int n) { return random_.Uniform(n) == 0; }
  double Real(double low, double high) { return low + (high - low) * random_.RandDouble(); }
  double Sign() { return OneIn(2) ? 1.0 : -1.0; }

 private:
  base::MTRandom random_{"sample programs"};
};

Bounds SmallBounds(Dice& dice) {
  const double lower = dice.Between(-4, 2);
  const double upper = lower + dice.Between(0, 6);
  return {dice.OneIn(3) ? -kInfinity : lower, dice.OneIn(3) ? kInfinity : upper};
}

// A number of three significant digits whose magnitude lies between 10^low and 10^high.
double SpreadNumber(Dice& dice, int low, int high) {
  return dice.Sign() * dice.Between(100, 999) / 100.0 * std::pow(10.0, dice.Between(low, high));
}

Bounds SpreadBounds(Dice& dice) {
  double lower = dice.OneIn(3) ? -kInfinity : SpreadNumber(dice, -8, 7);
  double upper = dice.OneIn(3) ? kInfinity : SpreadNumber(dice, -8, 7);
  if (lower > upper) std::swap(lower, upper);
  return {lower, upper};
}

// A bound near 1e10 two times in three, else a small integer.
double BigBound(Dice& dice) {
  if (dice.OneIn(3)) return dice.Between(-4, 4);
  return dice.Sign() * 1e10 * dice.Between(1, 3) + dice.Between(-4, 4);
}

Bounds BigBounds(Dice& dice) {
  double lower = dice.OneIn(4) ? -kInfinity : BigBound(dice);
  double upper = dice.OneIn(4) ? kInfinity : BigBound(dice);
  if (lower > upper) std::swap(lower, upper);
  return {lower, upper};
}

// The bound moved by `units` of 1e-16 of its size (at least 1): its last digits.
double LastDigitsMoved(double bound, int units) {
  if (!std::isfinite(bound)) return bound;
  return bound + units * 1e-16 * std::max(1.0, std::abs(bound));
}

// A copy of `row` times `factor`, changed in one of the ways that NearMultipleRowsProgram lists.
DenseRow NearCopy(const DenseRow& row, double factor, Dice& dice) {
  DenseRow copy;
  for (const double a : row.coefficients) copy.coefficients.push_back(factor * a);
  copy.bounds = {factor * row.bounds.lower, factor * row.bounds.upper};
  if (factor < 0.0) std::swap(copy.bounds.lower, copy.bounds.upper);
  if (dice.OneIn(2)) {
    const int col = dice.Between(0, Size(copy.coefficients) - 1);
    const double offset = dice.Sign() * dice.Between(1, 9) * 1e-11;
    copy.coefficients[col] =
        copy.coefficients[col] == 0.0 ? offset : copy.coefficients[col] * (1.0 + offset);
  }
  Bounds& bounds = copy.bounds;
  const double relative = dice.Between(1, 9) * 1e-11;
  switch (dice.Between(0, 3)) {
    case 0:  // As they are.
      break;
    case 1:
      bounds.lower = LastDigitsMoved(bounds.lower, dice.Between(-8, 8));
      bounds.upper = std::max(bounds.lower, LastDigitsMoved(bounds.upper, dice.Between(-8, 8)));
      break;
    case 2:  // A narrow range at one end.
      if (std::isfinite(bounds.lower)) {
        bounds.upper = bounds.lower + relative * std::max(1.0, std::abs(bounds.lower));
      } else if (std::isfinite(bounds.upper)) {
        bounds.lower = bounds.upper - relative * std::max(1.0, std::abs(bounds.upper));
      }
      break;
    default:  // Just past the other row's range.
      if (std::isfinite(bounds.upper)) {
        bounds.lower = bounds.upper + relative * std::max(1.0, std::abs(bounds.upper));
        bounds.upper = dice.OneIn(2) ? kInfinity : bounds.lower + dice.Between(0, 3);
      } else if (std::isfinite(bounds.lower)) {
        bounds.upper = bounds.lower - relative * std::max(1.0, std::abs(bounds.lower));
        bounds.lower = -kInfinity;
      }
      break;
  }
  return copy;
}

// A small integer times a power of ten from 10^low to 10^high.
double DecimalNumber(Dice& dice, int low, int high) {
  return dice.Between(1, 9) * std::pow(10.0, dice.Between(low, high));
}

// A column bound of a scaled program, at times off a round number by a little, as -9999.9999992.
double ScaledBound(Dice& dice) {
  const double bound = dice.Sign() * DecimalNumber(dice, -1, 9);
  return dice.OneIn(3) ? bound + dice.Sign() * DecimalNumber(dice, -9, -6) : bound;
}

// Bounds of a row of a scaled program: a narrow range, whose ends lie 1e-15 to 1e-9 of their size
// apart, one end alone, or a range of a few units or more.
Bounds ScaledRowBounds(Dice& dice) {
  const double end = dice.Sign() * DecimalNumber(dice, 0, 8);
  switch (dice.Between(0, 3)) {
    case 0:
      return {end - std::abs(end) * DecimalNumber(dice, -15, -9), end};
    case 1:
      return {end, kInfinity};
    case 2:
      return {-kInfinity, end};
    default:
      return {end, end + DecimalNumber(dice, 0, 4)};
  }
}

// A copy of `row` times `factor`: one entry off by 1e-15 to 1e-10 of itself, or its ends moved by
// as little, or moved past the other row's, or narrowed to them.
DenseRow ScaledNearCopy(const DenseRow& row, double factor, Dice& dice) {
  DenseRow copy;
  for (const double a : row.coefficients) copy.coefficients.push_back(factor * a);
  Bounds& bounds = copy.bounds;
  bounds = {factor * row.bounds.lower, factor * row.bounds.upper};
  if (factor < 0.0) std::swap(bounds.lower, bounds.upper);
  const auto nudge = [&](double value) {
    return value + dice.Sign() * std::max(1.0, std::abs(value)) * DecimalNumber(dice, -15, -10);
  };
  if (!dice.OneIn(3)) {
    double& entry = copy.coefficients[dice.Between(0, Size(copy.coefficients) - 1)];
    entry = entry == 0.0 ? dice.Sign() * DecimalNumber(dice, -12, -9) : nudge(entry);
  }
  const int change = dice.Between(0, 3);
  if (change == 1 && std::isfinite(bounds.lower)) bounds.lower = nudge(bounds.lower);
  if (change == 1 && std::isfinite(bounds.upper)) bounds.upper = nudge(bounds.upper);
  if (change == 2 && std::isfinite(bounds.upper)) {
    bounds = {bounds.upper + std::max(1.0, std::abs(bounds.upper)) * DecimalNumber(dice, -15, -10),
              kInfinity};
  }
  if (change == 3 && std::isfinite(bounds.lower) && std::isfinite(bounds.upper)) {
    bounds.upper = bounds.lower;
  }
  if (bounds.lower > bounds.upper) std::swap(bounds.lower, bounds.upper);
  return copy;
}

// The fuzz target's table of magnitudes.
constexpr double kMagnitudes[] = {1,    2,   3,   4,    8,    0.25, 1e-15, 1e-12, 1e-7,
                                  1e-5, 1e8, 1e9, 1e15, 1e18, 3e38, 1e250, 1e300};
constexpr int kNumMagnitudes = sizeof(kMagnitudes) / sizeof(kMagnitudes[0]);
constexpr int kMaxFuzzColumns = 6;
constexpr int kMaxFuzzRows = 6;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  int Next() { return position_ < size_ ? data_[position_++] : 0; }

  // 0, or a magnitude of the table with a sign.
  double Number() {
    const int pick = Next() % (2 * kNumMagnitudes + 1);
    if (pick == 0) return 0.0;
    const double magnitude = kMagnitudes[(pick - 1) / 2];
    return pick % 2 == 0 ? -magnitude : magnitude;
  }

  // Half of the coefficients are 0.
  double Coefficient() { return Next() % 2 == 0 ? 0.0 : Number(); }

  // Each side is infinite one time in four.
  Bounds SomeBounds() {
    const int kind = Next();
    double lower = kind % 4 == 0 ? -kInfinity : Number();
    double upper = (kind / 4) % 4 == 0 ? kInfinity : Number();
    if (lower > upper) std::swap(lower, upper);
    return {lower, upper};
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

class Planter {
 public:
  Planter(const PlantedShape& shape, int seed) : shape_(shape), dice_(seed) {}

  PlantedProgram Plant() {
    FillMatrix();
    const double sign = dice_.Sign();
    lp_.SetMaximization(sign < 0.0);

    DenseVector values(shape_.num_cols);
    DenseVector activities(shape_.num_rows, 0.0);
    for (int col = 0; col < shape_.num_cols; ++col) {
      values[col] =
          dice_.OneIn(3) ? 0.0 : dice_.Sign() * Magnitude() / SolutionScale(column_scales_[col]);
      for (const auto [row, a] : lp_.Column(col)) activities[row] += a * values[col];
    }

    DenseVector duals(shape_.num_rows);
    for (int row = 0; row < shape_.num_rows; ++row) {
      const PricedBounds priced = BoundsRound(activities[row], SolutionScale(row_scales_[row]));
      lp_.SetConstraintBounds(row, priced.bounds);
      duals[row] = priced.price;
    }
    double optimum = 0.0;
    for (int col = 0; col < shape_.num_cols; ++col) {
      const PricedBounds priced =
          BoundsRound(values[col], 1.0 / SolutionScale(column_scales_[col]));
      lp_.SetVariableBounds(col, priced.bounds);
      lp_.SetObjectiveCoefficient(col, sign * (priced.price + lp_.Column(col).Dot(duals)));
      optimum += lp_.Cost(col) * values[col];
    }
    return {lp_, optimum};
  }

 private:
  struct PricedBounds {
    Bounds bounds;
    double price;  // In minimising form.
  };

  double Magnitude() {
    if (shape_.dyadic) return dice_.Between(1, 12) / 4.0;
    return shape_.integers ? dice_.Between(1, 3) : dice_.Real(0.2, 3.0);
  }

  double SolutionScale(double scale) const { return shape_.plain_solution ? 1.0 : scale; }

  DenseVector Scales(int count) {
    DenseVector scales(count);
    for (double& scale : scales) {
      const double exponent =
          shape_.scale_spread * (shape_.plain_solution ? dice_.Real(0, 2) : dice_.Real(-1, 1));
      scale = shape_.dyadic ? std::exp2(std::round(exponent * std::log2(10.0)))
                            : std::pow(10.0, exponent);
    }
    return scales;
  }

  // Makes some of the matrix's columns multiples of earlier ones.
  void RepeatColumns(SparseMatrix& matrix) {
    for (int col = 1; col < matrix.num_cols(); ++col) {
      if (!dice_.OneIn(12)) continue;
      matrix.mutable_column(col) = matrix.column(dice_.Between(0, col - 1));
      const double factor = dice_.Sign() * dice_.Between(1, 2);
      for (SparseEntry& entry : matrix.mutable_column(col)) entry.coefficient *= factor;
    }
  }

  void FillMatrix() {
    SparseMatrix columns;
    columns.Reset(shape_.num_rows, shape_.num_cols);
    for (int col = 0; col < shape_.num_cols; ++col) {
      for (int count = dice_.Between(1, shape_.max_column_entries); count > 0; --count) {
        const int row = dice_.Between(0, shape_.num_rows - 1);
        columns.mutable_column(col).SetCoefficient(row, dice_.Sign() * Magnitude());
      }
    }
    columns.CleanUp();
    RepeatColumns(columns);
    SparseMatrix rows;
    rows.TransposeFrom(columns);
    RepeatColumns(rows);

    row_scales_ = Scales(shape_.num_rows);
    column_scales_ = Scales(shape_.num_cols);
    for (int col = 0; col < shape_.num_cols; ++col) lp_.CreateNewVariable();
    for (int row = 0; row < shape_.num_rows; ++row) {
      lp_.CreateNewConstraint();
      for (const auto [col, a] : rows.column(row)) {
        lp_.SetCoefficient(row, col, a * row_scales_[row] * column_scales_[col]);
      }
    }
    lp_.CleanUp();
  }

  // Bounds that admit the value, and a price that presses only against those that it touches.
  PricedBounds BoundsRound(double value, double scale) {
    const auto gap = [&] {
      const int kind = dice_.Between(0, 2);
      return kind == 0 ? 0.0 : kind == 1 ? scale * Magnitude() : kInfinity;
    };
    const Bounds bounds = {value - gap(), value + gap()};
    double price = dice_.OneIn(3) ? 0.0 : Magnitude() / scale;
    if (bounds.IsFixed()) price *= dice_.Sign();
    if (bounds.lower != value) price = bounds.upper == value ? -price : 0.0;
    return {bounds, price};
  }

  const PlantedShape shape_;
  Dice dice_;
  LinearProgram lp_;
  DenseVector row_scales_;
  DenseVector column_scales_;
};

// The parameters of a similarity: x' = a x - b y + dx and y' = b x + a y + dy.
enum Parameter { kDx, kDy, kA, kB, kNumParameters };
using Similarity = std::array<double, kNumParameters>;

int ColumnOf(int frame, int parameter) { return frame * kNumParameters + parameter; }

// How one parameter of `motion` after `crop` depends on the parameters of `crop`; the translations
// also have the motion's own as a constant.
Similarity CompositionRow(const Similarity& motion, int parameter) {
  const int first = parameter < kA ? kDx : kA;
  Similarity row = {};
  row[first] = parameter == first ? motion[kA] : motion[kB];
  row[first + 1] = parameter == first ? -motion[kB] : motion[kA];
  return row;
}

// Adds weight * |the difference of the given order of the parameter's change at each frame|.
void AddSmoothnessTerm(const std::vector<Similarity>& motions, int frame, int parameter,
                       const DenseVector& difference, double weight, LinearProgram& lp) {
  DenseVector terms((difference.size() + 1) * kNumParameters, 0.0);
  double constant = 0.0;
  for (int k = 0; k < Size(difference); ++k) {
    const Similarity& motion = motions[frame + k + 1];
    const Similarity row = CompositionRow(motion, parameter);
    for (int p = 0; p < kNumParameters; ++p) terms[ColumnOf(k + 1, p)] += difference[k] * row[p];
    terms[ColumnOf(k, parameter)] -= difference[k];
    if (parameter < kA) constant += difference[k] * motion[parameter];
  }

  const int slack = lp.CreateNewVariable();
  lp.SetObjectiveCoefficient(slack, weight);
  for (const double side : {1.0, -1.0}) {
    const int row = lp.CreateNewConstraint();
    lp.SetConstraintBounds(
        row, side > 0.0 ? Bounds{-constant, kInfinity} : Bounds{-kInfinity, -constant});
    lp.SetCoefficient(row, slack, side);
    for (int i = 0; i < Size(terms); ++i) {
      // The stabiliser works in single precision and leaves out tiny coefficients.
      if (std::abs(terms[i]) > 1e-6)
        lp.SetCoefficient(row, ColumnOf(frame, 0) + i, static_cast<float>(terms[i]));
    }
  }
}

void AddCornerRows(int frame, LinearProgram& lp) {
  constexpr double kWidth = 640.0;
  constexpr double kHeight = 360.0;
  const auto add_row = [&](const Similarity& coefficients, double limit) {
    const int row = lp.CreateNewConstraint();
    lp.SetConstraintBounds(row, {0.0, limit});
    for (int p = 0; p < kNumParameters; ++p)
      lp.SetCoefficient(row, ColumnOf(frame, p), coefficients[p]);
  };
  for (const double x : {0.1 * kWidth, 0.9 * kWidth}) {
    for (const double y : {0.1 * kHeight, 0.9 * kHeight}) {
      add_row({1.0, 0.0, x, -y}, kWidth);
      add_row({0.0, 1.0, y, x}, kHeight);
    }
  }
}

}  // namespace

LinearProgram MakeProgram(const DenseVector& costs, const std::vector<Bounds>& column_bounds,
                          const std::vector<DenseRow>& rows) {
  LinearProgram lp;
  for (int col = 0; col < Size(costs); ++col) {
    lp.SetVariableBounds(lp.CreateNewVariable(), column_bounds[col]);
    lp.SetObjectiveCoefficient(col, costs[col]);
  }
  for (int row = 0; row < Size(rows); ++row) {
    lp.SetConstraintBounds(row, rows[row].bounds);
    for (int col = 0; col < Size(costs); ++col)
      lp.SetCoefficient(row, col, rows[row].coefficients[col]);
  }
  lp.CleanUp();
  return lp;
}

namespace {

// How one kind of random program draws its numbers. Every kind draws in the same order: the count
// of columns, each column's cost and bounds, the count of rows (at most five), then each row's
// bounds and entries, a quarter of the entries 0, and last the direction.
struct ProgramDraws {
  int max_columns;
  int min_rows;
  double (*cost)(Dice&);
  Bounds (*bounds)(Dice&);
  double (*entry)(Dice&);
};

LinearProgram DrawProgram(int seed, const ProgramDraws& draws) {
  Dice dice(seed);
  DenseVector costs(dice.Between(1, draws.max_columns));
  std::vector<Bounds> column_bounds;
  for (double& cost : costs) {
    cost = draws.cost(dice);
    column_bounds.push_back(draws.bounds(dice));
  }
  std::vector<DenseRow> rows(dice.Between(draws.min_rows, 5));
  for (DenseRow& row : rows) {
    row.bounds = draws.bounds(dice);
    for (int col = 0; col < Size(costs); ++col)
      row.coefficients.push_back(dice.OneIn(4) ? 0.0 : draws.entry(dice));
  }
  LinearProgram lp = MakeProgram(costs, column_bounds, rows);
  lp.SetMaximization(dice.OneIn(2));
  return lp;
}

double SmallEntry(Dice& dice) { return dice.Between(-3, 3); }
double SpreadEntry(Dice& dice) { return SpreadNumber(dice, -8, 7); }

}  // namespace

LinearProgram SmallRandomProgram(int seed) {
  return DrawProgram(seed, {4, 0, [](Dice& dice) -> double { return dice.Between(-2, 2); },
                            SmallBounds, SmallEntry});
}

LinearProgram SpreadRandomProgram(int seed) {
  return DrawProgram(
      seed, {6, 1, [](Dice& dice) { return dice.OneIn(5) ? 0.0 : SpreadEntry(dice); }, SpreadBounds,
             SpreadEntry});
}

LinearProgram BigBoundsRandomProgram(int seed) {
  return DrawProgram(seed, {5, 1, SmallEntry, BigBounds, SmallEntry});
}

LinearProgram NearMultipleRowsProgram(int seed) {
  constexpr double kFactors[] = {1.0, -1.0, 2.0, -3.0, 0.5, 10.0, 1e3, 1e-2};
  Dice dice(seed);
  DenseVector costs(dice.Between(2, 6));
  std::vector<Bounds> column_bounds;
  for (double& cost : costs) {
    cost = dice.Between(-3, 3);
    column_bounds.push_back(SmallBounds(dice));
  }
  std::vector<DenseRow> rows(dice.Between(1, 3));
  for (DenseRow& row : rows) {
    row.bounds = SmallBounds(dice);
    for (int col = 0; col < Size(costs); ++col)
      row.coefficients.push_back(dice.OneIn(4) ? 0 : dice.Between(-3, 3));
  }
  for (int copies = dice.Between(1, 3); copies > 0; --copies) {
    const DenseRow& original = rows[dice.Between(0, Size(rows) - 1)];
    const double factor = kFactors[dice.Between(0, std::size(kFactors) - 1)];
    rows.push_back(NearCopy(original, factor, dice));
  }
  LinearProgram lp = MakeProgram(costs, column_bounds, rows);
  lp.SetMaximization(dice.OneIn(2));
  return lp;
}

LinearProgram NearMultipleScaledRowsProgram(int seed) {
  constexpr double kFactors[] = {-1.0, 1.0, 10.0, -10.0, 0.1, 1e3, -1e-3, 3.0};
  Dice dice(seed);
  DenseVector costs(dice.Between(2, 5));
  std::vector<Bounds> column_bounds;
  for (double& cost : costs) {
    cost = dice.OneIn(4) ? 0.0 : dice.Sign() * DecimalNumber(dice, -8, 8);
    double lower = dice.OneIn(3) ? -kInfinity : ScaledBound(dice);
    double upper = dice.OneIn(3) ? kInfinity : ScaledBound(dice);
    if (lower > upper) std::swap(lower, upper);
    column_bounds.push_back({lower, upper});
  }
  std::vector<DenseRow> rows(dice.Between(1, 2));
  for (DenseRow& row : rows) {
    row.bounds = ScaledRowBounds(dice);
    for (int col = 0; col < Size(costs); ++col) {
      row.coefficients.push_back(dice.OneIn(3) ? 0.0 : dice.Sign() * DecimalNumber(dice, -2, 6));
    }
  }
  const int num_originals = Size(rows);
  for (int copies = dice.Between(1, 2); copies > 0; --copies) {
    const DenseRow& original = rows[dice.Between(0, num_originals - 1)];
    const double factor = kFactors[dice.Between(0, std::size(kFactors) - 1)];
    rows.push_back(ScaledNearCopy(original, factor, dice));
  }
  LinearProgram lp = MakeProgram(costs, column_bounds, rows);
  lp.SetMaximization(dice.OneIn(2));
  return lp;
}

LinearProgram ProgramFromBytes(const uint8_t* data, size_t size) {
  Bytes bytes(data, size);
  const int shape = bytes.Next();
  const int num_cols = 1 + shape % kMaxFuzzColumns;
  const int num_rows = (shape / kMaxFuzzColumns) % (kMaxFuzzRows + 1);
  LinearProgram lp;
  lp.SetMaximization(bytes.Next() % 2 == 1);
  lp.SetObjectiveOffset(bytes.Number());
  for (int col = 0; col < num_cols; ++col) {
    lp.CreateNewVariable();
    lp.SetObjectiveCoefficient(col, bytes.Number());
    lp.SetVariableBounds(col, bytes.SomeBounds());
  }
  for (int row = 0; row < num_rows; ++row) {
    lp.SetConstraintBounds(lp.CreateNewConstraint(), bytes.SomeBounds());
    for (int col = 0; col < num_cols; ++col) lp.SetCoefficient(row, col, bytes.Coefficient());
  }
  lp.CleanUp();
  return lp;
}

PlantedProgram MakePlantedProgram(const PlantedShape& shape, int seed) {
  return Planter(shape, seed).Plant();
}

PlantedProgram MakeSpreadPlantedProgram(double spread, int seed, int num_rows, int num_cols) {
  Dice dice(seed);
  PlantedShape shape;
  shape.num_rows = dice.Between(10, 200);
  shape.num_cols = static_cast<int>(shape.num_rows * dice.Real(1.2, 2.0));
  if (num_rows > 0) {
    shape.num_rows = num_rows;
    shape.num_cols = num_cols;
  }
  shape.dyadic = true;
  shape.plain_solution = true;
  // Each entry carries a row and a column factor, each of them up to the square root of the spread.
  shape.scale_spread = std::log10(spread) / 4.0;
  return MakePlantedProgram(shape, seed);
}

LinearProgram CameraPathProgram(int num_frames, int seed) {
  Dice dice(seed);
  LinearProgram lp;
  std::vector<Similarity> motions;
  for (int frame = 0; frame < num_frames; ++frame) {
    const double pan = 6.0 * std::sin(frame / 12.0);
    motions.push_back({pan + dice.Real(-8, 8), dice.Real(-8, 8), dice.Real(0.995, 1.005),
                       dice.Real(-0.01, 0.01)});
    for (const Bounds bounds : {Bounds(), Bounds(), Bounds{0.9, 1.1}, Bounds{-0.1, 0.1}}) {
      lp.SetVariableBounds(lp.CreateNewVariable(), bounds);
    }
    AddCornerRows(frame, lp);
  }

  const struct {
    DenseVector difference;
    double weight;
  } kOrders[] = {{{1}, 10.0}, {{-1, 1}, 1.0}, {{1, -2, 1}, 100.0}};
  for (const auto& [difference, weight] : kOrders) {
    for (int frame = 0; frame + Size(difference) < num_frames; ++frame) {
      for (int p = 0; p < kNumParameters; ++p) {
        AddSmoothnessTerm(motions, frame, p, difference, p < kA ? weight : 100.0 * weight, lp);
      }
    }
  }
  lp.CleanUp();
  return lp;
}

}  // namespace optimization::trelp
