#pragma once
// A Program set up by hand for editor runs: fields of given widths, working texts filled and
// drawn as the callers draw them, keys from a script.
#include <algorithm>
#include <string>
#include <vector>

#include "console/scripted_backend.h"
#include "control/program.h"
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

struct EditorBench {
  ScriptedBackend backend;
  Program p;

  // One field per width; texts are the fields' contents, padded as the mode's caller pads them:
  // to the width, or to 65 for the add form.
  EditorBench(const std::vector<int>& widths, const std::vector<std::string>& texts, EditorMode mode) {
    p.console.backend = &backend;
    p.console.scheme = colourSchemeFor(false);
    backend.keepScreens = true;
    p.fields.count = static_cast<int>(widths.size());
    int start = 1;
    for (size_t i = 0; i < widths.size(); ++i) {
      p.fields.fields[i + 1] =
          FieldDef{leftJustify("FIELD" + std::to_string(i + 1), 12), widths[i], start, widths[i] + 13};
      start += widths[i];
      const std::string content = i < texts.size() ? texts[i] : "";
      text(static_cast<int>(i + 1)) = leftJustify(content, mode == EditorMode::Add ? kAddTextLength : widths[i]);
    }
    p.fields.recordLength = start;
    p.index.endPos = 1;
    p.editor.mode = mode;
    drawTexts();
  }

  // As the callers draw them: the first width characters in 0x70, which stays the write attribute.
  void drawTexts() {
    for (int i = 1; i <= p.fields.count; ++i)
      putText(p.console, i + 2, 14, 0x70, substring(text(i), 1, p.fields.fields[static_cast<size_t>(i)].width));
    p.console.screen.writeAttribute = 0x70;
  }

  Text& text(int field) { return p.browse.workingTexts[static_cast<size_t>(field)]; }

  EditorOutcome run(EditorMode mode, const std::vector<std::string>& script) {
    for (const Key& k : keysFromScript(expanded(script))) backend.keys.push_back(k);
    return runEditor(p, mode);
  }

  // The script, then a key that returns without moving the cursor: Enter, or PgDn in the add form.
  EditorOutcome runAndEnd(EditorMode mode, std::vector<std::string> script) {
    script.push_back(mode == EditorMode::Add ? "PgDn" : "Enter");
    return run(mode, script);
  }

  std::string row(int r, int from = 1, int to = 80) const { return rowText(p.console.screen, r, from, to); }
  int count(Sound s) const { return static_cast<int>(std::count(backend.sounds.begin(), backend.sounds.end(), s)); }
  int shortTones() const { return count(Sound::ShortTone); }
  int beeps() const { return count(Sound::Beep); }
};

}  // namespace tablorix::testing
