// How a class states its version and members, once, for its source file:
//
//   EBS_DEFINE_CLASS(vbf_ScanParam);
//
//   void vbf_ScanParam::describe(ebs_Schema<Self>& s) {
//     s.version(102);
//     s.field("scan width = ", &Self::scanWidthE);
//     s.field("use cache =  ", &Self::useCacheE).since(101);
//   }
//
// The entries stand in the stream in the order listed, behind the base class's part. Wherever a
// function is asked for, a member function or a lambda that takes the object first will do. Labels
// and texts must be literals. docs/face-toolkit.md has the whole recipe.
#pragma once

#include <type_traits>

#include "pictor/face_toolkit/ebs/layout.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {

namespace schema_internal {

template <class Function, class Object, class... Args>
decltype(auto) call(const Function& function, Object& object, Args&... args) {
  if constexpr (std::is_member_function_pointer_v<Function>) {
    return (object.*function)(args...);
  } else {
    return function(object, args...);
  }
}

// Calls the function with the arguments, adding `extra` if it takes that too.
template <class Function, class Extra, class... Args>
void callWithOptional(const Function& function, Extra& extra, Args&... args) {
  if constexpr (std::is_invocable_v<Function, Args&..., Extra&>) {
    call(function, args..., extra);
  } else {
    call(function, args...);
  }
}

// The adapters of members depend on the member's type alone, so all classes share them.

template <class Value>
class CopiedMember : public ebs_Action {
 public:
  explicit CopiedMember(Value ebs_Object::*member) : memberE(member) {}
  bool assign(ebs_Object& object, const ebs_Object& source) const override {
    object.*memberE = source.*memberE;
    return true;
  }

 protected:
  Value ebs_Object::*memberE;
};

template <class Value>
class StoredMember final : public CopiedMember<Value> {
 public:
  using CopiedMember<Value>::CopiedMember;
  void write(const ebs_Object& object, esm_OutStream& out) const override {
    out << object.*this->memberE;
  }
  void read(ebs_Object& object, esm_InStream& in, int32_t) const override {
    in >> object.*this->memberE;
  }
};

template <class Value>
class DroppedValue final : public ebs_Action {
  void read(ebs_Object&, esm_InStream& in, int32_t) const override { in.value<Value>(); }
};

// Stands for an operation that a Functions action lacks.
struct None {};

// An action of a class T made of functions: write(T, out), read(T, in[, version]) and
// assign(T, source), the last of which answers whether it took the source.
template <class T, class Write, class Read, class Assign>
class Functions final : public ebs_Action {
 public:
  Functions(Write write, Read read, Assign assign) : writeE(write), readE(read), assignE(assign) {}

  void write(const ebs_Object& object, esm_OutStream& out) const override {
    if constexpr (!std::is_same_v<Write, None>) call(writeE, static_cast<const T&>(object), out);
  }
  void read(ebs_Object& object, esm_InStream& in, int32_t version) const override {
    if constexpr (!std::is_same_v<Read, None>) {
      callWithOptional(readE, version, static_cast<T&>(object), in);
    }
  }
  bool assign(ebs_Object& object, const ebs_Object& source) const override {
    if constexpr (!std::is_same_v<Assign, None>) return assignE(static_cast<T&>(object), source);
    return false;
  }

 private:
  Write writeE;
  Read readE;
  Assign assignE;
};

}  // namespace schema_internal

template <class T>
class ebs_Schema {
 public:
  // The stream form.

  // The version that is written; newer data is refused. A class without one stores no version.
  void version(int32_t number, ebs_VersionForm form = ebs_VersionForm::kShort) {
    layoutE.addVersion(number, form, nullptr);
  }

  // The kLabelledValue form under a label of the class's own.
  void version(int32_t number, const char* label) {
    layoutE.addVersion(number, ebs_VersionForm::kLabelledValue, label);
  }

  // Text has the remaining fields indented between "{" and "}" lines. The reader takes them in any
  // order, and a missing one keeps its value. Every entry in braces needs a label.
  void braced() { layoutE.openBraces(); }

  // A stored and copied member of any type that has `<<` and `>>`. Text has the label as given,
  // the value and a line feed; the reader ignores the label's padding.
  template <class Value, class Owner>
  ebs_Field& field(const char* label, Value Owner::*member) {
    return layoutE.addField(label, new schema_internal::StoredMember<Value>(erase(member)));
  }

  // The same for a value deeper in the object: [](Self& self) -> auto& { return self.boxE.x; }.
  template <class Locate>
  ebs_Field& field(const char* label, Locate locate) {
    const auto view = [locate](const ebs_Object& object) -> const auto& {
      return locate(const_cast<T&>(static_cast<const T&>(object)));
    };
    const auto write = [view](const T& self, esm_OutStream& out) { out << view(self); };
    const auto read = [locate](T& self, esm_InStream& in) { in >> locate(self); };
    const auto assign = [locate, view](T& self, const ebs_Object& source) {
      locate(self) = view(source);
      return true;
    };
    return layoutE.addField(label, action(write, read, assign));
  }

