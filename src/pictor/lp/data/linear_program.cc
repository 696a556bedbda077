#include "pictor/lp/data/linear_program.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "base/logging.h"
#include "pictor/lp/data/matrix_scaler.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/optimization/lp_data/lp_data"

namespace optimization::trelp {
namespace {

constexpr Bounds kNonNegative = {0.0, kInfinity};
constexpr Bounds kNonPositive = {-kInfinity, 0.0};
constexpr Bounds kZero = {0.0, 0.0};

// Where each of `count` items goes when the marked ones are deleted; kNone for those.
IndexList IndicesAfterDeleting(const BitSet& deleted, int count) {
  IndexList new_indices(count);
  // The kept lines between two deleted ones are numbered as a run.
  int next = 0;
  int kept = 0;
  for (const int gone : deleted) {
    if (gone >= count) break;
    std::iota(new_indices.begin() + next, new_indices.begin() + gone, kept);
    kept += gone - next;
    new_indices[gone] = kNone;
    next = gone + 1;
  }
  std::iota(new_indices.begin() + next, new_indices.end(), kept);
  return new_indices;
}

// Drops the entries of the deleted lines from the lines across them, and numbers the others on.
// Presolve's passes often delete a single line of a large program: the lines across it then move
// past it without a table of every line's new number, which costs a pass over the table and a
// cache miss an entry.
void DropCrossingEntries(const BitSet& deleted, int count, SparseMatrix& crossing) {
  int first = kNone;
  int below = 0;
  for (const int gone : deleted) {
    if (gone >= count) break;
    if (below++ == 0) first = gone;
  }
  if (below == 1 && crossing.num_rows() == count) {
    crossing.DropRow(first);
  } else {
    crossing.RemapRows(IndicesAfterDeleting(deleted, count), count - below);
  }
}

// Moves the marked columns of the matrix out, in increasing order; they are left empty.
void TakeLines(const BitSet& marked, SparseMatrix& lines, std::vector<SparseVector>& taken) {
  for (const int line : marked) {
    if (line >= lines.num_cols()) break;
    taken.push_back(std::move(lines.mutable_column(line)));
    lines.mutable_column(line).Clear();
  }
}

// Sets, in each crossing line of `crossing`, the entry of `line` to what `now` holds where it
// differs from `before`. Both are clean.
void CarryOverChanges(const SparseVector& before, const SparseVector& now, int line,
                      SparseMatrix& crossing) {
  auto old_entry = before.begin();
  auto new_entry = now.begin();
  while (old_entry != before.end() || new_entry != now.end()) {
    if (new_entry == now.end() ||
        (old_entry != before.end() && old_entry->index < new_entry->index)) {
      crossing.mutable_column(old_entry->index).SetCoefficientInOrder(line, 0.0);
      ++old_entry;
    } else if (old_entry == before.end() || new_entry->index < old_entry->index) {
      crossing.mutable_column(new_entry->index).SetCoefficientInOrder(line, new_entry->coefficient);
      ++new_entry;
    } else {
      if (old_entry->coefficient != new_entry->coefficient) {
        crossing.mutable_column(new_entry->index)
            .SetCoefficientInOrder(line, new_entry->coefficient);
      }
      ++old_entry;
      ++new_entry;
    }
  }
}

}  // namespace

const std::string& LinearProgram::NameTable::Of(int index) const {
  static const std::string unnamed;
  return index < Size(names) ? names[index] : unnamed;
}

void LinearProgram::NameTable::Set(int index, const std::string& name) {
  if (index >= Size(names)) {
    if (name.empty()) return;
    names.resize(index + 1);
  }
  names[index] = name;
}

void LinearProgram::NameTable::Delete(const BitSet& deleted, int count) {
  EraseMarked(deleted, names);
  if (indices.empty()) return;
  const IndexList new_indices = IndicesAfterDeleting(deleted, count);
  for (auto entry = indices.begin(); entry != indices.end();) {
    entry->second = new_indices[entry->second];
    entry = entry->second == kNone ? indices.erase(entry) : std::next(entry);
  }
}

std::vector<Bounds> LinearProgram::AllVariableBounds() const {
  std::vector<Bounds> bounds(num_cols());
  for (int col = 0; col < num_cols(); ++col) bounds[col] = VariableBounds(col);
  return bounds;
}

int LinearProgram::NewVariable(Bounds bounds, double cost) {
  objective_coefficients_.push_back(cost);
  variable_lower_bounds_.push_back(bounds.lower);
  variable_upper_bounds_.push_back(bounds.upper);
  variable_is_integer_.push_back(false);
  transpose_is_current_ = false;
  return matrix_.NewEmptyColumn();
}

int LinearProgram::CreateNewVariable() { return NewVariable(kNonNegative, 0.0); }

int LinearProgram::CreateNewSlackVariable(bool is_integer, Bounds bounds, const std::string& name) {
  const int col = NewVariable(bounds, 0.0);
  variable_is_integer_[col] = is_integer;
  variable_names_.Set(col, name);
  return col;
}

int LinearProgram::CreateNewConstraint() {
  const int row = num_rows();
  CreateRowsUpTo(row);
  return row;
}

void LinearProgram::CreateRowsUpTo(int row) {
  if (row < num_rows()) return;
  matrix_.set_num_rows(row + 1);
  constraint_lower_bounds_.resize(row + 1, 0.0);
  constraint_upper_bounds_.resize(row + 1, 0.0);
  transpose_is_current_ = false;
}

int LinearProgram::FindOrCreateVariable(const std::string& name) {
  const auto [entry, is_new] = variable_names_.indices.try_emplace(name, num_cols());
  if (is_new) variable_names_.Set(CreateNewVariable(), name);
  return entry->second;
}

int LinearProgram::FindOrCreateConstraint(const std::string& name) {
  const auto [entry, is_new] = constraint_names_.indices.try_emplace(name, num_rows());
  if (is_new) constraint_names_.Set(CreateNewConstraint(), name);
  return entry->second;
}

void LinearProgram::SetCoefficient(int row, int col, double value) {
  CreateRowsUpTo(row);
  MutableColumn(col).SetCoefficient(row, value);
}

SparseVector& LinearProgram::MutableColumn(int col) {
  columns_are_known_to_be_clean_ = false;
  transpose_is_current_ = false;
  return matrix_.mutable_column(col);
}

void LinearProgram::CleanUp() {
  if (columns_are_known_to_be_clean_) return;
  matrix_.CleanUp();
  columns_are_known_to_be_clean_ = true;
  transpose_is_current_ = false;
}

bool LinearProgram::IsClean() const {
  if (!columns_are_known_to_be_clean_) columns_are_known_to_be_clean_ = matrix_.IsClean();
  return columns_are_known_to_be_clean_;
}

bool LinearProgram::IsValid() const {
  if (!std::isfinite(objective_offset_) || !std::isfinite(objective_scaling_factor_)) return false;
  if (objective_scaling_factor_ == 0.0) return false;
  for (int col = 0; col < num_cols(); ++col) {
    if (!BoundsAreValid(variable_lower_bounds_[col], variable_upper_bounds_[col])) return false;
    if (!std::isfinite(Cost(col))) return false;
    for (const SparseEntry& entry : Column(col)) {
      if (!std::isfinite(entry.coefficient)) return false;
    }
  }
  for (int row = 0; row < num_rows(); ++row) {
    if (!BoundsAreValid(constraint_lower_bounds_[row], constraint_upper_bounds_[row])) return false;
  }
  return true;
}

bool LinearProgram::IsInEquationsForm() const {
  // Without slacks a program is not in equations form: the count test alone would pass one with a
  // row more than it has columns, and the slacks looked at would lie past its last column.
  if (first_slack_variable_ == kNone || num_rows() != num_cols() - first_slack_variable_) {
    return false;
  }
  for (int row = 0; row < num_rows(); ++row) {
    if (constraint_lower_bounds_[row] != 0.0 || constraint_upper_bounds_[row] != 0.0) return false;
    // Each slack's 1.0 must sit in its own row, not merely somewhere in the last columns: the
    // simplex starts from the basis that gives row i the slack first + i, and slacks in permuted
    // rows would make that basis wrong.
    const SparseVector& slack = Column(SlackVariable(row));
    if (slack.size() != 1 || slack.CoefficientAt(row) != 1.0) return false;
  }
  return true;
}

const SparseMatrix& LinearProgram::TransposeMatrix() const {
  if (!transpose_is_current_) transpose_.TransposeFrom(matrix_);
  transpose_is_current_ = true;
  return transpose_;
}

SparseMatrix& LinearProgram::MutableTransposeMatrix() {
  TransposeMatrix();
  transpose_is_current_ = false;
  return transpose_;
}

void LinearProgram::AdoptTransposeAsMatrix() {
  matrix_.TransposeFrom(transpose_);
  transpose_is_current_ = true;
}

SparseVector LinearProgram::ReplaceColumn(int col, SparseVector entries) {
  SparseVector& column = matrix_.mutable_column(col);
  if (transpose_is_current_) CarryOverChanges(column, entries, col, transpose_);
  std::swap(column, entries);
  return entries;
}

SparseVector LinearProgram::ReplaceRow(int row, SparseVector entries) {
  TransposeMatrix();
  SparseVector& line = transpose_.mutable_column(row);
  CarryOverChanges(line, entries, row, matrix_);
  std::swap(line, entries);
  return entries;
}

void LinearProgram::ClearTranspose() {
  transpose_.Reset(0, 0);
  transpose_is_current_ = false;
}

void LinearProgram::CopyFrom(const LinearProgram& other) {
  *this = other;
  if (!transpose_is_current_) ClearTranspose();
  variable_names_.indices.clear();
  constraint_names_.indices.clear();
}

void LinearProgram::CopyWithoutTranspose(const LinearProgram& other) {
  // The transpose is a cache, and `other` gets its own back unchanged.
  SparseMatrix transpose = std::move(other.transpose_);
  const bool transpose_is_current = other.transpose_is_current_;
  other.transpose_ = SparseMatrix();
  other.transpose_is_current_ = false;
  CopyFrom(other);
  other.transpose_ = std::move(transpose);
  other.transpose_is_current_ = transpose_is_current;
}

void LinearProgram::Swap(LinearProgram& other) { std::swap(*this, other); }

void LinearProgram::DeleteColumns(const BitSet& columns, std::vector<SparseVector>* deleted_lines) {
  if (deleted_lines != nullptr) deleted_lines->clear();
  if (!columns.Any()) return;
  const int count = num_cols();
  if (deleted_lines != nullptr) TakeLines(columns, matrix_, *deleted_lines);
  matrix_.DeleteColumns(columns);
  EraseMarked(columns, objective_coefficients_);
  EraseMarked(columns, variable_lower_bounds_);
  EraseMarked(columns, variable_upper_bounds_);
  EraseMarked(columns, variable_is_integer_);
  variable_names_.Delete(columns, count);
  if (transpose_is_current_) DropCrossingEntries(columns, count, transpose_);
}

void LinearProgram::DeleteRows(const BitSet& rows, std::vector<SparseVector>* deleted_lines) {
  if (deleted_lines != nullptr) deleted_lines->clear();
  if (!rows.Any()) return;
  const int count = num_rows();
  if (deleted_lines != nullptr) {
    TransposeMatrix();
    TakeLines(rows, transpose_, *deleted_lines);
  }
  EraseMarked(rows, constraint_lower_bounds_);
  EraseMarked(rows, constraint_upper_bounds_);
  constraint_names_.Delete(rows, count);
  DropCrossingEntries(rows, count, matrix_);
  if (transpose_is_current_) transpose_.DeleteColumns(rows);
}

void LinearProgram::AddMissingSlacks(bool detect_integrality) {
  CleanUp();
  const int old_num_cols = num_cols();
  const auto has_slack = [&](int row) {
    return SlackVariable(row) != kNone && SlackVariable(row) < old_num_cols;
  };

  std::vector<bool> is_integer_row(num_rows(), detect_integrality);
  for (int col = 0; col < old_num_cols; ++col) {
    for (const auto [row, a] : Column(col)) {
      if (!IsIntegerVariable(col) || a != std::round(a)) is_integer_row[row] = false;
    }
  }

  for (int row = 0; row < num_rows(); ++row) {
    if (has_slack(row)) continue;
    const int slack = CreateNewSlackVariable(is_integer_row[row], ConstraintBounds(row).Times(-1.0),
                                             "s" + std::to_string(row));
    matrix_.mutable_column(slack).AppendEntry(row, 1.0);
    SetConstraintBounds(row, kZero);
  }
  if (first_slack_variable_ == kNone) first_slack_variable_ = old_num_cols;
}

int LinearProgram::SlackVariable(int row) const {
  return first_slack_variable_ == kNone ? kNone : first_slack_variable_ + row;
}

void LinearProgram::Scale(MatrixScaler& scaler) {
  scaler.Attach(&matrix_);
  scaler.ComputeAndApply();
  scaler.ApplyToColumnVector(/*multiply=*/false, &objective_coefficients_);
  scaler.ApplyToColumnVector(/*multiply=*/true, &variable_lower_bounds_);
  scaler.ApplyToColumnVector(/*multiply=*/true, &variable_upper_bounds_);
  scaler.ApplyToRowVector(/*multiply=*/false, &constraint_lower_bounds_);
  scaler.ApplyToRowVector(/*multiply=*/false, &constraint_upper_bounds_);
  transpose_is_current_ = false;
}

void LinearProgram::PopulateFromDual(const LinearProgram& primal, IndexList& duplicated_rows) {
  Clear();
  maximize_ = true;
  // The dual is that of the minimising form, so its objective needs the same change of sign to
  // equal the primal one.
  objective_offset_ = primal.DirectionSign() * primal.objective_offset_;
  objective_scaling_factor_ = primal.DirectionSign() * primal.objective_scaling_factor_;

  for (int row = 0; row < primal.num_rows(); ++row) AddDualRowColumn(primal.ConstraintBounds(row));
  for (int col = 0; col < primal.num_cols(); ++col) {
    const Bounds bounds = primal.VariableBounds(col);
    if (bounds.HasLower()) SetCoefficient(col, NewVariable(kNonNegative, bounds.lower), 1.0);
  }
  for (int col = 0; col < primal.num_cols(); ++col) {
    const Bounds bounds = primal.VariableBounds(col);
    if (bounds.HasUpper()) SetCoefficient(col, NewVariable(kNonPositive, bounds.upper), 1.0);
  }

  for (int col = 0; col < primal.num_cols(); ++col) {
    SetConstraintBounds(col, {primal.MinimizationCost(col), primal.MinimizationCost(col)});
    for (const auto [row, a] : primal.Column(col)) matrix_.mutable_column(row).AppendEntry(col, a);
  }

  duplicated_rows.assign(primal.num_rows(), kNone);
  for (int row = 0; row < primal.num_rows(); ++row) {
    const Bounds bounds = primal.ConstraintBounds(row);
    // Only a ranged row gets a second price: a free row has no lower bound to cost a copy at, and
    // its price is held at 0 above.
    if (!bounds.IsRanged()) continue;
    duplicated_rows[row] = NewVariable(kNonNegative, bounds.lower);
    matrix_.mutable_column(duplicated_rows[row]).CopyFrom(Column(row));
  }
  columns_are_known_to_be_clean_ = true;
  transpose_is_current_ = false;
}

void LinearProgram::AddDualRowColumn(Bounds primal_row) {
  if (primal_row.IsFixed()) {
    NewVariable(Bounds(), primal_row.lower);
  } else if (primal_row.HasUpper()) {
    NewVariable(kNonPositive, primal_row.upper);
  } else if (primal_row.HasLower()) {
    NewVariable(kNonNegative, primal_row.lower);
  } else {
    LOG(ERROR) << "PopulateFromDual() was called with a program containing free constraints.";
    NewVariable(kZero, 0.0);  // A row that binds nothing has no price.
  }
}

LinearProgram WidenedByTolerance(const LinearProgram& lp, double tolerance) {
  const auto widened = [tolerance](Bounds bounds) {
    if (bounds.HasLower()) bounds.lower -= tolerance * std::max(1.0, std::abs(bounds.lower));
    if (bounds.HasUpper()) bounds.upper += tolerance * std::max(1.0, std::abs(bounds.upper));
    return bounds;
  };
  LinearProgram copy;
  copy.CopyFrom(lp);
  for (int col = 0; col < lp.num_cols(); ++col) {
    copy.SetVariableBounds(col, widened(lp.VariableBounds(col)));
  }
  for (int row = 0; row < lp.num_rows(); ++row) {
    copy.SetConstraintBounds(row, widened(lp.ConstraintBounds(row)));
  }
  return copy;
}

}  // namespace optimization::trelp
