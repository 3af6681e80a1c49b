// gzip compression of byte strings, and the unpacking of gzip, zlib and zip data (zlib).
#pragma once

#include <string>
#include <string_view>

namespace platform::rtl {

// The bytes as one gzip member. Raises platform::rtl::Exception when zlib fails.
std::string CompactaGZip(std::string_view dados);

// The bytes a gzip member, a zlib stream or the first entry of a zip file (stored or deflated)
// unpack to, recognised by their first bytes. Raises platform::rtl::Exception for anything else,
// for damaged data, and as soon as the result would pass `limite` bytes.
std::string DescompactaDados(std::string_view dados, std::size_t limite);

}  // namespace platform::rtl
