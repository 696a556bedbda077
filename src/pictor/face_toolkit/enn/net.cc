#include "pictor/face_toolkit/enn/net.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(enn_Net);
EBS_DEFINE_ABSTRACT_CLASS(enn_Node);
EBS_DEFINE_ABSTRACT_CLASS(enn_Layer);

void enn_Net::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.tightConvertText();
  // Version 1.00 had a tag, which nothing uses.
  s.dropped<ebs_String>("tag =").until(100);
}

void enn_Net::paint(const egr_Graphics&, int32_t, int32_t) const {
  throw ert_Error("enn_Net::paint( const egr_Graphics&, int32, int32 ): not implemented");
}

void enn_Net::paint(const egr_Graphics&, int32_t, int32_t, int32_t, int32_t) const {
  throw ert_Error(
      "enn_Net::paint( const egr_Graphics&, int32, int32, int32, int32 ): not implemented");
}

const ebs_FloatArr& enn_Net::recall(const ebs_Object&) const {
  throw ert_Error(
      "const ebs_FloatArr& enn_NetPtr::recall( const ebs_Object& inObjA ) const:\nThis function "
      "is not available in %s",
      className());
}

float enn_Net::recallValue(const ebs_Object& input) const {
  const ebs_FloatArr& output = recall(input);
  // A network without outputs has no first one to give; it is refused rather than read past.
  if (output.empty()) {
    throw ert_Error(
        "float enn_Net::recallValue( const ebs_Object& inObjA ) const:\n%s has no output",
        className());
  }
  return output[0];
}

const ebs_FloatArr& enn_Net::learn(const ebs_Object&, const ebs_FloatArr&, const enn_LearnParam&) {
  throw ert_Error(
      "const ebs_FloatArr& enn_Net::learn( ... ) const:\nThis function is not available in %s",
      className());
}

float enn_Net::learn(const ebs_Object&, float, const enn_LearnParam&) {
  throw ert_Error(
      "const ebs_FloatArr& enn_Net::learn( ... ) const:\nThis function is not available in %s",
      className());
}

float enn_Net::batchLearn(const ebs_Object&, const ebs_FloatArrArr&, const ebs_FloatArr&,
                          const enn_LearnParam&) {
  throw ert_Error(
      "float enn_Net::batchLearn( const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA, "
      "const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA ):\nFunction is not "
      "available in %s",
      className());
}

float enn_Net::batchLearn(const ebs_Object&, const ebs_FloatArr&, const ebs_FloatArr&,
                          const enn_LearnParam&) {
  throw ert_Error(
      "float enn_Net::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, "
      "const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA ):\nFunction is not "
      "available in %s",
      className());
}

namespace {

// n weights of 1 / n.
ebs_FloatArr equalWeights(int32_t count) {
  ebs_FloatArr weights(count);
  weights.fill(static_cast<float>(1.0 / count));
  return weights;
}

}  // namespace

float enn_Net::batchLearn(const ebs_Object& samples, const ebs_FloatArrArr& references,
                          const enn_LearnParam& param) {
  return batchLearn(samples, references, equalWeights(references.size()), param);
}

float enn_Net::batchLearn(const ebs_Object& samples, const ebs_FloatArr& references,
                          const enn_LearnParam& param) {
  return batchLearn(samples, references, equalWeights(references.size()), param);
}

void enn_Node::describe(ebs_Schema<Self>& s) {
  // A node's stream has no part of the network's.
  s.skipBaseBody();
  s.tightConvertText();
}

void enn_Node::paint(const egr_Graphics&, int32_t, int32_t) const {
  throw ert_Error("enn_Node::paint( const egr_Graphics&, int32, int32 ): not implemented");
}

void enn_Node::paint(const egr_Graphics&, int32_t, int32_t, int32_t, int32_t) const {
  throw ert_Error(
      "enn_Node::paint( const egr_Graphics&, int32, int32, int32, int32 ): not implemented");
}

void enn_Layer::describe(ebs_Schema<Self>& s) { s.tightConvertText(); }

void enn_Layer::paint(const egr_Graphics&, int32_t, int32_t) const {
  throw ert_Error("enn_Layer::paint( const egr_Graphics&, int32, int32 ): not implemented");
}

void enn_Layer::paint(const egr_Graphics&, int32_t, int32_t, int32_t, int32_t) const {
  throw ert_Error(
      "enn_Layer::paint( const egr_Graphics&, int32, int32, int32, int32 ): not implemented");
}

int32_t enn_activatorType(const ebs_String& name) {
  if (name == "enn_S_ACTIVATOR") return 1;
  if (name == "enn_Z_ACTIVATOR") return 2;
  throw ert_Error("enn_activatorType( ebs_String stringA ): invalid string '%s'", name);
}

}  // namespace pictor
