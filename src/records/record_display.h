#pragma once
#include "editor/field_editor.h"
#include "records/record_session.h"

namespace tablorix {

// The display step: shows the record in the RecordImage, runs the editor in Edit mode and acts
// on its outcome; returns when the cycle is to advance. A notice given stands on the message
// row while the record is first shown.
void showCurrentRecord(RecordSession& s, EditorCommands& commands, std::string_view notice = {});
// Writes the working texts as data record recordNumber and re-keys index entry position.
void writeBackRecord(RecordSession& s);

}  // namespace tablorix
