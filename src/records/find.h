#pragma once
#include <array>

#include "common/text.h"
#include "dbfiles/field_table.h"
#include "editor/field_editor.h"
#include "records/record_session.h"

namespace tablorix {

inline constexpr char kWildcard = static_cast<char>(255);  // two of them make the wildcard pair

struct FindState {
  WorkingTexts criteria;  // 1..count, as the accepted form stood
  Text findKey;           // two characters per field; empty until a form has been accepted
  int scanPosition = 0;   // position of the last match; the next scan starts after it
};

enum class FindEnd {
  Found,     // the position is on the found record, which the record image holds
  NotFound,  // the message was answered and the position restored
  Untouched  // the form was left with nothing typed: no search
};

struct FindResult {
  FindEnd end = FindEnd::NotFound;
  FieldEditor form;  // for Untouched: the form's run as it ended
};

// The find form, then the search when something was typed.
FindResult runFind(RecordSession& s, FindState& find, EditorCommands& commands);
// The search on from the last match with the criteria of the last find; the form when there
// are none yet.
FindResult runFindNext(RecordSession& s, FindState& find, EditorCommands& commands);

}  // namespace tablorix
