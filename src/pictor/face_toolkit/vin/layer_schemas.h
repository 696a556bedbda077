// The stored fields that a float layer and its 8-bit twin share, under the same labels and in the
// same order. The 8-bit weight layers store their r exp first, the float ones last.
#pragma once

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/vin/geometry.h"

namespace pictor {

template <class Layer>
void vin_describeConvFields(ebs_Schema<Layer>& s) {
  using Geometry = vin_ConvGeometry;
  s.field("f bundle =         ", vin_inGeometry<Layer>(&Geometry::fBundle));
  s.field("r bundle =         ", vin_inGeometry<Layer>(&Geometry::rBundle));
  s.field("kernel size =      ", vin_inGeometry<Layer>(&Geometry::kernelSize));
  s.field("kernel spacing =   ", vin_inGeometry<Layer>(&Geometry::kernelSpacing));
  s.field("f area =           ", &Layer::fAreaE);
  s.field("step =             ", vin_inGeometry<Layer>(&Geometry::step));
  s.field("r size =           ", vin_inGeometry<Layer>(&Geometry::rSize));
  s.field("r area =           ", &Layer::rAreaE);
  s.field("weight image arr = ", &Layer::weightsE);
}

template <class Layer>
void vin_describeConvPoolFields(ebs_Schema<Layer>& s) {
  using Geometry = vin_ConvPoolGeometry;
  s.field("f bundle =         ", vin_inGeometry<Layer>(&Geometry::fBundle));
  s.field("r bundle =         ", vin_inGeometry<Layer>(&Geometry::rBundle));
  s.field("kernel size =      ", vin_inGeometry<Layer>(&Geometry::kernelSize));
  s.field("f area =           ", &Layer::fAreaE);
  s.field("conv step =        ", vin_inGeometry<Layer>(&Geometry::convStep));
  s.field("pool size =        ", vin_inGeometry<Layer>(&Geometry::poolSize));
  s.field("pool steps =       ", vin_inGeometry<Layer>(&Geometry::poolSteps));
  s.field("r area =           ", &Layer::rAreaE);
  s.field("weight image arr = ", &Layer::weightsE);
}

template <class Layer>
void vin_describeFullFields(ebs_Schema<Layer>& s) {
  s.field("f area =           ", &Layer::fAreaE);
  s.field("r area =           ", &Layer::rAreaE);
  s.field("weight image arr = ", &Layer::weightsE);
}

// The element-wise layers: the r area alone.
template <class Layer>
void vin_describeElementLayer(ebs_Schema<Layer>& s) {
  s.version(100);
  s.braced();
  s.field("r area = ", &Layer::rAreaE);
}

template <class Layer>
void vin_describeNormLayer(ebs_Schema<Layer>& s) {
  using Geometry = vin_BundleRows;
  s.version(100);
  s.braced();
  s.field("r area =    ", vin_inGeometry<Layer>(&Geometry::rArea));
  s.field("f bundle =  ", vin_inGeometry<Layer>(&Geometry::fBundle));
  s.field("ground =    ", &Layer::groundE);
  s.field("x bundles = ", vin_inGeometry<Layer>(&Geometry::xBundles));
}

template <class Layer>
void vin_describeMaxPoolLayer(ebs_Schema<Layer>& s) {
  using Geometry = vin_MaxPoolGeometry;
  s.version(100);
  s.braced();
  s.field("f bundle =  ", vin_inGeometry<Layer>(&Geometry::fBundle));
  s.field("f area =    ", &Layer::fAreaE);
  s.field("pool area = ", vin_inGeometry<Layer>(&Geometry::poolArea));
  s.field("step =      ", vin_inGeometry<Layer>(&Geometry::step));
  s.field("r area =    ", &Layer::rAreaE);
  s.field("steps =     ", vin_inGeometry<Layer>(&Geometry::steps));
}

}  // namespace pictor
