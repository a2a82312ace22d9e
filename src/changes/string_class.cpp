#include "changes/string_class.h"

#include <algorithm>

#include "common/text_scan.h"

namespace varno {

namespace {

constexpr const char* PREFIX = "\nSTRING CLASS: ";

// Reads a reference to another class from `token` (which begins with "[")
// and, when needed, the tokens after it. Returns the referred name, or the
// message of what is wrong with the reference.
struct ClassReference {
  std::string_view name;
  const char* error = nullptr;
};

ClassReference read_reference(std::string_view token, std::string_view& rest) {
  std::string_view name = token.substr(1);
  if (name.empty()) {
    name = cut_token(rest);
    if (name.empty()) return {{}, "Dangling '[' in class definition of "};
  }
  const std::size_t close = name.find(']');
  if (close != std::string_view::npos) {
    if (close + 1 != name.size())
      return {{}, "No whitespace following ']' in class definition of "};
    return {name.substr(0, close)};
  }
  const std::string_view next = cut_token(rest);
  if (next.empty() || next.front() != ']') return {{}, "Missing ']' in class definition of "};
  if (next.size() > 1) return {{}, "No whitespace following ']' in class definition of "};
  return {name};
}

}  // namespace

const StringClass* StringClassList::find(std::string_view name) const {
  for (const auto& cls : classes_) {
    if (cls->name == name) return cls.get();
  }
  return nullptr;
}

const StringClass& StringClassList::add(StringClass cls) {
  classes_.push_back(std::make_unique<StringClass>(std::move(cls)));
  return *classes_.back();
}

void define_string_class(std::string_view text, StringClassList& classes, std::FILE* out) {
  std::string_view rest = text;
  const std::string_view name = cut_token(rest);
  if (name.empty()) {
    std::fprintf(out, "%sEmpty definition", PREFIX);
    return;
  }
  const int name_length = static_cast<int>(name.size());
  if (rest.empty()) {
    std::fprintf(out, "%sNo strings given in class %.*s", PREFIX, name_length, name.data());
    return;
  }
  if (classes.find(name)) {
    std::fprintf(out, "%s%.*s already defined", PREFIX, name_length, name.data());
    return;
  }

  StringClass cls{std::string(name), {}};
  while (!rest.empty()) {
    const std::string_view token = cut_token(rest);
    if (token.front() == '[') {
      const ClassReference ref = read_reference(token, rest);
      if (ref.error) {
        std::fprintf(out, "%s%s%.*s", PREFIX, ref.error, name_length, name.data());
        return;
      }
      const StringClass* other = classes.find(ref.name);
      if (!other) {
        std::fprintf(out, "%s%s%.*s", PREFIX, "Unknown class ", static_cast<int>(ref.name.size()),
                     ref.name.data());
        std::fprintf(out, " referenced in definition of %.*s", name_length, name.data());
        return;
      }
      // Members are collected in the order they are added and turned round
      // at the end, so the newest comes first.
      cls.members.insert(cls.members.end(), other->members.begin(), other->members.end());
    } else if (token.front() == ']') {
      std::fprintf(out, "%s%s%.*s", PREFIX, "Unexpected ']' in class definition of ", name_length,
                   name.data());
      return;
    } else {
      cls.members.emplace_back(token);
    }
  }
  std::reverse(cls.members.begin(), cls.members.end());
  classes.add(std::move(cls));
}

const StringClass* find_string_class(const StringClassList& classes, std::string_view name) {
  return classes.find(name);
}

void free_string_classes(StringClassList& classes) { classes.clear(); }

}  // namespace varno
