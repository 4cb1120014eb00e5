#pragma once
// What the demos read of the built sample course: its data folder, and the records of one class in
// a data list.
#include <string>
#include <vector>

#include "data/DataList.h"

namespace builtcourse {

inline std::string dataFolder() { return std::string(PARLAVO_SOURCE_DIR) + "/course/built/DATA/"; }

template <class Record>
std::vector<const Record*> records(const DataList& list) {
    std::vector<const Record*> out;
    list.ForEach([&out](CDATABase* r) {
        if (auto* record = dynamic_cast<const Record*>(r)) out.push_back(record);
    });
    return out;
}

} // namespace builtcourse
