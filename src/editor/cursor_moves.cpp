/*
 * Moves the editor's cursor over the value areas of a form and changes no text. The key loop notes
 * the field and position under the cursor before an action runs; moves that look at the text start
 * from that note, while the new place goes into cursorRow and cursorColumn. Steps of one row or
 * column move unchecked, so the wrap step has to follow them.
 */
#include <algorithm>

#include "editor/editing.h"
#include "editor/edited_field.h"

namespace tablorix {

namespace {

// Positions count from 1, so position 1 lands on kFirstValueColumn.
void setPosition(FieldEditor& e, int position) { e.cursorColumn = position + kFirstValueColumn - 1; }

int textLength(const Text& t) { return static_cast<int>(t.size()); }

// The highest position not above `from` that holds a blank, 0 when there is none; positions past
// the end of the text count as non-blank.
int blankAtOrBefore(const Text& t, int from) {
  for (int q = std::min(from, textLength(t)); q >= 1; --q)
    if (t[static_cast<size_t>(q - 1)] == ' ') return q;
  return 0;
}

}  // namespace

void wrapStep(FieldEditor& e, const EditorView& v) {
  // The bound of the field the key was read on, even once the cursor has changed rows.
  const int last = keyTimeFieldDef(e, v).lastColumn;
  if (e.cursorColumn < kFirstValueColumn) {
    --e.cursorRow;
    e.cursorColumn = last;
  }
  if (e.cursorColumn > last) {
    ++e.cursorRow;
    e.cursorColumn = kFirstValueColumn;
  }
  // Tested after the columns, whose wrapping may itself leave the rows: Left from the first column
  // of the first field ends on the last field's row.
  if (e.cursorRow < kFirstFieldRow) e.cursorRow = lastFieldRow(v);
  if (e.cursorRow > lastFieldRow(v)) e.cursorRow = kFirstFieldRow;
}

void cursorHome(FieldEditor& e, const EditorView&) { e.cursorColumn = kFirstValueColumn; }

void nextFieldStart(FieldEditor& e, const EditorView& v) {
  ++e.cursorRow;
  e.cursorColumn = kFirstValueColumn;
  e.insert = false;
  wrapStep(e, v);
}

void cursorTopLeft(FieldEditor& e, const EditorView&) {
  e.cursorRow = kFirstFieldRow;
  e.cursorColumn = kFirstValueColumn;
}

void cursorUp(FieldEditor& e, const EditorView& v) {
  --e.cursorRow;
  wrapStep(e, v);
}

void cursorDown(FieldEditor& e, const EditorView& v) {
  ++e.cursorRow;
  wrapStep(e, v);
}

void cursorLeft(FieldEditor& e, const EditorView& v) {
  --e.cursorColumn;
  wrapStep(e, v);
}

void cursorRight(FieldEditor& e, const EditorView& v) {
  ++e.cursorColumn;
  wrapStep(e, v);
}

void toggleInsert(FieldEditor& e, const EditorView& v) {
  e.insert = !e.insert;
  wrapStep(e, v);
}

// Only the field's own positions count, also in the add form's longer text.
void cursorEnd(FieldEditor& e, const EditorView& v) {
  const Text& t = keyTimeText(e, v);
  const FieldDef& f = keyTimeFieldDef(e, v);
  int last = std::min(f.width, textLength(t));
  while (last >= 1 && t[static_cast<size_t>(last - 1)] == ' ') --last;
  // A full field keeps the cursor on its last column, since one further would wrap to the next
  // row. With width 5, "AB" and three blanks gives last = 2 and position 3; an all-blank field
  // gives position 1.
  if (last >= 1 && last == f.width)
    e.cursorColumn = f.lastColumn;
  else
    setPosition(e, last + 1);
  wrapStep(e, v);
}

// Not found: the cursor stays.
void wordRight(FieldEditor& e, const EditorView& v) {
  const Text& t = keyTimeText(e, v);
  // The search begins under the cursor: in "AB CD" from position 1 the blank at 3 leads to 4,
  // while from a blank the cursor moves just one on.
  for (int q = std::max(e.keyTimePosition, 1); q <= textLength(t); ++q) {
    if (t[static_cast<size_t>(q - 1)] == ' ') {
      setPosition(e, q + 1);
      return;
    }
  }
}

void wordLeft(FieldEditor& e, const EditorView& v) {
  const Text& t = keyTimeText(e, v);
  const int i = blankAtOrBefore(t, e.keyTimePosition);
  const int j = i > 0 ? blankAtOrBefore(t, i - 1) : 0;
  const int k = j > 0 ? blankAtOrBefore(t, j - 1) : 0;
  setPosition(e, k > 0 ? k + 1 : 1);
}

}  // namespace tablorix
