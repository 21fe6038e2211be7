#include <algorithm>

#include "editor/field_editor.h"
#include "editor/key_time.h"

namespace tablorix {

void wrapStep(Program& p) {
  FieldEditor& e = p.editor;
  const int last = keyTimeFieldDef(p).lastColumn;
  if (e.cursorColumn < kFirstValueColumn) {
    --e.cursorRow;
    e.cursorColumn = last;
  }
  if (e.cursorColumn > last) {
    ++e.cursorRow;
    e.cursorColumn = kFirstValueColumn;
  }
  if (e.cursorRow < kFirstFieldRow) e.cursorRow = lastFieldRow(p);
  if (e.cursorRow > lastFieldRow(p)) e.cursorRow = kFirstFieldRow;
}

static void setPosition(Program& p, int position) { p.editor.cursorColumn = position + kFirstValueColumn - 1; }

void cursorHome(Program& p) { p.editor.cursorColumn = kFirstValueColumn; }

void cursorTopLeft(Program& p) {
  p.editor.cursorRow = kFirstFieldRow;
  p.editor.cursorColumn = kFirstValueColumn;
}

void cursorUp(Program& p) {
  --p.editor.cursorRow;
  wrapStep(p);
}

void cursorDown(Program& p) {
  ++p.editor.cursorRow;
  wrapStep(p);
}

void cursorLeft(Program& p) {
  --p.editor.cursorColumn;
  wrapStep(p);
}

void cursorRight(Program& p) {
  ++p.editor.cursorColumn;
  wrapStep(p);
}

void toggleInsert(Program& p) {
  p.editor.insert = !p.editor.insert;
  wrapStep(p);
}

static int textLength(const Text& t) { return static_cast<int>(t.size()); }

// Only the field's own positions count, also in the add form's longer text.
void cursorEnd(Program& p) {
  const Text& t = keyTimeText(p);
  const FieldDef& f = keyTimeFieldDef(p);
  int last = std::min(f.width, textLength(t));
  while (last >= 1 && t[static_cast<size_t>(last - 1)] == ' ') --last;
  if (last >= 1 && last == f.width)
    p.editor.cursorColumn = f.lastColumn;
  else
    setPosition(p, last + 1);
  wrapStep(p);
}

// Not found: the cursor stays.
void wordRight(Program& p) {
  const Text& t = keyTimeText(p);
  const int from = p.editor.keyTimePosition;
  for (int q = std::max(from, 1); q <= textLength(t); ++q) {
    if (t[static_cast<size_t>(q - 1)] == ' ') {
      setPosition(p, q + 1);
      return;
    }
  }
}

// The highest position not above `from` that holds a blank, 0 when there is none; positions past
// the end of the text count as non-blank.
static int blankAtOrBefore(const Text& t, int from) {
  for (int q = std::min(from, textLength(t)); q >= 1; --q)
    if (t[static_cast<size_t>(q - 1)] == ' ') return q;
  return 0;
}

void wordLeft(Program& p) {
  const Text& t = keyTimeText(p);
  const int i = blankAtOrBefore(t, p.editor.keyTimePosition);
  const int j = i > 0 ? blankAtOrBefore(t, i - 1) : 0;
  const int k = j > 0 ? blankAtOrBefore(t, j - 1) : 0;
  setPosition(p, k > 0 ? k + 1 : 1);
}

}  // namespace tablorix
