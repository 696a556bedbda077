#include "vocalis/synthesis/hmm/conversion/transform_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra::hmm {
namespace {

// The side of a block: the integer square root of its value count, so that the block is read
// from its first side * side values and any further ones are ignored.
int BlockSide(const hmm::LinearTransformProto::SquareMatrixProto& block) {
  const int64_t count = block.vals_size();
  int64_t side = static_cast<int64_t>(std::sqrt(static_cast<double>(count)));
  while (side * side > count) --side;
  while ((side + 1) * (side + 1) <= count) ++side;
  return static_cast<int>(side);
}

// Calls visit(offset, side, values) for each block from the top left; false, logged, when a block
// reaches past `dimension`.
template <typename Visit>
bool ForEachBlock(const hmm::LinearTransformProto& transform, int dimension, Visit visit) {
  int offset = 0;
  for (const auto& block : transform.blocks()) {
    const int side = BlockSide(block);
    if (offset + side > dimension) {
      FENRA_LOG_ERROR("Wrong dimensions when applying transformation");
      return false;
    }
    visit(offset, side, block.vals());
    offset += side;
  }
  return true;
}

}  // namespace

void Matrix::Resize(int rows, int cols) {
  if (rows == rows_ && cols == cols_) return;
  if (rows < 0 || cols < 0 ||
      static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) >
          std::numeric_limits<size_t>::max() / sizeof(float)) {
    FENRA_LOG_FATAL("Matrix of %d x %d floats is too large", rows, cols);
    return;
  }
  std::vector<float> data(static_cast<size_t>(rows) * cols, 0.0f);
  for (int i = 0; i < std::min(rows, rows_); ++i) {
    std::copy_n(&data_[static_cast<size_t>(i) * cols_], std::min(cols, cols_),
                &data[static_cast<size_t>(i) * cols]);
  }
  data_ = std::move(data);
  rows_ = rows;
  cols_ = cols;
}

bool Matrix::Multiply(const Matrix& a, const Matrix& b) {
  if (a.cols_ != b.rows_) {
    FENRA_LOG_ERROR("Wrong matrix dimensions!");
    return false;
  }
  Matrix product(a.rows_, b.cols_);  // `this` may be `a` or `b`.
  for (int i = 0; i < a.rows_; ++i) {
    for (int k = 0; k < a.cols_; ++k) {
      const float left = a(i, k);
      // A zero of `a` adds nothing to the sums; skipping it keeps an infinite entry of `b` in
      // the same place from making them NaN.
      if (left == 0) continue;
      for (int j = 0; j < b.cols_; ++j) product(i, j) += left * b(k, j);
    }
  }
  *this = std::move(product);
  return true;
}

