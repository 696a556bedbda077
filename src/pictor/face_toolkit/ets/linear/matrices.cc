#include "pictor/face_toolkit/ets/linear/matrices.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/arrays/array_stream.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/compact/banded_maps.h"
#include "pictor/face_toolkit/ets/linear/elimination.h"

namespace pictor {
namespace {

template <class Array>
void describeVectors(ebs_Schema<Array>& s) {
  s.version(100, ebs_VersionForm::kLabelledValue);
  s.custom([](const Array& self, esm_OutStream& out) { ebs_writeArray(out, self, " (\n", ", \n"); },
           [](Array& self, esm_InStream& in) { ebs_readArray(in, self); });
  s.tightConvertText();
}

template <class Array>
bool beginsWith(const ebs_Object& object, const Array& prefix) {
  const auto* array = ebs_cast<Array>(&object);
  return array && array->size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), array->begin());
}

template <class Mat>
void readMatrix(Mat& mat, esm_InStream& in) {
  if (ebs_ClassId::peek(in) == Mat::staticClassId()) {
    mat.Base::read(in);
  } else {
    ebs_readArray(in, mat);
  }
  // Every operation takes the width from the first row, so a shorter later row would be read past
  // its end, by the elimination above all: such a stored matrix is refused.
  for (const auto& row : mat) {
    if (row.size() == mat.width()) continue;
    mat.clear();
    in.parseError("the rows of an %s differ in size", mat.className());
  }
}

void requireRows(const ets_FloatMat& mat, const ets_FloatMat& argument, char operation) {
  if (argument.height() >= mat.height()) return;
  throw ert_Error(
      "ets_FloatMat ets_FloatMat::operator%c( const ets_FloatMat& floatMatA ) const: this matrix "
      "has %d rows, given matrix has %d",
      operation, mat.height(), argument.height());
}

void requireColumn(const ets_FloatMat& mat, int32_t index, const char* signature) {
  if (index >= 0 && index < mat.width()) return;
  throw ert_RangeError("%s: index '%i' out of range [0, %i]", signature, index, mat.width());
}

template <class Mat>
void requireSquare(const Mat& mat, const std::string& signature) {
  if (mat.width() != mat.height()) throw ert_Error("%s: not a square matrix", signature);
  if (mat.empty()) throw ert_Error("%s: matrix size is zero", signature);
}

void report(bool succeeded, bool* success) {
  if (success) *success = succeeded;
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(ets_FloatVecArr);
EBS_DEFINE_VALUE_CLASS(ets_DoubleVecArr);

void ets_FloatVecArr::describe(ebs_Schema<Self>& s) { describeVectors(s); }
void ets_DoubleVecArr::describe(ebs_Schema<Self>& s) { describeVectors(s); }

bool ets_FloatVecArr::equals(const ebs_Object& other) const { return beginsWith(other, *this); }
bool ets_DoubleVecArr::equals(const ebs_Object& other) const { return beginsWith(other, *this); }

const ets_VectorMap& ets_FloatVecArr::map(const ets_FloatVec&, ets_FloatVec&) const {
  throw ert_Error(
      "const ets_VectorMap& ets_FloatVecArr::map( const ets_FloatVec& inVecA, ets_FloatVec& "
      "outVecA "
      ") const:\nFunction is not available in %s",
      className());
}

template <class Rows, class Mat>
void ets_TmplMat<Rows, Mat>::size(int32_t width, int32_t height) {
  size(height);
  for (Vec& row : *this) row.size(width);
}

template <class Rows, class Mat>
void ets_TmplMat<Rows, Mat>::fill(Number value) {
  for (Vec& row : *this) row.fill(value);
}

template <class Rows, class Mat>
void ets_TmplMat<Rows, Mat>::setIdentity(int32_t side) {
  size(side, side);
  fill(0);
  for (int32_t i = 0; i < side; ++i) (*this)[i][i] = 1;
}

template <class Rows, class Mat>
auto ets_TmplMat<Rows, Mat>::operator*(const Vec& vec) const -> Vec {
  Vec product(height());
  for (int32_t r = 0; r < height(); ++r) product[r] = (*this)[r] * vec;
  return product;
}

template <class Rows, class Mat>
Mat ets_TmplMat<Rows, Mat>::inverse(bool* success) const {
  const char* name = Mat::staticClassId().name();
  requireSquare(*this, ert_format("%s %s::inverse( bool* successPtrA ) const", name, name));
  Mat result;
  result.setIdentity(height());
  report(ets_eliminate(static_cast<const Mat&>(*this), result), success);
  return result;
}

template class ets_TmplMat<ets_FloatVecArr, ets_FloatMat>;
template class ets_TmplMat<ets_DoubleVecArr, ets_DoubleMat>;

EBS_DEFINE_VALUE_CLASS(ets_FloatMat);

void ets_FloatMat::describe(ebs_Schema<Self>& s) {
  s.reader(readMatrix<Self>);
  const auto expand = [](Self& self, const auto& banded) { self = banded.toDense(); };
  s.assignFrom<ets_SparseMat>(expand);
  s.assignFrom<ets_CompactMat>(expand);
  s.assignFrom<ets_DoubleMat>([](Self& self, const ets_DoubleMat& wide) {
    self.size(wide.height());
    for (int32_t r = 0; r < wide.height(); ++r) self[r].import(wide[r]);
  });
}

ets_FloatVec ets_FloatMat::column(int32_t index) const {
  requireColumn(*this, index, "ets_FloatVec ets_FloatMat::column( int32 indexA ) const");
  ets_FloatVec values(height());
  for (int32_t r = 0; r < height(); ++r) values[r] = (*this)[r].at(index);
  return values;
}

void ets_FloatMat::column(int32_t index, const ebs_FloatArr& values) {
  const char* signature = "void ets_FloatMat::column( int32 indexA, const ebs_FloatArr& colA )";
  requireColumn(*this, index, signature);
  if (values.size() != height()) {
    throw ert_RangeError("%s: colA.size() '%i' and height() '%i' differ", signature, values.size(),
                         height());
  }
  for (int32_t r = 0; r < height(); ++r) (*this)[r].at(index) = values[r];
}

const ets_VectorMap& ets_FloatMat::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  out = *this * in;
  return *this;
}

