// What a reader that keeps what it made of each row by the row's stamp relies on, checked after each
// step of a test: a row shown with a stamp seen before shows the same values it showed then, and only
// the row shown from the edit buffer has no stamp.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/data/DataSet.h"

namespace datatest {

class RowStampWatch {
 public:
  explicit RowStampWatch(platform::data::TDataSet& ds) : ds_(ds) {}

  // The number of rows shown with a stamp not seen before.
  int Check(const std::string& step) {
    using platform::data::TDataSetState;
    SCOPED_TRACE(step);
    if (!ds_.Active()) return 0;
    const bool editing = ds_.State() == TDataSetState::dsEdit || ds_.State() == TDataSetState::dsInsert;
    int fresh = 0;
    for (int r = 0; r < ds_.DisplayRowCount(); ++r) {
      const uint64_t stamp = ds_.DisplayRowStamp(r);
      EXPECT_EQ(stamp == 0, editing && r == ds_.DisplayRow()) << "row " << r;
      if (stamp == 0) continue;
      std::vector<std::string> values;
      ds_.ReadDisplayRow(r, [&] {
        for (int f = 0; f < ds_.FieldCount(); ++f) {
          const platform::data::TField& field = ds_.Fields(f);
          if (field.Calculated() || field.DataType() == platform::data::TFieldType::ftDataSet) continue;
          values.push_back(field.IsNull() ? "<null>" : field.AsString());
        }
      });
      auto [seen, added] = seen_.emplace(stamp, values);
      if (added) {
        ++fresh;
      } else {
        EXPECT_EQ(seen->second, values) << "row " << r << " kept its stamp with other values";
      }
    }
    EXPECT_EQ(ds_.DisplayRowStamp(-1), 0u);
    EXPECT_EQ(ds_.DisplayRowStamp(ds_.DisplayRowCount()), 0u);
    return fresh;
  }

 private:
  platform::data::TDataSet& ds_;
  std::map<uint64_t, std::vector<std::string>> seen_;
};

}  // namespace datatest
