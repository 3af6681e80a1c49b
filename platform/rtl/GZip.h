// gzip compression of byte strings (zlib).
#pragma once

#include <string>
#include <string_view>

namespace platform::rtl {

// The bytes as one gzip member. Raises platform::rtl::Exception when zlib fails.
std::string CompactaGZip(std::string_view dados);

}  // namespace platform::rtl
