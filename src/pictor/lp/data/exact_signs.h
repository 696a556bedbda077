// The exact signs of the solution of a small square system whose entries are sums of products of
// doubles, for the few questions that rounding cannot answer: whether a part that the solves in
// doubles cancel down to their rounding is truly 0, or a true part (1e-245 beside 1) of one sign.
//
// Every double is an integer times a power of two, so the system scaled by powers of two is one of
// integers, whose solution is a ratio of determinants (Cramer's rule). The determinants are worked
// out modulo enough primes below 2^31 to hold them (Hadamard's bound) and their signs read from
// the mixed-radix digits of the residues; no number is ever rounded. The work grows with the cube
// of the size and with the spread of the exponents, so a caller gives it a budget.
#pragma once

#include <cstdint>
#include <vector>

namespace optimization::trelp {

class ExactSystem {
 public:
  // A system of `size` equations in as many unknowns, all entries 0.
  explicit ExactSystem(int size);

  // Adds a * b, exactly, to the matrix's entry at (row, col), or to the right-hand side's at the
  // row where col == size. A term that is not finite makes the system undecidable.
  void AddProduct(int row, int col, double a, double b);

  // The work that SolutionSigns would take, in multiplications modulo a prime, for that many
  // unknowns asked for.
  double WorkFor(int unknowns) const;

  // Sets the sign (-1, 0 or 1) of each asked-for unknown of the exact solution. Returns false,
  // with `signs` unset, where a term was not finite, where the matrix is singular (no solution to
  // take signs of), or where the work would exceed `max_work`.
  bool SolutionSigns(const std::vector<int>& unknowns, double max_work,
                     std::vector<int>& signs) const;

  // Whether an unknown of the exact solution may differ from 0, by the system solved modulo a
  // single prime, at a small share of the work of its sign: false says that it is 0, but by a
  // chance of about one in 2^31 that the prime divides it. True where that solve cannot tell (a
  // term that is not finite, or a matrix singular modulo the prime).
  bool MayDifferFromZero(int unknown) const;

 private:
  friend class ModularUnknown;
  friend class ExactUnknown;

  struct Term {
    int row;
    int col;
    bool negative;
    uint64_t mantissa_a;
    uint64_t mantissa_b;
    int exponent;  // Of the product of the two integer mantissas.
  };

  // The shift of each term to its integer, once each row and then each column is divided by the
  // least power of two of its terms.
  void Shifts(std::vector<int>& shifts) const;
  // How many primes the determinants need, from Hadamard's bound on the scaled integers, with the
  // shift of each term to its integer.
  int PrimesNeeded(std::vector<int>& shifts) const;

  // The determinant and the solution modulo p, with each term shifted to its integer by
  // `shifts`; false where the matrix is singular modulo p.
  bool SolveModulo(uint64_t p, const std::vector<int>& shifts, uint64_t& determinant,
                   std::vector<uint64_t>& solution) const;

  // WorkFor(), where the determinants need `primes` primes.
  double WorkWith(int prime_count, int unknowns) const;

  int size_;
  bool finite_ = true;
  std::vector<Term> terms_;
};

// One unknown of the systems that share a matrix and differ in their right-hand sides, modulo the
// prime of ExactSystem::MayDifferFromZero(): the row of the inverse that gives the unknown is
// worked out once, at the work of one such call, and each right-hand side then costs a product
// over its few entries. The answers are those of MayDifferFromZero() on the whole system.
class ModularUnknown {
 public:
  // For the matrix of `matrix`, a system whose right-hand side is left 0.
  ModularUnknown(const ExactSystem& matrix, int unknown);

  // ExactSystem::MayDifferFromZero(unknown) of the system of this matrix whose right-hand side
  // is that of `right_hand_side`, a system of the same size whose other terms are not taken.
  bool MayDifferFromZero(const ExactSystem& right_hand_side) const;

 private:
  // A term's product modulo the prime, its exponent taken as it is.
  static uint64_t Residue(const ExactSystem::Term& term);

  // False where a term of the matrix is not finite, or the matrix is singular modulo the prime.
  bool decidable_ = false;
  // By row of the right-hand side: what each contributes to the unknown, modulo the prime.
  std::vector<uint64_t> row_of_inverse_;
};

// One unknown of the systems that share a matrix and differ in their right-hand sides, by its
// exact sign: the determinant and the row of the inverse that gives the unknown are worked out
// modulo each prime that the right-hand sides asked so far need, once for each prime, and each
// right-hand side then costs a product over its few entries for each prime. The signs are those
// of ExactSystem::SolutionSigns() on the whole system.
class ExactUnknown {
 public:
  // For the matrix of `matrix`, a system whose right-hand side is left 0.
  ExactUnknown(const ExactSystem& matrix, int unknown);

  // Sets `sign` (-1, 0 or 1) to that of the unknown of the system of this matrix whose
  // right-hand side is that of `right_hand_side`, a system of the same size whose other terms
  // are not taken, and adds the work that it took to `work`. False, with `sign` unset, where a
  // term was not finite, where the matrix is singular, or where the work would pass `max_work`.
  bool Sign(const ExactSystem& right_hand_side, double max_work, double& work, int& sign);

 private:
  // Works out the determinant and the row of the inverse modulo the next prime; false where the
  // matrix is singular modulo it.
  bool AddPrime();

  int size_ = 0;
  int unknown_ = 0;
  bool decidable_ = false;
  std::vector<ExactSystem::Term> terms_;
  // The shift of each term of the matrix to its integer.
  std::vector<int> shifts_;
  // The least power of two of each row's terms, by which the right-hand side is shifted too.
  std::vector<int> row_least_;
  // Hadamard's bound, in bits, on the product of the lengths of the matrix's columns.
  double column_bits_ = 0.0;
  // By prime, the first ones: the determinant of the scaled matrix, and what each row of the
  // right-hand side contributes to the unknown times that determinant.
  std::vector<uint64_t> primes_;
  std::vector<uint64_t> determinants_;
  std::vector<std::vector<uint64_t>> rows_of_inverse_;
  std::vector<uint64_t> prefix_inverses_;
  int determinant_sign_ = 0;
};

}  // namespace optimization::trelp
