#include "pictor/face_toolkit/egc/net_train_param.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_CLASS(egc_TrainDataParam);
EBS_DEFINE_CLASS(egc_NetGraphTrainParam);
EBS_DEFINE_CLASS(egc_NetIntegrator);

void egc_TrainDataParam::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("image width =  ", &Self::imageWidthE);
  s.field("image height = ", &Self::imageHeightE);
  s.field("gt alt type =  ", &Self::gtAltTypeE);
  s.field("pg alt type =  ", &Self::pgAltTypeE);
  s.field("pg rbf type =  ", &Self::pgRbfTypeE);
  s.field("scale factor = ", &Self::scaleFactorE);
  s.field("gabor param =  ", &Self::gaborParamE);
}

bool egc_TrainDataParam::equals(const ebs_Object& other) const {
  const auto* param = ebs_cast<egc_TrainDataParam>(&other);
  return param && imageWidthE == param->imageWidthE && imageHeightE == param->imageHeightE &&
         gtAltTypeE == param->gtAltTypeE && pgAltTypeE == param->pgAltTypeE &&
         pgRbfTypeE == param->pgRbfTypeE && scaleFactorE == param->scaleFactorE &&
         gaborParamE == param->gaborParamE;
}

void egc_NetGraphTrainParam::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("train data param = ", &Self::trainDataParamE);
  s.field("activity scheme =  ", &Self::activitySchemeE);
  s.field("train param =      ", &Self::trainParamE);
  s.field("learn param =      ", &Self::learnParamE);
  s.field("raw node net =     ", &Self::rawNodeNetE);
}

bool egc_NetGraphTrainParam::equals(const ebs_Object& other) const {
  const auto* param = ebs_cast<egc_NetGraphTrainParam>(&other);
  return param && trainDataParamE == param->trainDataParamE &&
         activitySchemeE == param->activitySchemeE && trainParamE == param->trainParamE &&
         learnParamE == param->learnParamE && rawNodeNetE == param->rawNodeNetE;
}

void egc_NetIntegrator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("net ref = ", &Self::netRefE);
  s.assignFrom<enn_Net>([](Self& self, const enn_Net& net) { self.netRefE = net; });
}

float egc_NetIntegrator::integrate(const ebs_FloatArr& similarities) const {
  const auto* net = netRefE.as<enn_Net>();
  if (!net) {
    throw ert_Error(
        "float egc_NetIntegrator::integrate( const ebs_FloatArr& simArrA ) const: the integrator "
        "has no network");
  }
  return net->recallValue(similarities);
}

}  // namespace pictor
