/*
 * Finds a marker's code by scanning the rows in order.
 */
#include "common/code_table.h"

namespace varno {

std::optional<char> CodeTable::code_for(std::string_view name) const {
  for (const CodeRow& row : rows_) {
    // The size test comes first, so front() and substr(1) never meet an empty marker.
    if (row.marker.size() == name.size() + 1 && row.marker.front() == '\\' &&
        row.marker.substr(1) == name) {
      return row.code;
    }
  }
  return std::nullopt;
}

}  // namespace varno