  // A value of old data that is never written. It is forgotten, or given to use(self, value).
  template <class Value>
  ebs_Field& dropped(const char* label) {
    return layoutE.addDropped(label, new schema_internal::DroppedValue<Value>);
  }

  template <class Value, class Use>
  ebs_Field& dropped(const char* label, Use use) {
    const auto read = [use](T& self, esm_InStream& in) {
      auto value = in.value<Value>();
      schema_internal::call(use, self, value);
    };
    return layoutE.addDropped(label, action(None(), read, None()));
  }

  // A hand-written stretch: write(self, out) and read(self, in[, version]). With a label it is a
  // line like any field. It copies nothing: list its members with `copied`.
  template <class Write, class Read>
  ebs_Field& custom(Write write, Read read) {
    return layoutE.addUnlabelled(action(write, read, None()));
  }

  template <class Write, class Read>
  ebs_Field& custom(const char* label, Write write, Read read) {
    return layoutE.addField(label, action(write, read, None()));
  }

  // Layout text, which the reader expects unless it is white space.
  ebs_Field& text(const char* text) { return layoutE.addText(text); }

  // Binary data has an earlier field here, and not where the text has it.
  void binaryPlaceOf(ebs_Field& field) { layoutE.moveInBinary(field); }

  // The class header is followed by this class's part at once, without the bases' parts.
  void skipBaseBody() { layoutE.skipBaseBody(); }

  // Runs hook(self) before the header is read.
  template <class Hook>
  void beforeRead(Hook hook) {
    addReadHook(ebs_Layout::kBeforeRead, hook);
  }

  // Runs hook(self[, stored version]) behind this class's fields, before those of a derived class.
  template <class Hook>
  void afterRead(Hook hook) {
    addReadHook(ebs_Layout::kAfterRead, hook);
  }

  // Replace `write` or `read` whole, header, base and hooks included: write(self, out),
  // read(self, in). They may call Base::write, Base::read, writeListed and readListed.
  template <class Write>
  void writer(Write write) {
    layoutE.takeOver(ebs_Layout::kWriter, action(write, None(), None()));
  }

  template <class Read>
  void reader(Read read) {
    layoutE.takeOver(ebs_Layout::kReader, action(None(), read, None()));
  }

  // Assignment.

  // A member that assignment copies though no field stores it.
  template <class Value, class Owner>
  void copied(Value Owner::*member) {
    static_assert(T::kCopiesByList, "an EBS_VALUE_CLASS is copied by its C++ operations");
    layoutE.addCopied(new schema_internal::CopiedMember<Value>(erase(member)));
  }

  // Runs hook(self[, source]) when this class's members have been copied.
  template <class Hook>
  void afterAssign(Hook hook) {
    static_assert(T::kCopiesByList, "an EBS_VALUE_CLASS is copied by its C++ operations");
    const auto run = [hook](T& self, const ebs_Object& source) {
      schema_internal::callWithOptional(hook, static_cast<const T&>(source), self);
      return true;
    };
    layoutE.addHook(ebs_Layout::kAfterAssign, action(None(), None(), run));
  }

  // Runs hook(self) after reading and after assignment.
  template <class Hook>
  void afterChange(Hook hook) {
    afterRead(hook);
    afterAssign(hook);
  }

  // The class-checked assignment also takes a Source, by convert(self, source). Sources are tried
  // in the order listed, behind the class itself unless that is listed too.
  template <class Source, class Convert>
  void assignFrom(Convert convert) {
    const auto attempt = [convert](T& self, const ebs_Object& object) {
      const Source* source = ebs_cast<Source>(&object);
      if (source) schema_internal::call(convert, self, *source);
      return source != nullptr;
    };
    layoutE.addConversion(Source::staticClassId(), action(None(), None(), attempt));
  }

  // Replaces the class-checked assignment whole: assign(self, const ebs_Object&).
  template <class Assign>
  void assigner(Assign assign) {
    const auto run = [assign](T& self, const ebs_Object& source) {
      schema_internal::call(assign, self, source);
      return true;
    };
    layoutE.takeOver(ebs_Layout::kAssigner, action(None(), None(), run));
  }

  // The "cannot convert class" error has no blank before its colon.
  void tightConvertText() { layoutE.setConvertText(ebs_ConvertText::kTight); }
  // So has that of a class whose assignment returns the class itself.
  void ownClassConvertText() { layoutE.setConvertText(ebs_ConvertText::kTightOwnClass); }

  // Objects of this class and its subclasses equal any object that is derived from this class.
  void equalsDerived() { layoutE.acceptDerivedAsEqual(); }

  // For the EBS_DEFINE macros.
  static const ebs_Layout* build(const ebs_Layout* baseLayout) {
    auto* layout = new ebs_Layout(T::staticClassId(), baseLayout, new BasePart);
    ebs_Schema schema(*layout);
    T::describe(schema);
    layout->finish(new TypedAssignment);
    return layout;
  }

  static ebs_Object* create() { return new T; }

 private:
  using None = schema_internal::None;

