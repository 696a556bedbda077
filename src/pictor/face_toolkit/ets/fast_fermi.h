// The activation function of the toolkit's networks.
#pragma once

namespace pictor {

// 1 / (1 + exp(-x)), interpolated linearly between the multiples of 0.5. Below -10 it is 0.00001,
// and from 10 on 0.99999.
float ets_fastFermi(float x);

}  // namespace pictor
