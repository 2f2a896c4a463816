#pragma once

#include <string>
#include <vector>

// The items of a comma-separated command-line value, empty items left out.
inline std::vector<std::string> CommaList(const char* list) {
  std::vector<std::string> items;
  std::string item;
  for (const char* p = list;; ++p) {
    if (*p == ',' || *p == '\0') {
      if (!item.empty()) items.push_back(item);
      item.clear();
      if (*p == '\0') break;
    } else {
      item += *p;
    }
  }
  return items;
}
