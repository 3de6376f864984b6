// The engine's one rule for names that compare without case (tables, fields, indexes, algorithm,
// field type and filter function names, keywords): ASCII letters match either case, every other
// byte matches only itself, and the lengths must be equal.
#pragma once

#include <string_view>

namespace tessdb {

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

constexpr bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace tessdb
