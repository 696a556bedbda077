// The activation function of the toolkit's networks, and the squashing of classifier scores.
#pragma once

namespace pictor {

// 1 / (1 + exp(-x)), interpolated linearly between the multiples of 0.5. Below -10 it is 0.00001,
// and from 10 on 0.99999.
float ets_fastFermi(float x);

// tanh(x / 2), in double from whichever side keeps the exponential small: the squashing of
// classifier scores into (-1, 1).
double ets_halfTanh(double x);

}  // namespace pictor
