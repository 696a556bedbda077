// Writes any message for a grammar, by reflection, in the single-line text format: a scalar field
// as its name, ": " and its value; a message field as its name, " { ", its fields and " }". The
// result is a weighted byte acceptor of every order of the set fields (at most 5040 of them), with
// optional quotes around strings, an optional "morphosyntactic_features" field at cost 1 and, for
// numeric fields, the factorised forms of their numbers. A grammar composed with it reads the
// fields in the order it likes.
#pragma once

#include <google/protobuf/message.h>

#include "vocalis/fst/vector_fst.h"

namespace speech::tts {

class ProtobufSerializer {
 public:
  // Both must outlive the serializer. A mask of 0 offers no factorised forms.
  ProtobufSerializer(const google::protobuf::Message& message, nlp_fst::StdVectorFst* fst,
                     unsigned factorization_mask);

  // Replaces the acceptor. It never fails; a message without set fields gives the empty text.
  void Serialize();

 private:
  using StateId = nlp_fst::StateId;
  using Field = google::protobuf::FieldDescriptor;

  ProtobufSerializer(const google::protobuf::Message& message, nlp_fst::StdVectorFst* fst,
                     unsigned factorization_mask, StateId begin);

  StateId SerializeMessage();
  StateId WriteFields(const std::vector<const Field*>& fields, StateId from);
  StateId WriteField(const Field* field, int index, StateId from);
  StateId AddFactorizedForms(const std::string& value, StateId value_start, StateId value_end);

  StateId AddString(const std::string& text, StateId from, bool optional_edge_quotes);
  StateId AddArc(int label, StateId from, float cost = 0);
  void AddEpsilon(StateId from, StateId to, float cost = 0);
  // Joins the end of the last field written, before its trailing space, to `end`.
  void Joint(StateId end);

  const google::protobuf::Message& message_;
  const google::protobuf::Reflection* const reflection_;
  nlp_fst::StdVectorFst* const fst_;
  const unsigned factorization_mask_;
  const StateId begin_;
};

}  // namespace speech::tts
