#include "pictor/stabilize/motion/support/image_ops.h"

#include <algorithm>

#include "base/logging.h"

namespace cvx {
namespace {

// Without the second flag OpenCV would read the pixels that surround a region.
constexpr int kFilterBorder = cv::BORDER_REPLICATE | cv::BORDER_ISOLATED;

// Checks the input, and gives the output its size and the given type.
void PrepareOutput(const Mat& src, Mat& dst, int type, SourceLocation where = {}) {
  src.CheckValid(where);
  dst.CreateLogged(src.rows, src.cols, type, true, where);
}

void PrepareOutput(const Mat& src, Mat& dst, SourceLocation where = {}) {
  PrepareOutput(src, dst, src.type(), where);
}

}  // namespace

double invert(const Mat& src, Mat& dst, int method) {
  src.CheckValid();
  // OpenCV's LU inversion answers only whether it inverted; the determinant is taken first, as
  // dst may be src.
  const double determinant = method == cv::DECOMP_LU ? cv::determinant(src) : 0;
  PrepareOutput(src, dst);
  const double result = cv::invert(src, dst, method);
  return method == cv::DECOMP_LU && result != 0 ? determinant : result;
}

void gemm(const Mat& src1, const Mat& src2, double alpha, const Mat& src3, double beta, Mat& dst) {
  src1.CheckSameType(src2);
  if (src3.IsInitialized()) src1.CheckSameType(src3);
  dst.CreateLogged(src1.rows, src2.cols, src1.type());
  cv::gemm(src1, src2, alpha, src3, beta, dst);
}

bool solve(const Mat& a, const Mat& b, Mat& x, int method) {
  a.CheckSameType(b);
  x.CreateLogged(a.cols, b.cols, b.type());
  // OpenCV reports success for a system that holds infinities or NaNs.
  return cv::solve(a, b, x, method) && cv::checkRange(x);
}

void convertColor(const Mat& src, Mat& dst, int code) {
  src.CheckSameSize(dst);
  cv::cvtColor(src, dst, code);
}

void lookUp(const Mat& src, const Mat& table, Mat& dst) {
  table.CheckValid();
  PrepareOutput(src, dst, table.type());
  cv::LUT(src, table, dst);
}

void split(const Mat& src, std::vector<Mat>& parts) {
  src.CheckValid();
  const int channels = src.channels();
  CHECK_LE(channels, 4) << "Only up to four channels supported";
  parts.resize(channels);
  for (Mat& part : parts) part.create(src.size(), src.depth());
  std::vector<cv::Mat> planes(parts.begin(), parts.end());
  cv::split(src, planes.data());
}

void merge(const std::vector<Mat>& parts, Mat& dst) {
  const int channels = parts.size();
  CHECK_GT(channels, 0);
  CHECK_LE(channels, 4) << "Only up to four channels supported";
  for (const Mat& part : parts) part.CheckSameSizeAndType(parts[0]);
  PrepareOutput(parts[0], dst, CV_MAKETYPE(parts[0].depth(), channels));
  cv::merge(std::vector<cv::Mat>(parts.begin(), parts.end()), dst);
}

void compareWithScalar(const Mat& src, double value, Mat& dst, int comparison) {
  PrepareOutput(src, dst, CV_8UC1);
  cv::compare(src, value, dst, comparison);
}

void bitwiseAnd(const Mat& src1, const Mat& src2, Mat& dst) {
  src1.CheckSameSizeAndType(src2);
  PrepareOutput(src1, dst);
  cv::bitwise_and(src1, src2, dst);
}

void bitwiseOr(const Mat& src1, const Mat& src2, Mat& dst) {
  src1.CheckSameSizeAndType(src2);
  PrepareOutput(src1, dst);
  cv::bitwise_or(src1, src2, dst);
}

void addWeighted(const Mat& src1, double alpha, const Mat& src2, double beta, double gamma,
                 Mat& dst) {
  src1.CheckSameSize(src2);
  CHECK_EQ(src1.channels(), src2.channels());
  PrepareOutput(src1, dst);
  cv::addWeighted(src1, alpha, src2, beta, gamma, dst, src1.depth());
}

void equalizeHistogram(const Mat& src, Mat& dst) {
  PrepareOutput(src, dst);
  cv::equalizeHist(src, dst);
}

Scalar sum(const Mat& src) {
  src.CheckValid();
  return cv::sum(src);
}

Scalar mean(const Mat& src) {
  src.CheckValid();
  return cv::mean(src);
}

void minMaxLocation(const Mat& src, double* minimum, double* maximum, Point* minimum_location,
                    Point* maximum_location) {
  src.CheckValid();
  cv::minMaxLoc(src, minimum, maximum, minimum_location, maximum_location);
}

void reduce(const Mat& src, Mat& dst, int operation) {
  src.CheckValid();
  dst.create(1, src.cols, src.type());
  cv::reduce(src, dst, 0, operation, src.depth());
}

void dilate(const Mat& src, Mat& dst, const Mat& kernel, Point anchor, int iterations) {
  PrepareOutput(src, dst);
  const Size size = kernel.IsInitialized() ? kernel.size() : Size(3, 3);
  cv::dilate(src, dst, cv::getStructuringElement(cv::MORPH_RECT, size), anchor, iterations,
             kFilterBorder);
}

void gaussianBlur(const Mat& src, Mat& dst, Size kernel_size, double sigma_x, double sigma_y,
                  int borderType) {
  CHECK_EQ(BORDER_DEFAULT, borderType) << "Unsupported.";
  PrepareOutput(src, dst);
  cv::GaussianBlur(src, dst, kernel_size, sigma_x, sigma_y, kFilterBorder);
}

void boxBlur(const Mat& src, Mat& dst, int depth, Size kernel_size) {
  PrepareOutput(src, dst);
  CHECK_EQ(src.depth(), depth) << "Unsupported.";
  cv::blur(src, dst, kernel_size, {-1, -1}, kFilterBorder);
}

void sobel(const Mat& src, Mat& dst, int depth, int dx, int dy, int aperture, double scale,
           double offset) {
  PrepareOutput(src, dst, CV_MAKETYPE(depth, src.channels()));
  cv::Sobel(src, dst, depth, dx, dy, aperture, 1, 0, kFilterBorder);
  if (scale != 1 || offset != 0) dst.convertTo(dst, -1, scale, offset);
}

void cornerMinEigenvalue(const Mat& src, Mat& dst, int block_size, int aperture, int border_type) {
  CHECK_EQ(BORDER_DEFAULT, border_type) << "Unsupported";
  PrepareOutput(src, dst, CV_32FC1);
  cv::cornerMinEigenVal(src, dst, block_size, aperture, kFilterBorder);
}

void cornerHarris(const Mat& src, Mat& dst, int block_size, int aperture, double k) {
  PrepareOutput(src, dst, CV_32FC1);
  cv::cornerHarris(src, dst, block_size, aperture, k, kFilterBorder);
}

void resize(const Mat& src, Mat& dst, Size size, double fx, double fy, int interpolation) {
  src.CheckValid();
  CHECK_EQ(0, fx) << "Unsupported.";
  CHECK_EQ(0, fy) << "Unsupported.";
  dst.CreateLogged(size.height, size.width, src.type());
  cv::resize(src, dst, size, 0, 0, interpolation);
}

void pyramidDown(const Mat& src, Mat& dst, Size size) {
  src.CheckValid();
  CHECK_EQ((src.rows + 1) / 2, size.height);
  CHECK_EQ((src.cols + 1) / 2, size.width);
  dst.CreateLogged(size.height, size.width, src.type());
  cv::pyrDown(src, dst, size);
}

void remap(const Mat& src, Mat& dst, const Mat& map_x, const Mat& map_y, int interpolation,
           double border_value) {
  src.CheckValid();
  PrepareOutput(map_x, dst, src.type());
  const int border =
      interpolation & cv::WARP_FILL_OUTLIERS ? cv::BORDER_CONSTANT : cv::BORDER_TRANSPARENT;
  cv::remap(src, dst, map_x, map_y, interpolation & cv::INTER_MAX, border,
            Scalar::all(border_value));
}

void rectSubPixel(const Mat& src, Size patch_size, Point2f center, Mat& patch) {
  src.CheckValid();
  patch.CreateLogged(patch_size.height, patch_size.width, src.type());
  cv::getRectSubPix(src, patch_size, center, patch);
}

// A line or a text is drawn at least one pixel thick: OpenCV refuses a thinner one, where a
// circle of negative thickness is filled.
void drawLine(Mat& image, Point from, Point to, const Scalar& color, int thickness, int line_type,
              int shift) {
  image.CheckValid();
  cv::line(image, from, to, color, std::max(thickness, 1), line_type, shift);
}

void drawCircle(Mat& image, Point center, int radius, const Scalar& color, int thickness,
                int line_type, int shift) {
  image.CheckValid();
  cv::circle(image, center, radius, color, thickness, line_type, shift);
}

void drawText(Mat& image, const std::string& text, Point origin, int font_face, double scale,
              const Scalar& color, int thickness, int line_type) {
  image.CheckValid();
  cv::putText(image, text, origin, font_face, scale, color, std::max(thickness, 1), line_type);
}

}  // namespace cvx
