#pragma once

namespace wc {

// Where a token or a tree node stands in the script text: line and column
// count from 1 (columns in UTF-16 units), offset from 0.
struct ScriptPos {
    int line = 0;
    int column = 0;
    int offset = 0;
};

} // namespace wc
