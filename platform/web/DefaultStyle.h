#pragma once
// The style sheet every page starts from (litehtml brings none of its own).

namespace platform::web {

const char* defaultStyleSheet();

} // namespace platform::web
