// The file is read line by line as the record reader reads it: a field
// begins at a backslash that starts a line (several backslashes begin empty
// fields, which vanish), its marker is the run of bytes up to white space or
// the comment character, and every other line continues the field before it.
#include "check/control_check.h"

#include <algorithm>
#include <vector>

#include "common/text_scan.h"

namespace varno {

namespace {

constexpr ControlFileKind::OnceField CONTROL_ONCE[] = {
    {"\\textin", true}, {"\\rules", true}, {"\\lexicon", true}};
constexpr ControlFileKind::OnceField TEXT_CONTROL_ONCE[] = {
    {"\\format", false}, {"\\barchar", false}, {"\\ambig", false}, {"\\dsc", false}};

constexpr ControlFileKind CONTROL_KIND{&CONTROL_FILE_CODES, CONTROL_ONCE, std::size(CONTROL_ONCE),
                                       &TEXT_CONTROL_CODES, "the text-input control file"};
constexpr ControlFileKind TEXT_CONTROL_KIND{&TEXT_CONTROL_CODES, TEXT_CONTROL_ONCE,
                                            std::size(TEXT_CONTROL_ONCE), &CONTROL_FILE_CODES,
                                            "the control file"};

struct Field {
  std::string marker;  // without its backslash
  int line;
  bool has_value;  // something but white space follows the marker in the field
};

// `comment` is the comment character's bytes, empty for none.
std::vector<Field> read_fields(std::FILE* in, std::string_view comment) {
  std::vector<Field> fields;
  std::string line;
  int number = 0;
  for (;;) {
    line.clear();
    int c = std::getc(in);
    if (c == EOF) break;
    ++number;
    for (; c != EOF && c != '\n'; c = std::getc(in)) line.push_back(static_cast<char>(c));
    if (!comment.empty()) {
      const std::size_t cut = line.find(comment);
      if (cut != std::string::npos) line.resize(cut);
    }
    if (line.empty() || line.front() != '\\') {
      if (!fields.empty() && !skip_white(line).empty()) fields.back().has_value = true;
      continue;
    }
    std::size_t at = line.find_first_not_of('\\');
    if (at == std::string::npos) at = line.size();
    std::size_t end = at;
    while (end < line.size() && !is_white(line[end])) ++end;
    fields.push_back({line.substr(at, end - at), number,
                      !skip_white(std::string_view(line).substr(end)).empty()});
  }
  return fields;
}

bool is_comment_marker(std::string_view marker) { return marker.starts_with("co"); }

// The first row of `table` whose marker is one letter from `marker` (two
// for markers of more than four letters), or nullptr.
const CodeRow* near_marker(std::string_view marker, const CodeTable& table) {
  for (const CodeRow& row : table.rows()) {
    const std::string_view known = row.marker.substr(1);
    const int limit = known.size() > 4 ? 2 : 1;
    if (edit_distance(marker, known, limit) <= limit) return &row;
  }
  return nullptr;
}

}  // namespace

const ControlFileKind& control_file_kind() { return CONTROL_KIND; }
const ControlFileKind& text_control_kind() { return TEXT_CONTROL_KIND; }

int edit_distance(std::string_view a, std::string_view b, int limit) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  if (static_cast<int>(n > m ? n - m : m - n) > limit) return limit + 1;
  // Rows i - 2, i - 1 and i of the table, for the swaps of neighbours.
  std::vector<int> before(m + 1), previous(m + 1), current(m + 1);
  for (std::size_t j = 0; j <= m; ++j) previous[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    current[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= m; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        current[j] = std::min(current[j], before[j - 2] + 1);
    }
    before.swap(previous);
    previous.swap(current);
  }
  return std::min(previous[m], limit + 1);
}

Findings check_control_file(std::FILE* in, const std::string& file_name, int comment_char,
                            const ControlFileKind& kind, Encoding encoding) {
  Findings findings;
  std::string comment;
  if (comment_char >= 0 && (encoding == Encoding::UTF8 || comment_char <= 255))
    comment = character_text(static_cast<char32_t>(comment_char), encoding);
  const std::vector<Field> fields = read_fields(in, comment);
  std::vector<int> counted(kind.once_count, 0);  // the line of the field that counts
  for (const Field& field : fields) {
    if (field.marker.empty() || is_comment_marker(field.marker) || field.marker == "encoding")
      continue;
    const std::string marker = "\\" + field.marker;
    if (!kind.table->code_for(field.marker)) {
      if (kind.other_table->code_for(field.marker)) {
        findings.push_back(
            {file_name, field.line,
             marker + " is a field of " + kind.other_name + "; here it is passed over"});
        continue;
      }
      // A near marker of this file first, then one of the other file.
      if (const CodeRow* row = near_marker(field.marker, *kind.table)) {
        findings.push_back({file_name, field.line,
                            "unknown field " + marker + " is passed over; is it " +
                                std::string(row->marker) + "?"});
      } else if (const CodeRow* other = near_marker(field.marker, *kind.other_table)) {
        findings.push_back({file_name, field.line,
                            "unknown field " + marker + " is passed over; is it " +
                                std::string(other->marker) + " (a field of " + kind.other_name +
                                ")?"});
      }
      continue;
    }
    for (std::size_t o = 0; o < kind.once_count; ++o) {
      if (marker != kind.once[o].marker) continue;
      if (counted[o] > 0) {
        findings.push_back({file_name, field.line,
                            marker + " is given again; only the one on line " +
                                std::to_string(counted[o]) + " counts"});
      } else if (field.has_value || !kind.once[o].needs_value) {
        counted[o] = field.line;
      }
    }
  }
  return findings;
}

}  // namespace varno
