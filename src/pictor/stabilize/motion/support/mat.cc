#include "pictor/stabilize/motion/support/mat.h"

#include <cmath>
#include <string_view>

#include "base/logging.h"

namespace cvx {
namespace {

// A caller's file by its path within the sources: the compiler's name for it is the path that the
// build happened to use.
std::string_view WithinSources(std::string_view path) {
  const size_t folder = path.rfind("/src/");
  return folder == std::string_view::npos ? path : path.substr(folder + 5);
}

std::ostream& operator<<(std::ostream& out, const SourceLocation& where) {
  return out << " [" << WithinSources(where.file) << "L" << where.line << "]";
}

bool IsWithin(Range range, int extent) {
  return range == Range::all() ||
         (0 <= range.start && range.start <= range.end && range.end <= extent);
}

}  // namespace

Mat Mat::Sharing(const cv::Mat& source) {
  Mat result;
  static_cast<cv::Mat&>(result) = source;
  return result;
}

Mat Mat::ViewOf(const cv::Mat& source) { return source.empty() ? Mat() : Sharing(source); }

Mat Mat::MatRegion(const Mat& source, Range row_range, Range col_range) {
  source.CheckValid();
  // A range past the source's extent would make a view of memory that the source does not hold.
  CHECK(IsWithin(row_range, source.rows) && IsWithin(col_range, source.cols));
  return Sharing(source(row_range, col_range));
}

Mat Mat::MatRegion(const Mat& source, const Rect& rect) {
  return MatRegion(source, {rect.y, rect.y + rect.height}, {rect.x, rect.x + rect.width});
}

void Mat::CreateLogged(int new_rows, int new_cols, int new_type, bool log, SourceLocation where) {
  if (IsInitialized() && rows == new_rows && cols == new_cols && type() == new_type) return;
  if (log) {
    LOG(WARNING) << "Matrix allocated dynamically! Use explicit create call to silence this "
                 << "warning. " << WithinSources(where.file) << ":" << where.line;
  }
  create(new_rows, new_cols, new_type);
}

void Mat::copyTo(Mat& destination, const Mat& mask) const {
  CheckValid();
  if (mask.IsInitialized()) CheckSameSize(mask);
  destination.CreateLogged(rows, cols, type());
  cv::Mat::copyTo(destination, mask);
}

Mat Mat::clone() const {
  CheckValid();
  Mat copy(rows, cols, type());
  copyTo(copy);
  return copy;
}

void Mat::setTo(const Scalar& value, const Mat& mask) {
  CheckValid();
  cv::Mat::setTo(value, mask);
}

void Mat::resize(int sz, const Scalar& value) {
  CHECK_GE(sz, 0);
  if (sz == rows) return;
  if (sz < rows) {
    cv::Mat::resize(sz);
    return;
  }
  // A Mat without a matrix has no column count or type that further rows could take.
  CheckValid();
  // Always new storage: growing in place could overwrite rows that another Mat still sees.
  Mat grown(sz, cols, type(), value);
  if (!empty()) cv::Mat::copyTo(grown.rowRange(0, rows));
  *this = grown;
}

void Mat::CheckValid(SourceLocation where) const {
  CHECK_WITH_TEXT(IsInitialized(), "mat_pointer_ != nullptr") << where;
}

void Mat::CheckSameSize(const Mat& rhs, SourceLocation where) const {
  CheckValid(where);
  rhs.CheckValid(where);
  CHECK_EQ(rows, rhs.rows) << where;
  CHECK_EQ(cols, rhs.cols) << where << " : " << cols << " vs. " << rhs.cols;
}

void Mat::CheckSameType(const Mat& rhs, SourceLocation where) const {
  CheckValid(where);
  rhs.CheckValid(where);
  CHECK_EQ(channels(), rhs.channels()) << where;
  CHECK_EQ(depth(), rhs.depth()) << where;
}

void Mat::CheckSameSizeAndType(const Mat& rhs, SourceLocation where) const {
  CheckSameSize(rhs, where);
  CheckSameType(rhs, where);
}

SmallMat SmallMat::Inverse() const {
  const float determinant = a11 * a22 - a12 * a21;
  if (std::abs(determinant) < 1e-10f) {
    LOG(WARNING) << "Matrix is singular. Returning zero-valued matrix.";
    return {};
  }
  return {a22 / determinant, -a12 / determinant, -a21 / determinant, a11 / determinant};
}

}  // namespace cvx
