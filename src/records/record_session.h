#pragma once
// What the record operations work on: the screen, the open database, where browsing stands
// and the record image.
#include "common/text.h"
#include "console/console.h"
#include "dbfiles/database.h"
#include "dbfiles/record_image.h"
#include "editor/field_editor.h"
#include "records/browse_state.h"

namespace tablorix {

struct RecordSession {
  Console& console;
  Database& db;
  BrowseState& browse;
  RecordImage& record;
  const Text& databaseName;  // as the title row shows it
  bool readOnly = false;     // for looking only: no record changed, added or deleted
};

inline EditorView editorView(RecordSession& s) {
  return EditorView{s.console, s.db.fields, s.browse.workingTexts, s.readOnly};
}

}  // namespace tablorix
