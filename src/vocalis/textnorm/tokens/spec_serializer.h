// Writes a classified token for a grammar as a voice's SerializeSpec says: which class is written,
// in which alternative styles, which fields each style writes under which labels, and with which
// number factorisations. The result is a weighted byte acceptor of the token's alternative text
// forms, such as cardinal|integer:12| at cost 3; the grammar picks the form it can verbalise.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vocalis/fst/vector_fst.h"
#include "vocalis/schemas/linguistic/token.pb.h"
#include "vocalis/schemas/textnorm/serialization_spec.pb.h"

namespace speech::tts {

// A dotted path of singular fields from a root message type to a scalar field.
class SimpleFieldPath {
 public:
  // Every path here is rooted at Token, so the root is never null and no factory is needed to
  // refuse one.
  explicit SimpleFieldPath(const google::protobuf::Descriptor* root) : root_(root) {}

  // Logs and fails, leaving the path empty, for a name that is not a field, a non-terminal field
  // that is not a singular message or a terminal field that is a message. A path already parsed
  // is kept, and the call fails.
  bool Parse(const std::string& path);

  // The message that holds the terminal field, reading unset messages as their defaults. Fails
  // for a message of another type than the root.
  bool Follow(const google::protobuf::Message& message, const google::protobuf::Message** holder,
              const google::protobuf::FieldDescriptor** field) const;

  // Whether the field has a value: an element, for a repeated one. A failed Follow has none.
  bool HasValue(const google::protobuf::Message& message) const;

  void Clear() { fields_.clear(); }

 private:
  const google::protobuf::Descriptor* const root_;
  std::vector<const google::protobuf::FieldDescriptor*> fields_;
};

// One field's values, each between the texts of its prefix and suffix records.
class RecordSerializer {
 public:
  static std::unique_ptr<RecordSerializer> Create(const RecordSpec& spec);

  // Appends the record's text forms; false when its path cannot be followed or a value is a
  // message. A field without a value writes nothing.
  bool Serialize(const Token& token, nlp_fst::StdVectorFst* fst) const;

 private:
  RecordSerializer() : path_(Token::descriptor()) {}

  bool AppendValue(const google::protobuf::Message& holder,
                   const google::protobuf::FieldDescriptor* field, int index,
                   nlp_fst::StdVectorFst* fst) const;
  // The texts of the records, one after another, as an acceptor that starts at cost 1.
  static bool SerializeAll(const std::vector<std::unique_ptr<RecordSerializer>>& records,
                           const Token& token, nlp_fst::StdVectorFst* fst);

  std::vector<std::unique_ptr<RecordSerializer>> prefixes_;
  std::vector<std::unique_ptr<RecordSerializer>> suffixes_;
  SimpleFieldPath path_;
  std::string label_;
  unsigned factorization_mask_ = 0;
};

// One way of writing a class: its records, when its required and prohibited fields allow it.
class StyleSerializer {
 public:
  static std::unique_ptr<StyleSerializer> Create(const StyleSpec& spec);

  // Appends the style's text; false when the style does not apply or a record fails.
  bool Serialize(const Token& token, nlp_fst::StdVectorFst* fst) const;

 private:
  std::vector<std::unique_ptr<RecordSerializer>> records_;
  std::vector<std::vector<SimpleFieldPath>>
      required_groups_;  // One path of each must have a value.
  std::vector<SimpleFieldPath> prohibited_;
};

class Serializer {
 public:
  // Null, after a log line, when any class, style or record of the serialisation spec is invalid.
  static std::unique_ptr<Serializer> Create(const SerializeSpec& spec);

  // The acceptor of the token's text forms; empty when no listed class field is set, and
  // accepting nothing when no style applies. Several tokens may be serialised at once.
  nlp_fst::StdVectorFst Serialize(const Token& token) const;

 private:
  // By the field's position in Token.
  std::map<int, std::vector<std::unique_ptr<StyleSerializer>>> styles_;
};

}  // namespace speech::tts