ets_FloatMat ets_FloatMat::operator+(const ets_FloatMat& other) const {
  requireRows(*this, other, '+');
  ets_FloatMat sum = *this;
  for (int32_t r = 0; r < height(); ++r) sum[r] += other[r];
  return sum;
}

ets_FloatMat ets_FloatMat::operator-(const ets_FloatMat& other) const {
  requireRows(*this, other, '-');
  ets_FloatMat difference = *this;
  for (int32_t r = 0; r < height(); ++r) difference[r] -= other[r];
  return difference;
}

ets_FloatMat ets_FloatMat::operator*(const ets_FloatMat& other) const {
  if (width() != other.height()) {
    throw ert_Error(
        "ets_FloatMat ets_FloatMat::operator*( const ets_FloatMat& floatMatA ) const: matrix "
        "multiplication is not possible due to wrong matrix dimensions: this matrix is %d x %d, "
        "given matrix is %d x %d",
        height(), width(), other.height(), other.width());
  }
  const ets_FloatMat columns = other.transpose();
  ets_FloatMat product(0, height());
  for (int32_t r = 0; r < height(); ++r) product[r] = columns * (*this)[r];
  return product;
}

ets_FloatMat ets_FloatMat::operator*(float factor) const {
  ets_FloatMat product = *this;
  for (ets_FloatVec& row : product) row *= factor;
  return product;
}

ets_FloatMat ets_FloatMat::transpose() const {
  ets_FloatMat mirrored(0, width());
  for (int32_t c = 0; c < width(); ++c) mirrored[c] = column(c);
  return mirrored;
}

ets_FloatMat& ets_FloatMat::invert(bool* success) {
  bool succeeded;
  ets_FloatMat result = inverse(&succeeded);
  if (succeeded) swap(result);
  report(succeeded, success);
  return *this;
}

ets_FloatVec ets_FloatMat::solve(const ets_FloatVec& vec, bool* success) const {
  const char* signature =
      "ets_FloatVec ets_FloatMat::solve( const ets_FloatVec& vecA, bool* successPtrA ) const";
  requireSquare(*this, signature);
  if (vec.size() != height())
    throw ert_Error("%s: matrix size differs from vector size", signature);
  ets_FloatMat solution(1, height());
  solution.column(0, vec);
  report(ets_eliminate(*this, solution), success);
  return solution.column(0);
}

EBS_DEFINE_VALUE_CLASS(ets_DoubleMat);

void ets_DoubleMat::describe(ebs_Schema<Self>& s) { s.reader(readMatrix<Self>); }

EBS_DEFINE_VALUE_CLASS(ets_FloatAlt);

void ets_FloatAlt::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("mat = ", &Self::mat);
  s.field("vec = ", &Self::vec);
  const auto expand = [](Self& self, const auto& banded) {
    self.mat = banded.mat.toDense();
    self.vec = banded.vec;
  };
  s.assignFrom<ets_SparseAlt>(expand);
  s.assignFrom<ets_CompactAlt>(expand);
}

bool ets_FloatAlt::equals(const ebs_Object& object) const {
  const auto* other = ebs_cast<ets_FloatAlt>(&object);
  return other && mat == other->mat && vec == other->vec;
}

void ets_FloatAlt::clear() {
  mat.clear();
  vec.clear();
}

const ets_VectorMap& ets_FloatAlt::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  mat.map(in, out);
  out += vec;
  return *this;
}

}  // namespace pictor
