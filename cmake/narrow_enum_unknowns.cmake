# Run as a script after protoc: an enumeration value that is not valid for its field is kept among
# the unknown fields as an unsigned 32-bit varint, as the stored edit lists have it, so that a
# negative one takes five bytes there and not the ten of its 64-bit form.
#
#   cmake -DFILE=<x.pb.cc> -P this
#
# Fails when a generated parser keeps an invalid value in a shape this does not know, so that a new
# protoc cannot bring the 64-bit form back unnoticed.

file(READ ${FILE} content)
set(internal "::PROTOBUF_NAMESPACE_ID::internal")

# One value per tag.
string(REGEX REPLACE "${internal}::WriteVarint\\(([0-9]+), val, mutable_unknown_fields\\(\\)\\);"
  "${internal}::WriteVarint(\\1, static_cast<uint32_t>(val), mutable_unknown_fields());"
  content "${content}")

# A packed run: the runtime's parser keeps the 64-bit value, so read the run here.
string(REGEX REPLACE
  "${internal}::PackedEnumParser<std::string>\\(([^,]+), ptr, ctx, ([^,]+), &_internal_metadata_, ([0-9]+)\\)"
  "ctx->ReadPackedVarint(ptr, [this](uint64_t val) { if (\\2(val)) { \\1->Add(val); } else { ${internal}::WriteVarint(\\3, static_cast<uint32_t>(val), mutable_unknown_fields()); } })"
  content "${content}")

if(content MATCHES "WriteVarint\\([0-9]+, val," OR content MATCHES "PackedEnumParser")
  message(FATAL_ERROR "${FILE}: an invalid enumeration value is kept in a form not narrowed")
endif()
file(WRITE ${FILE} "${content}")