namespace {

constexpr int kMaxSvdIterations = 30;

// sqrt(a^2 + b^2) without overflow: the larger magnitude stays outside the root.
double Hypotenuse(double a, double b) {
  const double abs_a = std::fabs(a);
  const double abs_b = std::fabs(b);
  if (abs_a > abs_b) return abs_a * std::sqrt(1 + (abs_b / abs_a) * (abs_b / abs_a));
  return abs_b == 0 ? 0 : abs_b * std::sqrt(1 + (abs_a / abs_b) * (abs_a / abs_b));
}

double WithSignOf(double magnitude, double sign) {
  return sign >= 0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

// The Householder reduction of the n x n matrix `a` to bidiagonal form: the diagonal in `w`, the
// superdiagonal in `rv1`; returns the norm that the convergence tests measure against.
double Bidiagonalize(Matrix* a_matrix, std::vector<double>* w, std::vector<double>* rv1) {
  Matrix& a = *a_matrix;
  const int n = a.rows();
  double g = 0, scale = 0, anorm = 0;
  for (int i = 0; i < n; ++i) {
    const int l = i + 1;
    (*rv1)[i] = scale * g;
    g = scale = 0;
    double s = 0;
    for (int k = i; k < n; ++k) scale += std::fabs(a(k, i));
    if (scale != 0) {
      for (int k = i; k < n; ++k) {
        a(k, i) = static_cast<float>(a(k, i) / scale);
        s += double{a(k, i)} * a(k, i);
      }
      const double f = a(i, i);
      g = -WithSignOf(std::sqrt(s), f);
      const double h = f * g - s;
      a(i, i) = static_cast<float>(f - g);
      for (int j = l; j < n; ++j) {
        s = 0;
        for (int k = i; k < n; ++k) s += double{a(k, i)} * a(k, j);
        const double factor = s / h;
        for (int k = i; k < n; ++k) a(k, j) = static_cast<float>(a(k, j) + factor * a(k, i));
      }
      for (int k = i; k < n; ++k) a(k, i) = static_cast<float>(a(k, i) * scale);
    }
    (*w)[i] = scale * g;
    g = s = scale = 0;
    if (i != n - 1) {
      for (int k = l; k < n; ++k) scale += std::fabs(a(i, k));
      if (scale != 0) {
        for (int k = l; k < n; ++k) {
          a(i, k) = static_cast<float>(a(i, k) / scale);
          s += double{a(i, k)} * a(i, k);
        }
        const double f = a(i, l);
        g = -WithSignOf(std::sqrt(s), f);
        const double h = f * g - s;
        a(i, l) = static_cast<float>(f - g);
        for (int k = l; k < n; ++k) (*rv1)[k] = a(i, k) / h;
        for (int j = l; j < n; ++j) {
          s = 0;
          for (int k = l; k < n; ++k) s += double{a(j, k)} * a(i, k);
          for (int k = l; k < n; ++k) a(j, k) = static_cast<float>(a(j, k) + s * (*rv1)[k]);
        }
        for (int k = l; k < n; ++k) a(i, k) = static_cast<float>(a(i, k) * scale);
      }
    }
    anorm = std::max(anorm, std::fabs((*w)[i]) + std::fabs((*rv1)[i]));
  }
  return anorm;
}

// The right-hand transformations into v, then the left-hand ones into a, which becomes U.
void AccumulateTransformations(const std::vector<double>& w, const std::vector<double>& rv1,
                               Matrix* a_matrix, Matrix* v_matrix) {
  Matrix& a = *a_matrix;
  Matrix& v = *v_matrix;
  const int n = a.rows();
  double g = 0;
  int l = n;
  for (int i = n - 1; i >= 0; --i) {
    if (i < n - 1) {
      if (g != 0) {
        for (int j = l; j < n; ++j) v(j, i) = static_cast<float>((double{a(i, j)} / a(i, l)) / g);
        for (int j = l; j < n; ++j) {
          double s = 0;
          for (int k = l; k < n; ++k) s += double{a(i, k)} * v(k, j);
          for (int k = l; k < n; ++k) v(k, j) = static_cast<float>(v(k, j) + s * v(k, i));
        }
      }
      for (int j = l; j < n; ++j) v(i, j) = v(j, i) = 0;
    }
    v(i, i) = 1;
    g = rv1[i];
    l = i;
  }
  for (int i = n - 1; i >= 0; --i) {
    l = i + 1;
    g = w[i];
    for (int j = l; j < n; ++j) a(i, j) = 0;
    if (g != 0) {
      g = 1 / g;
      for (int j = l; j < n; ++j) {
        double s = 0;
        for (int k = l; k < n; ++k) s += double{a(k, i)} * a(k, j);
        const double f = (s / a(i, i)) * g;
        for (int k = i; k < n; ++k) a(k, j) = static_cast<float>(a(k, j) + f * a(k, i));
      }
      for (int j = i; j < n; ++j) a(j, i) = static_cast<float>(a(j, i) * g);
    } else {
      for (int j = i; j < n; ++j) a(j, i) = 0;
    }
    a(i, i) = static_cast<float>(a(i, i) + 1);
  }
}

// A Givens rotation of columns `first` and `second` of m by (c, s).
void Rotate(Matrix* m, int first, int second, double c, double s) {
  for (int j = 0; j < m->rows(); ++j) {
    const double y = (*m)(j, first);
    const double z = (*m)(j, second);
    (*m)(j, first) = static_cast<float>(y * c + z * s);
    (*m)(j, second) = static_cast<float>(z * c - y * s);
  }
}

// The implicit-shift QR iterations on the bidiagonal form, at most 30 for each singular value;
// one that takes more is reported and left as it stands.
void Diagonalize(double anorm, std::vector<double>* w_values, std::vector<double>* rv1_values,
                 Matrix* a, Matrix* v) {
  std::vector<double>& w = *w_values;
  std::vector<double>& rv1 = *rv1_values;
  const int n = a->rows();
  for (int k = n - 1; k >= 0; --k) {
    for (int its = 1; its <= kMaxSvdIterations; ++its) {
      bool split = true;
      int l = k;
      int nm = 0;
      for (; l >= 0; --l) {
        nm = l - 1;
        if (std::fabs(rv1[l]) + anorm == anorm) {
          split = false;
          break;
        }
        if (std::fabs(w[nm]) + anorm == anorm) break;
      }
      if (split) {
        double c = 0;
        double s = 1;
        for (int i = l; i <= k; ++i) {
          const double f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) + anorm == anorm) break;
          const double g = w[i];
          double h = Hypotenuse(f, g);
          w[i] = h;
          h = 1 / h;
          c = g * h;
          s = -f * h;
          Rotate(a, nm, i, c, s);
        }
      }
      double z = w[k];
      if (l == k) {
        if (z < 0) {
          w[k] = -z;
          for (int j = 0; j < n; ++j) (*v)(j, k) = -(*v)(j, k);
        }
        break;
      }
      if (its == kMaxSvdIterations) {
        FENRA_LOG_ERROR("no convergence in %d SVD iterations", kMaxSvdIterations);
      }
      double x = w[l];
      nm = k - 1;
      double y = w[nm];
      double g = rv1[nm];
      double h = rv1[k];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
      g = Hypotenuse(f, 1);
      f = ((x - z) * (x + z) + h * ((y / (f + WithSignOf(g, f))) - h)) / x;
      double c = 1;
      double s = 1;
      for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = Hypotenuse(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        Rotate(v, j, i, c, s);
        z = Hypotenuse(f, h);
        w[j] = z;
        if (z != 0) {
          z = 1 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        Rotate(a, j, i, c, s);
      }
      rv1[l] = 0;
      rv1[k] = f;
      w[k] = x;
    }
  }
}

}  // namespace

