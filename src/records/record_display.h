#pragma once
#include <string_view>

#include "records/record_session.h"

namespace tablorix {

// A record whose first character is the deleted marker is never shown.
bool isDeletedRecord(const RecordImage& r);
// The record in the RecordImage on a whole browse screen: message row cleared (or the notice
// given on it), record row, key bar, the working texts split from the record and drawn.
void drawCurrentRecord(RecordSession& s, std::string_view notice = {});
// Writes the working texts as data record recordNumber and re-keys index entry position.
void writeBackRecord(RecordSession& s);

}  // namespace tablorix
