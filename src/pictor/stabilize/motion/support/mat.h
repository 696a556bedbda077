// cvx::Mat, the image and matrix type of the stabiliser: OpenCV's cv::Mat with fatal contract
// checks, and with a warning wherever an operation had to allocate its output. Copies, views and
// regions share their pixels. Components hand frames to each other as cv::Mat, which every
// cvx::Mat is; ViewOf goes the other way. The operations are in image_ops.h.
#pragma once

#include <opencv2/core.hpp>

#include "pictor/stabilize/motion/support/vector2.h"

namespace cvx {

using cv::Point;
using cv::Point2f;
using cv::Range;
using cv::Rect;
using cv::Scalar;
using cv::Size;

// The place that a check or a warning names. By default it is the caller's.
struct SourceLocation {
  SourceLocation(const char* file = __builtin_FILE(), int line = __builtin_LINE())
      : file(file), line(line) {}
  const char* file;
  int line;
};

class Mat : public cv::Mat {
 public:
  // Empty; allocating (rows, cols, type) or (size, type); filling (rows, cols, type, scalar); or
  // over the caller's memory (rows, cols, type, data, step).
  using cv::Mat::Mat;
  Mat() = default;

  static Mat zeros(int rows, int cols, int type) { return Mat(rows, cols, type, Scalar::all(0)); }

  // A source without pixels gives the empty Mat.
  static Mat ViewOf(const cv::Mat& source);

  // Views of a part of the source, which must lie inside it. Range::all() is the whole extent.
  static Mat MatRegion(const Mat& source, Range row_range, Range col_range);
  static Mat MatRegion(const Mat& source, const Rect& rect);
  Mat rowRange(int start, int end) const { return MatRegion(*this, {start, end}, Range::all()); }

  // Whether there is a matrix at all, if only one without rows.
  bool IsInitialized() const { return dims > 0; }

  // Like create(), which keeps storage of the right size and type, but warns if it must allocate.
  void CreateLogged(int new_rows, int new_cols, int new_type, bool log = true,
                    SourceLocation where = {});

  void copyTo(Mat& destination, const Mat& mask = Mat()) const;
  Mat clone() const;

  // A single number sets the first channel and zeroes the others.
  void setTo(const Scalar& value, const Mat& mask = Mat());

  // Changes the number of rows. Fewer rows keep the storage; further rows hold `value`. Only this
  // Mat's row count changes: copies that share the storage keep theirs, where a header shared with
  // them would leave each copy with a row count other than its matrix's.
  void resize(int sz, const Scalar& value);

  // Each of these ends the process when it does not hold.
  void CheckValid(SourceLocation where = {}) const;
  void CheckSameSize(const Mat& rhs, SourceLocation where = {}) const;
  void CheckSameType(const Mat& rhs, SourceLocation where = {}) const;
  void CheckSameSizeAndType(const Mat& rhs, SourceLocation where = {}) const;

 private:
  static Mat Sharing(const cv::Mat& source);
};

// A 2 x 2 matrix, row by row.
struct SmallMat {
  float a11 = 0, a12 = 0;
  float a21 = 0, a22 = 0;

  SmallMat operator*(const SmallMat& rhs) const {
    return {a11 * rhs.a11 + a12 * rhs.a21, a11 * rhs.a12 + a12 * rhs.a22,
            a21 * rhs.a11 + a22 * rhs.a21, a21 * rhs.a12 + a22 * rhs.a22};
  }

  video::stabilization::Vector2f operator*(video::stabilization::Vector2f point) const {
    return {a11 * point.x + a12 * point.y, a21 * point.x + a22 * point.y};
  }

  // A singular matrix gives the zero matrix and a warning.
  SmallMat Inverse() const;
};

}  // namespace cvx
