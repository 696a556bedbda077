// One linear program: minimise or maximise scaling_factor * (c x + offset) subject to
// L <= A x <= U and l <= x <= u. The back end builds it, presolve rewrites it and the simplex
// reads it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "pictor/lp/data/bit_set.h"
#include "pictor/lp/data/bounds.h"
#include "pictor/lp/data/sparse_matrix.h"

namespace optimization::trelp {

class MatrixScaler;

class LinearProgram {
 public:
  int num_rows() const { return matrix_.num_rows(); }
  int num_cols() const { return matrix_.num_cols(); }
  int num_entries() const { return matrix_.num_entries(); }

  const SparseMatrix& matrix() const { return matrix_; }
  const SparseVector& Column(int col) const { return matrix_.column(col); }
  Bounds VariableBounds(int col) const {
    return {variable_lower_bounds_[col], variable_upper_bounds_[col]};
  }
  Bounds ConstraintBounds(int row) const {
    return {constraint_lower_bounds_[row], constraint_upper_bounds_[row]};
  }
  std::vector<Bounds> AllVariableBounds() const;
  const DenseVector& constraint_lower_bounds() const { return constraint_lower_bounds_; }
  const DenseVector& constraint_upper_bounds() const { return constraint_upper_bounds_; }
  const DenseVector& variable_lower_bounds() const { return variable_lower_bounds_; }
  const DenseVector& variable_upper_bounds() const { return variable_upper_bounds_; }
  bool IsIntegerVariable(int col) const { return variable_is_integer_[col] != 0; }

  const DenseVector& objective_coefficients() const { return objective_coefficients_; }
  double Cost(int col) const { return objective_coefficients_[col]; }
  double objective_offset() const { return objective_offset_; }
  double objective_scaling_factor() const { return objective_scaling_factor_; }
  bool maximize() const { return maximize_; }
  // -1 for a maximisation and 1 otherwise: what turns costs and duals into their minimising form.
  double DirectionSign() const { return maximize_ ? -1.0 : 1.0; }
  double MinimizationCost(int col) const { return DirectionSign() * Cost(col); }

  const std::string& name() const { return name_; }
  const std::string& VariableName(int col) const { return variable_names_.Of(col); }
  const std::string& ConstraintName(int row) const { return constraint_names_.Of(row); }

  // Building. Each of the first five returns the index. A new variable has cost 0 and bounds
  // [0, infinity[, a new constraint the bounds [0, 0].

  int CreateNewVariable();
  int CreateNewSlackVariable(bool is_integer, Bounds bounds, const std::string& name);
  int CreateNewConstraint();
  int FindOrCreateVariable(const std::string& name);
  int FindOrCreateConstraint(const std::string& name);

  void SetName(const std::string& name) { name_ = name; }
  void SetVariableBounds(int col, Bounds bounds) {
    variable_lower_bounds_[col] = bounds.lower;
    variable_upper_bounds_[col] = bounds.upper;
  }
  void SetObjectiveCoefficient(int col, double value) { objective_coefficients_[col] = value; }
  void SetObjectiveOffset(double value) { objective_offset_ = value; }
  void SetObjectiveScalingFactor(double value) { objective_scaling_factor_ = value; }
  void SetMaximization(bool maximize) { maximize_ = maximize; }

  // These two create the rows up to the given one.
  void SetConstraintBounds(int row, Bounds bounds) {
    if (row >= num_rows()) CreateRowsUpTo(row);
    constraint_lower_bounds_[row] = bounds.lower;
    constraint_upper_bounds_[row] = bounds.upper;
  }
  void SetCoefficient(int row, int col, double value);

  // Leaves the program to be cleaned up or checked again.
  SparseVector& MutableColumn(int col);

  // Checking and normalising.

  // Sorts each column, lets the last value set at a place win, and removes zeros.
  void CleanUp();
  bool IsClean() const;

  // Whether all bounds are valid, all other numbers finite and the scaling factor not 0.
  bool IsValid() const;

  // Whether every row reads A_i x + s_i = 0, with the slacks s as the last columns.
  bool IsInEquationsForm() const;

