// The registry of transducer types, through which Fst::Read finds the reader that a header names.
// There is one for each of StdArc, LogArc and Log64Arc. A type enters it when the library loads:
//
//   const FstRegisterer<MyFst<StdArc>, MyFst<LogArc>> kMyTypes;
#pragma once

#include <map>
#include <memory>
#include <string>

#include "vocalis/framework/threads/mutex.h"
#include "vocalis/fst/fst.h"

namespace nlp_fst {

template <class A>
struct FstRegisterEntry {
  using Reader = std::unique_ptr<Fst<A>> (*)(std::istream&, const FstReadOptions&);
  using Converter = std::unique_ptr<Fst<A>> (*)(const Fst<A>&);

  Reader reader = nullptr;
  Converter converter = nullptr;
};

// The shared object that is expected to register `type`: "my.type" gives "my_type-fst.so".
std::string ConvertKeyToSoFilename(const std::string& type);

// Safe to use from several threads.
template <class A>
class FstRegister {
 public:
  using Entry = FstRegisterEntry<A>;

  static FstRegister& GetRegister();

  // The first entry of a name stays.
  void SetEntry(const std::string& type, const Entry& entry);

  // An unknown type is looked for in its shared object; failing that the result is logged and
  // empty.
  Entry GetEntry(const std::string& type) const;
  typename Entry::Reader GetReader(const std::string& type) const { return GetEntry(type).reader; }
  typename Entry::Converter GetConverter(const std::string& type) const {
    return GetEntry(type).converter;
  }

 private:
  FstRegister() = default;

  const Entry* LookupEntry(const std::string& type) const;
  Entry LoadEntryFromSharedObject(const std::string& type) const;

  // The speech library's lock: a failed lock is a fatal check, not an exception.
  mutable sarno::Mutex mutex_;
  std::map<std::string, Entry> register_table_;
};

extern template class FstRegister<StdArc>;
extern template class FstRegister<LogArc>;
extern template class FstRegister<Log64Arc>;

// Registers each type under the Type() of a default-constructed instance.
template <class... Types>
class FstRegisterer {
 public:
  FstRegisterer() { (Register<Types>(), ...); }

 private:
  template <class F, class A = typename F::Arc>
  static void Register() {
    FstRegisterEntry<A> entry;
    entry.reader = [](std::istream& stream, const FstReadOptions& options) {
      return std::unique_ptr<Fst<A>>(F::Read(stream, options));
    };
    entry.converter = [](const Fst<A>& fst) {
      return std::unique_ptr<Fst<A>>(std::make_unique<F>(fst));
    };
    FstRegister<A>::GetRegister().SetEntry(F().Type(), entry);
  }
};

}  // namespace nlp_fst
