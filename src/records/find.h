#pragma once
#include <array>

#include "common/text.h"
#include "dbfiles/field_table.h"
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

// The find form's screen: no key bar, no message, the field rows with blank value areas.
void startFindForm(RecordSession& s);
// The form's texts blank, as wide as their fields, drawn, and the form's message.
void drawBlankCriteria(RecordSession& s);
// The texts of a form left with something typed become the criteria; the next search starts
// from the first entry.
void acceptCriteria(FindState& f, const FieldTable& fields, const WorkingTexts& texts);
// Whether a find has given criteria a search can go on with.
bool hasCriteria(const FindState& f);
// The search on from the last match: Found, or NotFound once its message was answered.
FindEnd searchOn(RecordSession& s, FindState& find);

}  // namespace tablorix
