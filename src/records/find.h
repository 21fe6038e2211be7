#pragma once
#include <array>

#include "common/text.h"
#include "dbfiles/field_table.h"

namespace tablorix {

struct Program;

inline constexpr char kWildcard = static_cast<char>(255);  // two of them make the wildcard pair

struct FindState {
  std::array<Text, kMaxFields + 1> criteria;  // 1..count, as the accepted form stood
  Text findKey;          // two characters per field; empty until a form has been accepted
  int scanPosition = 0;  // position of the last match; the next scan starts after it
};

void runFind(Program& p);
void runFindNext(Program& p);

}  // namespace tablorix
