/*
 * Writes each file under a temporary name and renames them in order on Commit; the destructor
 * removes whatever temporaries remain in the list.
 */
#include "platform/data/TableFiles.h"


#include "platform/data/DbError.h"

namespace platform::data {

TTableFileSet::~TTableFileSet() {
  for (const auto& [temp, final] : files_) ops_.Remove(temp);
}

void TTableFileSet::Add(const std::string& path, const std::string& data) {
  std::string temp = path + ".tmp";
  // Listed before the write, so a write that fails half-way still leaves its temporary name for
  // the destructor.
  files_.emplace_back(temp, path);
  try {
    ops_.WriteFile(temp, data);
  } catch (const platform::rtl::EInOutError& e) {
    throw EDatabaseError(e.Message());
  }
}

void TTableFileSet::Commit() {
  while (!files_.empty()) {
    auto [temp, final] = files_.front();
    try {
      ops_.Rename(temp, final);
    } catch (const platform::rtl::EInOutError& e) {
      throw EDatabaseError(e.Message());
    }
    files_.erase(files_.begin());
  }
}

}  // namespace platform::data
