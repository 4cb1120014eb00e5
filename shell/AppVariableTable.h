#pragma once
// The application variables of "App.plv" in the data folder, loaded once at start-up.
#include "framework/NamedValueTable.h"

class AppVariableTable : public NamedValueTable {
public:
    // A file that cannot be read leaves the table empty (logged); each repeated name is told in a box.
    void Load() override;
};
