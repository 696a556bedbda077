// The base-2 logarithm and exponential by linear interpolation in tables of 128 points.
#pragma once

namespace base {

// For positive, finite x; the error is below 2^-16. Gives -1023 for 0.
double FastLog2(double x);

// For -1022 <= y < 1024.
double FastExp2(double y);

}  // namespace base