  // The rows. The transpose is cached; a reference to it stays readable while columns are edited.

  const SparseMatrix& TransposeMatrix() const;
  // For editing rows, to be followed by AdoptTransposeAsMatrix().
  SparseMatrix& MutableTransposeMatrix();
  void AdoptTransposeAsMatrix();
  void ClearTranspose();

  // Replace one clean column or row of a clean program by a clean one. Only the entries that
  // change are carried over to the other orientation, so a current transpose stays current; a
  // presolve step that edits a few lines of a large program then costs what it changes. The row
  // form computes the transpose first when it is not current. Both return the line replaced.
  SparseVector ReplaceColumn(int col, SparseVector entries);
  SparseVector ReplaceRow(int row, SparseVector entries);

  // Whole programs.

  // Copies all but the look-up of variables and constraints by name.
  void CopyFrom(const LinearProgram& other);
  // The same without the transpose, which the copy works out again should it need it.
  void CopyWithoutTranspose(const LinearProgram& other);
  void Swap(LinearProgram& other);
  void Clear() { *this = LinearProgram(); }

  // The other rows and columns keep their order. Given `deleted_lines`, each hands over the
  // entries of the deleted columns, or rows, in increasing order of them, with the indices that
  // they had: a step that keeps them for postsolve copies none.
  void DeleteColumns(const BitSet& columns, std::vector<SparseVector>* deleted_lines = nullptr);
  void DeleteRows(const BitSet& rows, std::vector<SparseVector>* deleted_lines = nullptr);

  // Brings the program into equations form: each row's bounds move, negated, to a new column. With
  // `detect_integrality`, a slack that can only take integer values is marked as integer.
  void AddMissingSlacks(bool detect_integrality);
  // Both are kNone without slacks.
  int FirstSlackVariable() const { return first_slack_variable_; }
  int SlackVariable(int row) const;

  // Scales the matrix, the costs and the bounds. The scaler keeps the factors.
  void Scale(MatrixScaler& scaler);

  // Becomes the dual of `primal`: a maximisation with one equality row for each primal column. Its
  // columns are, in this order, one for each primal row, one for each finite lower bound, one for
  // each finite upper bound, and a second one for the lower side of each ranged row.
  // `duplicated_rows` receives that second column of each row, or kNone.
  void PopulateFromDual(const LinearProgram& primal, IndexList& duplicated_rows);

 private:
  // The names of the rows or of the columns, and the look-up of those that were created by name.
  // Most programs name nothing, so `names` reaches only as far as the last one named: a large
  // program then neither holds nor moves a string per line.
  struct NameTable {
    std::vector<std::string> names;
    std::unordered_map<std::string, int> indices;

    const std::string& Of(int index) const;
    void Set(int index, const std::string& name);
    // `count` is the number of lines before the deletion.
    void Delete(const BitSet& deleted, int count);
  };

  int NewVariable(Bounds bounds, double cost);
  void CreateRowsUpTo(int row);
  void AddDualRowColumn(Bounds primal_row);

  SparseMatrix matrix_;
  mutable bool columns_are_known_to_be_clean_ = true;
  mutable SparseMatrix transpose_;
  mutable bool transpose_is_current_ = true;

  DenseVector constraint_lower_bounds_;
  DenseVector constraint_upper_bounds_;
  NameTable constraint_names_;

  DenseVector objective_coefficients_;
  DenseVector variable_lower_bounds_;
  DenseVector variable_upper_bounds_;
  // Bytes rather than bits: deleting columns moves the flags of those after them as a block.
  std::vector<char> variable_is_integer_;
  NameTable variable_names_;

  double objective_offset_ = 0.0;
  double objective_scaling_factor_ = 1.0;
  bool maximize_ = false;
  std::string name_;
  int first_slack_variable_ = kNone;
};

// The program whose finite bounds, of rows and columns, lie `tolerance` times the larger of 1 and
// their size further out, as the checks of an answer let a point miss them: a point of it meets
// `lp` within that tolerance.
LinearProgram WidenedByTolerance(const LinearProgram& lp, double tolerance);

}  // namespace optimization::trelp
