#include "vocalis/fst/io/registry.h"

#include <dlfcn.h>

namespace nlp_fst {

std::string ConvertKeyToSoFilename(const std::string& type) {
  std::string name = type;
  for (char& c : name) {
    const bool alphanumeric =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alphanumeric) c = '_';
  }
  return name + "-fst.so";
}

template <class A>
FstRegister<A>& FstRegister<A>::GetRegister() {
  static auto* const instance = new FstRegister;
  return *instance;
}

template <class A>
void FstRegister<A>::SetEntry(const std::string& type, const Entry& entry) {
  const sarno::MutexLock lock(&mutex_);
  register_table_.emplace(type, entry);
}

template <class A>
FstRegisterEntry<A> FstRegister<A>::GetEntry(const std::string& type) const {
  const Entry* entry = LookupEntry(type);
  return entry ? *entry : LoadEntryFromSharedObject(type);
}

template <class A>
const FstRegisterEntry<A>* FstRegister<A>::LookupEntry(const std::string& type) const {
  const sarno::MutexLock lock(&mutex_);
  const auto found = register_table_.find(type);
  return found == register_table_.end() ? nullptr : &found->second;
}

// Runs unlocked, since the object registers its types while it loads. It stays loaded.
template <class A>
FstRegisterEntry<A> FstRegister<A>::LoadEntryFromSharedObject(const std::string& type) const {
  const std::string filename = ConvertKeyToSoFilename(type);
  if (dlopen(filename.c_str(), RTLD_LAZY) == nullptr) {
    LOG(ERROR) << "GenericRegister::GetEntry: " << dlerror();
    return {};
  }
  if (const Entry* entry = LookupEntry(type)) return *entry;
  LOG(ERROR) << "GenericRegister::GetEntry: lookup failed in shared object: " << filename;
  return {};
}

template <class A>
std::unique_ptr<Fst<A>> Fst<A>::Read(std::istream& stream, const FstReadOptions& options) {
  FstReadOptions with_header = options;
  FstHeader header;
  if (options.header == nullptr) {
    if (!header.Read(stream, options.source)) return nullptr;
    with_header.header = &header;
  }
  const std::string& type = with_header.header->fsttype;
  if (const auto reader = FstRegister<A>::GetRegister().GetReader(type)) {
    return reader(stream, with_header);
  }
  LOG(ERROR) << "Fst::Read: Unknown Fst type " << type << " (arc type = " << A::Type()
             << "): " << options.source;
  return nullptr;
}

template class FstRegister<StdArc>;
template class FstRegister<LogArc>;
template class FstRegister<Log64Arc>;

template std::unique_ptr<Fst<StdArc>> Fst<StdArc>::Read(std::istream&, const FstReadOptions&);
template std::unique_ptr<Fst<LogArc>> Fst<LogArc>::Read(std::istream&, const FstReadOptions&);
template std::unique_ptr<Fst<Log64Arc>> Fst<Log64Arc>::Read(std::istream&, const FstReadOptions&);

}  // namespace nlp_fst