  // The parent's part is its whole non-virtual write or read. In `parent.Name::write`, `Name` is
  // looked up in the parent's class as well as here, and compilers differ on which wins where both
  // find it: under the name `Base`, clang takes the parent's own alias, T's grandparent, and GCC
  // ours. The parent therefore goes by a name that no toolkit class declares.
  class BasePart final : public ebs_Action {
    using Parent = typename T::Base;
    void write(const ebs_Object& object, esm_OutStream& out) const override {
      static_cast<const Parent&>(object).Parent::write(out);
    }
    void read(ebs_Object& object, esm_InStream& in, int32_t) const override {
      static_cast<Parent&>(object).Parent::read(in);
    }
  };

  class TypedAssignment final : public ebs_Action {
    bool assign(ebs_Object& object, const ebs_Object& source) const override {
      const T* typed = ebs_cast<T>(&source);
      if (typed) static_cast<T&>(object) = *typed;
      return typed != nullptr;
    }
  };

  explicit ebs_Schema(ebs_Layout& layout) : layoutE(layout) {}

  template <class Value, class Owner>
  static Value ebs_Object::*erase(Value Owner::*member) {
    return static_cast<Value ebs_Object::*>(static_cast<Value T::*>(member));
  }

  template <class Write, class Read, class Assign>
  static const ebs_Action* action(Write write, Read read, Assign assign) {
    return new schema_internal::Functions<T, Write, Read, Assign>(write, read, assign);
  }

  template <class Hook>
  void addReadHook(ebs_Layout::Hook moment, Hook hook) {
    const auto run = [hook](T& self, esm_InStream&, int32_t version) {
      schema_internal::callWithOptional(hook, version, self);
    };
    layoutE.addHook(moment, action(None(), run, None()));
  }

  ebs_Layout& layoutE;
};

// One of these stands in the source file of every class, whose name must be in its library's class
// table. A class is creatable by its id unless it is defined as abstract.

// For an EBS_CLASS.
#define EBS_DEFINE_CLASS(Class) \
  EBS_DEFINE_LIST_COPIES(Class) \
  EBS_DEFINE_VALUE_CLASS(Class)

#define EBS_DEFINE_ABSTRACT_CLASS(Class) \
  EBS_DEFINE_LIST_COPIES(Class)          \
  EBS_DEFINE_ABSTRACT_VALUE_CLASS(Class)

// For an EBS_CLASS that is in no table, such as a test's stand-in: it clones, but is not readable.
#define EBS_DEFINE_UNLISTED_CLASS(Class)                                                   \
  EBS_DEFINE_LIST_COPIES(Class)                                                            \
  EBS_DEFINE_MEMBERS(Class, ::pictor::ebs_ClassId::unlisted(#Class, Base::staticClassId(), \
                                                            ::pictor::ebs_Schema<Class>::create))

// For an EBS_VALUE_CLASS.
#define EBS_DEFINE_VALUE_CLASS(Class)                                                          \
  const ::pictor::ebs_CreatorOffer Class##_offer(#Class, ::pictor::ebs_Schema<Class>::create); \
  EBS_DEFINE_ABSTRACT_VALUE_CLASS(Class)

#define EBS_DEFINE_ABSTRACT_VALUE_CLASS(Class) \
  EBS_DEFINE_MEMBERS(Class, ::pictor::ebs_classId(#Class))

#define EBS_DEFINE_LIST_COPIES(Class)                                            \
  [[maybe_unused]] Class::Class(const Class& other) : Class() { *this = other; } \
  Class& Class::operator=(const Class& other) {                                  \
    if (this == &other) return *this;                                            \
    Base::operator=(static_cast<const Base&>(other));                            \
    staticLayout()->copyListed(*this, other);                                    \
    return *this;                                                                \
  }

#define EBS_DEFINE_MEMBERS(Class, findRecord)                                                   \
  const ::pictor::ebs_ClassId& Class::staticClassId() {                                         \
    static const ::pictor::ebs_ClassId& record = findRecord;                                    \
    return record;                                                                              \
  }                                                                                             \
  const ::pictor::ebs_Layout* Class::staticLayout() {                                           \
    static const auto* const layout = ::pictor::ebs_Schema<Class>::build(Base::staticLayout()); \
    return layout;                                                                              \
  }                                                                                             \
  const ::pictor::ebs_ClassId& Class::classId() const { return staticClassId(); }               \
  const ::pictor::ebs_Layout* Class::layout() const { return staticLayout(); }                  \
  Class& Class::operator=(const ::pictor::ebs_Object& other) {                                  \
    staticLayout()->assign(*this, other);                                                       \
    return *this;                                                                               \
  }                                                                                             \
  void Class::write(::pictor::esm_OutStream& out) const { staticLayout()->write(*this, out); }  \
  void Class::read(::pictor::esm_InStream& in) { staticLayout()->read(*this, in); }             \
  [[maybe_unused]] void Class::writeListed(::pictor::esm_OutStream& out) const {                \
    staticLayout()->writeListed(*this, out);                                                    \
  }                                                                                             \
  [[maybe_unused]] void Class::readListed(::pictor::esm_InStream& in) {                         \
    staticLayout()->readListed(*this, in);                                                      \
  }                                                                                             \
  static_assert(std::is_base_of_v<Class::Base, Class>)

}  // namespace pictor