// By Householder bidiagonalisation and implicit-shift QR (Golub, Kahan and Reinsch).
void SingularValueDecomposition(Matrix* u, Matrix* v, std::vector<double>* w) {
  const int n = u->rows();
  v->Resize(0, 0);
  v->Resize(n, n);
  w->assign(n, 0);
  if (n == 0) return;
  std::vector<double> rv1(n, 0);
  const double anorm = Bidiagonalize(u, w, &rv1);
  AccumulateTransformations(*w, rv1, u, v);
  Diagonalize(anorm, w, &rv1, u, v);
}

// The inverse V T', with T(i, j) = U(i, j) / w_j, is summed in float.
bool InvertMatrix(const Matrix& matrix, Matrix* inverse) {
  if (matrix.rows() != matrix.cols()) {
    FENRA_LOG_ERROR("Matrix inversion is only for square matrix");
    return false;
  }
  const int n = matrix.rows();
  Matrix u = matrix;
  Matrix v;
  std::vector<double> w;
  SingularValueDecomposition(&u, &v, &w);
  const double largest = n > 0 ? *std::max_element(w.begin(), w.end()) : 0;
  for (double& value : w) {
    if (value < 1e-8 * largest) value = 0;
  }
  Matrix t(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) t(i, j) = w[j] > 0 ? static_cast<float>(u(i, j) / w[j]) : 0.0f;
  }
  inverse->Resize(0, 0);
  inverse->Resize(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      float sum = 0;
      for (int k = 0; k < n; ++k) sum += v(i, k) * t(j, k);
      (*inverse)(i, j) = sum;
    }
  }
  return true;
}

bool TransformVariances(const hmm::LinearTransformProto& transform, const Matrix& covariance,
                        Matrix* transformed) {
  // A is the blocks and nothing more: when they cover fewer or more dimensions than the density,
  // A and the covariance differ in size and the first product refuses them.
  int side = 0;
  for (const auto& block : transform.blocks()) side += BlockSide(block);
  // The first product would refuse blocks of another size; say so before A is built, since a
  // request may hold far more blocks than a matrix of their size could hold in memory.
  if (side != covariance.rows()) {
    FENRA_LOG_ERROR("Wrong matrix dimensions!");
    FENRA_LOG_ERROR("Failed to multiply matrices");
    return false;
  }
  Matrix a(side, side);
  ForEachBlock(transform, side, [&](int offset, int k, const auto& vals) {
    for (int j = 0; j < k; ++j) {
      for (int l = 0; l < k; ++l) a(offset + j, offset + l) = vals[k * j + l];
    }
  });

  Matrix a_transposed(side, side);
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) a_transposed(i, j) = a(j, i);
  }
  Matrix product;
  if (!product.Multiply(a, covariance) || !transformed->Multiply(product, a_transposed)) {
    FENRA_LOG_ERROR("Failed to multiply matrices");
    return false;
  }
  return true;
}

bool TransformMeans(const hmm::LinearTransformProto& transform, std::vector<float>* means) {
  const int n = static_cast<int>(means->size());
  if (transform.bias_size() != n) {
    FENRA_LOG_ERROR("Wrong bias size (xform bias dim: %d, vec dim: %d)!", transform.bias_size(), n);
    return false;
  }
  std::vector<float> centred(n);
  for (int i = 0; i < n; ++i) centred[i] = (*means)[i] - transform.bias(i);
  return ForEachBlock(transform, n, [&](int offset, int k, const auto& vals) {
    for (int j = 0; j < k; ++j) {
      float sum = 0;
      for (int l = 0; l < k; ++l) sum += centred[offset + l] * vals[k * j + l];
      (*means)[offset + j] = sum;
    }
  });
}

bool TransformPdf(const hmm::LinearTransformProto& transform, bool accurate,
                  std::vector<float>* means, std::vector<float>* variances) {
  const int n = static_cast<int>(variances->size());
  Matrix covariance(n, n);
  for (int i = 0; i < n; ++i) covariance(i, i) = (*variances)[i];

  Matrix transformed;
  if (!TransformVariances(transform, covariance, &transformed)) {
    FENRA_LOG_ERROR("Failed to transform variances!");
    return false;
  }
  if (accurate) {
    Matrix inverse;
    if (!InvertMatrix(transformed, &inverse)) {
      FENRA_LOG_ERROR("Failed to invert covariance matrix!");
      return false;
    }
    for (int i = 0; i < n; ++i) (*variances)[i] = 1 / std::clamp(inverse(i, i), 1e-30f, 1e30f);
  } else {
    for (int i = 0; i < n; ++i) (*variances)[i] = transformed(i, i);
  }
  if (!TransformMeans(transform, means)) {
    FENRA_LOG_ERROR("Failed to transform means!");
    return false;
  }
  return true;
}

}  // namespace speech::fenra::hmm
