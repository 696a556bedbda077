// The image and matrix operations of the stabiliser; OpenCV does the pixel work, and its constants
// (cv::INTER_AREA, cv::COLOR_RGB2GRAY, cv::DECOMP_LU, ...) name the variants.
//
// An input without a matrix or an unsupported argument is fatal. An output that does not yet have
// the right size and type is allocated with a warning, so create outputs beforehand. Filters treat
// a region as an image of its own and repeat its border pixels.
#pragma once

#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "pictor/stabilize/motion/support/mat.h"

namespace cvx {

using cv::BORDER_DEFAULT;

// Linear algebra.

// With DECOMP_LU returns the determinant, and 0 for a singular matrix, whose inverse is then all
// zeros; with DECOMP_SVD the inverse condition number.
double invert(const Mat& src, Mat& dst, int method = cv::DECOMP_LU);
// dst = alpha src1 src2 + beta src3; src3 may be empty.
void gemm(const Mat& src1, const Mat& src2, double alpha, const Mat& src3, double beta, Mat& dst);
// Solves a x = b. False when the system is singular or its solution is not finite.
bool solve(const Mat& a, const Mat& b, Mat& x, int method = cv::DECOMP_LU);

// Channels and single pixels.

// dst must already have the size of src.
void convertColor(const Mat& src, Mat& dst, int code);
void lookUp(const Mat& src, const Mat& table, Mat& dst);
// Both handle up to four channels.
void split(const Mat& src, std::vector<Mat>& parts);
void merge(const std::vector<Mat>& parts, Mat& dst);
// dst becomes 255 where the comparison holds and 0 elsewhere.
void compareWithScalar(const Mat& src, double value, Mat& dst, int comparison);
void bitwiseAnd(const Mat& src1, const Mat& src2, Mat& dst);
void bitwiseOr(const Mat& src1, const Mat& src2, Mat& dst);
void addWeighted(const Mat& src1, double alpha, const Mat& src2, double beta, double gamma,
                 Mat& dst);
void equalizeHistogram(const Mat& src, Mat& dst);

// Statistics.

Scalar sum(const Mat& src);
Scalar mean(const Mat& src);
void minMaxLocation(const Mat& src, double* minimum, double* maximum,
                    Point* minimum_location = nullptr, Point* maximum_location = nullptr);
// Reduces all rows into one.
void reduce(const Mat& src, Mat& dst, int operation);

// Filters.

// Only the size of the kernel matters: the element is a rectangle, 3 x 3 for an empty kernel.
void dilate(const Mat& src, Mat& dst, const Mat& kernel = Mat(), Point anchor = {-1, -1},
            int iterations = 1);
// A kernel size of 0 follows from the sigma.
void gaussianBlur(const Mat& src, Mat& dst, Size kernel_size, double sigma_x, double sigma_y = 0,
                  int borderType = BORDER_DEFAULT);
void boxBlur(const Mat& src, Mat& dst, int depth, Size kernel_size);
void sobel(const Mat& src, Mat& dst, int depth, int dx, int dy, int aperture = 3, double scale = 1,
           double offset = 0);
void cornerMinEigenvalue(const Mat& src, Mat& dst, int block_size, int aperture,
                         int border_type = BORDER_DEFAULT);
void cornerHarris(const Mat& src, Mat& dst, int block_size, int aperture, double k);

// Geometry.

// fx and fy must be 0.
void resize(const Mat& src, Mat& dst, Size size, double fx = 0, double fy = 0,
            int interpolation = cv::INTER_LINEAR);
// The size must be half that of src, rounded up.
void pyramidDown(const Mat& src, Mat& dst, Size size);
// Pixels that map outside src keep their value, unless cv::WARP_FILL_OUTLIERS is added to the
// interpolation: then they get `border_value`.
void remap(const Mat& src, Mat& dst, const Mat& map_x, const Mat& map_y, int interpolation,
           double border_value = 0);
void rectSubPixel(const Mat& src, Size patch_size, Point2f center, Mat& patch);

// Drawing.

void drawLine(Mat& image, Point from, Point to, const Scalar& color, int thickness = 1,
              int line_type = cv::LINE_8, int shift = 0);
void drawCircle(Mat& image, Point center, int radius, const Scalar& color, int thickness = 1,
                int line_type = cv::LINE_8, int shift = 0);
void drawText(Mat& image, const std::string& text, Point origin, int font_face, double scale,
              const Scalar& color, int thickness = 1, int line_type = cv::LINE_8);

}  // namespace cvx
