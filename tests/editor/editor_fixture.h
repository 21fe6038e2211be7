#pragma once
// Editor runs set up by hand: fields of given widths, working texts filled and drawn as the
// callers draw them, keys from a script, and the commands the keys give recorded.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/scripted_backend.h"
#include "editor/field_editor.h"
#include "harness/program_harness.h"

namespace tablorix::testing {

inline constexpr int kAddTextLength = 65;

// A key script in which "Right*13" stands for thirteen Right keys.
inline std::vector<std::string> expanded(const std::vector<std::string>& script) {
  std::vector<std::string> out;
  for (const std::string& item : script) {
    const size_t star = item.rfind('*');
    if (star == std::string::npos || star == 0 || star + 1 == item.size()) {
      out.push_back(item);
      continue;
    }
    out.insert(out.end(), static_cast<size_t>(std::stoi(item.substr(star + 1))), item.substr(0, star));
  }
  return out;
}

// One field per width, named FIELD1, FIELD2, ...
inline FieldTable fieldsOfWidths(const std::vector<int>& widths) {
  FieldTable t;
  t.count = static_cast<int>(widths.size());
  int start = 1;
  for (size_t i = 0; i < widths.size(); ++i) {
    t.fields[i + 1] = FieldDef{leftJustify("FIELD" + std::to_string(i + 1), 12), widths[i], start, widths[i] + 13};
    start += widths[i];
  }
  t.recordLength = start;
  return t;
}

struct EditorFixture {
  ScriptedBackend backend;
  Console console;
  FieldTable fields;
  WorkingTexts texts;
  FieldEditor editor;
  std::vector<EditorCommand> commandsGiven;  // in order
  // What the program does between a command and the run going on; nothing when not set.
  std::function<void(EditorCommand, FieldEditor&)> carryOut;

  // Texts are the fields' contents, padded as the mode's caller pads them: to the width, or to
  // 65 for the add form.
  EditorFixture(const std::vector<int>& widths, const std::vector<std::string>& contents, EditorMode mode)
      : fields(fieldsOfWidths(widths)) {
    console.backend = &backend;
    console.scheme = colourSchemeFor(false);
    backend.keepScreens = true;
    for (size_t i = 0; i < widths.size(); ++i) {
      const std::string content = i < contents.size() ? contents[i] : "";
      text(static_cast<int>(i + 1)) = leftJustify(content, mode == EditorMode::Add ? kAddTextLength : widths[i]);
    }
    drawTexts();
  }

  // As the callers draw them: the first width characters in the value areas.
  void drawTexts() {
    for (int i = 1; i <= fields.count; ++i) drawFieldValue(console, i, substring(text(i), 1, fieldAt(fields, i).width));
  }

  Text& text(int field) { return texts[static_cast<size_t>(field)]; }
  EditorView view() { return EditorView{console, fields, texts}; }

  // Runs the script; after each command the run gives it goes on, as after a command that
  // lets it. The outcome that ended the run.
  RunEnding run(EditorMode mode, const std::vector<std::string>& script) {
    for (const Key& k : keysFromScript(expanded(script))) backend.keys.push_back(k);
    EditorOutcome outcome = runEditor(editor, mode, view());
    while (const EditorCommand* command = std::get_if<EditorCommand>(&outcome)) {
      commandsGiven.push_back(*command);
      if (carryOut) carryOut(*command, editor);
      outcome = continueEditor(editor, view());
    }
    return std::get<RunEnding>(outcome);
  }

  // The script, then a key that returns without moving the cursor: Enter, or PgDn in the add form.
  RunEnding runAndEnd(EditorMode mode, std::vector<std::string> script) {
    script.push_back(mode == EditorMode::Add ? "PgDn" : "Enter");
    return run(mode, script);
  }

  std::string row(int r, int from = 1, int to = 80) const { return rowText(console.screen, r, from, to); }
  int count(Sound s) const { return static_cast<int>(std::count(backend.sounds.begin(), backend.sounds.end(), s)); }
  int shortTones() const { return count(Sound::ShortTone); }
  int beeps() const { return count(Sound::Beep); }
};

}  // namespace tablorix::testing
