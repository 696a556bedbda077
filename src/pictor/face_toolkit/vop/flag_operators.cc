#include "pictor/face_toolkit/vop/flag_operators.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

// Reads "=" and a value behind a key that has been matched.
template <class T>
void readEntry(esm_InStream& in, T& value) {
  in.expect("=");
  in >> value;
}

}  // namespace

// Text is written in braces, but may also be short: "above 0.5" or "below 0.5".
EBS_DEFINE_CLASS(vop_ThrFlagOp);

void vop_ThrFlagOp::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(&Self::writeBody, &Self::readBody);
  s.copied(&Self::thrE);
  s.copied(&Self::aboveE);
}

void vop_ThrFlagOp::writeBody(esm_OutStream& out) const {
  out.label("{\n").indent();
  out.field("thr =   ", thrE);
  out.field("above = ", aboveE);
  out.outdent();
  out.label("}\n");
}

void vop_ThrFlagOp::readBody(esm_InStream& in) {
  if (!in.isText()) {
    in >> thrE >> aboveE;
  } else if (in.match("above")) {
    aboveE = true;
    in >> thrE;
  } else if (in.match("below")) {
    aboveE = false;
    in >> thrE;
  } else {
    in.expect("{");
    while (!in.match("}")) {
      if (in.match("thr")) {
        readEntry(in, thrE);
      } else if (in.match("above")) {
        readEntry(in, aboveE);
      } else {
        in.parseError("'}' expected");
      }
    }
  }
}

// Text is written in braces, but may also be short: "inside 1 - 2" or "outside 1 - 2".
EBS_DEFINE_CLASS(vop_RangeFlagOp);

void vop_RangeFlagOp::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(&Self::writeBody, &Self::readBody);
  s.copied(&Self::minE);
  s.copied(&Self::maxE);
  s.copied(&Self::insideE);
}

void vop_RangeFlagOp::writeBody(esm_OutStream& out) const {
  out.label("{\n").indent();
  out.field("min =    ", minE);
  out.field("max =    ", maxE);
  out.field("inside = ", insideE);
  out.outdent();
  out.label("}\n");
}

void vop_RangeFlagOp::readBody(esm_InStream& in) {
  const auto readRange = [&](bool inside) {
    insideE = inside;
    in >> minE;
    in.expect("-");
    in >> maxE;
  };
  if (!in.isText()) {
    in >> minE >> maxE >> insideE;
  } else if (in.match("inside")) {
    readRange(true);
  } else if (in.match("outside")) {
    readRange(false);
  } else {
    in.expect("{");
    while (!in.match("}")) {
      if (in.match("min")) {
        readEntry(in, minE);
      } else if (in.match("max")) {
        readEntry(in, maxE);
      } else if (in.match("inside")) {
        readEntry(in, insideE);
      } else {
        in.parseError("'}' expected");
      }
    }
  }
}

}  // namespace pictor
