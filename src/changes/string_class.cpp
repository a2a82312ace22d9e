#include "changes/string_class.h"

#include <algorithm>
#include <optional>

#include "common/notices.h"
#include "common/text_scan.h"

namespace varno {

namespace {

// Reads a reference to another class from `token` (which begins with "[")
// and, when needed, the tokens after it. Returns the referred name, or the
// notice of what is wrong with the reference (its %s is the class being
// defined).
using ReferenceNotice = NoticeFormat<std::string_view>;
struct ClassReference {
  std::string_view name;
  std::optional<ReferenceNotice> error = std::nullopt;
};

ClassReference read_reference(std::string_view token, std::string_view& rest) {
  std::string_view name = token.substr(1);
  if (name.empty()) {
    name = cut_token(rest);
    if (name.empty()) return {{}, ReferenceNotice("Dangling '[' in class definition of %s")};
  }
  const std::size_t close = name.find(']');
  if (close != std::string_view::npos) {
    if (close + 1 != name.size())
      return {{}, ReferenceNotice("No whitespace following ']' in class definition of %s")};
    return {name.substr(0, close)};
  }
  const std::string_view next = cut_token(rest);
  if (next.empty() || next.front() != ']') {
    return {{}, ReferenceNotice("Missing ']' in class definition of %s")};
  }
  if (next.size() > 1) {
    return {{}, ReferenceNotice("No whitespace following ']' in class definition of %s")};
  }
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
    report_notice(out, NoticeArea::StringClass, "Empty definition");
    return;
  }
  if (rest.empty()) {
    report_notice(out, NoticeArea::StringClass, "No strings given in class %s", name);
    return;
  }
  if (classes.find(name)) {
    report_notice(out, NoticeArea::StringClass, "%s already defined", name);
    return;
  }

  StringClass cls{std::string(name), {}};
  while (!rest.empty()) {
    const std::string_view token = cut_token(rest);
    if (token.front() == '[') {
      const ClassReference ref = read_reference(token, rest);
      if (ref.error) {
        report_notice(out, NoticeArea::StringClass, *ref.error, name);
        return;
      }
      const StringClass* other = classes.find(ref.name);
      if (!other) {
        report_notice(out, NoticeArea::StringClass,
                      "Unknown class %s referenced in definition of %s", ref.name, name);
        return;
      }
      // Members are collected in the order they are added and turned round
      // at the end, so the newest comes first.
      cls.members.insert(cls.members.end(), other->members.begin(), other->members.end());
    } else if (token.front() == ']') {
      report_notice(out, NoticeArea::StringClass, "Unexpected ']' in class definition of %s", name);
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

}  // namespace varno
