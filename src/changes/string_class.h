// String classes: named sets of strings that environment constraints refer
// to by writing the name in square brackets ([V] for every vowel).
//
// The program keeps one StringClassList, fed by the `\scl` fields of the
// control file and of the text-input control file. A class built from other
// classes copies their members when it is defined, so it can only refer to
// classes defined before it; a class is never redefined.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varno {

struct StringClass {
  std::string name;                  // compared exactly; case matters
  std::vector<std::string> members;  // most recently added first; never empty
};

// The program-wide list of classes. It owns its classes; a class's address
// stays the same while the list lives and until clear(), so environment
// constraints may keep pointers to classes (and must not outlive the list or
// survive clear()).
class StringClassList {
 public:
  const StringClass* find(std::string_view name) const;
  // Adds a class whose name is not yet in the list and returns it.
  const StringClass& add(StringClass cls);
  void clear() { classes_.clear(); }
  std::size_t size() const { return classes_.size(); }

 private:
  std::vector<std::unique_ptr<StringClass>> classes_;  // in definition order
};

// Parses one `\scl` field ("name member [other-class] ...") and adds the
// class when it is valid. Problems go to `out` as notices led by
// "\nSTRING CLASS: "; the class is then not defined.
void define_string_class(std::string_view text, StringClassList& classes, std::FILE* out);

// The class named exactly `name`, or nullptr.
const StringClass* find_string_class(const StringClassList& classes, std::string_view name);

}  // namespace varno
