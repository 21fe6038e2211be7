#pragma once

namespace tablorix {

struct Program;

// The display step: shows the record in the RecordImage, runs the editor in Edit mode and acts
// on its outcome; returns when the cycle is to advance.
void showCurrentRecord(Program& p);
// Writes the working texts as data record recordNumber and re-keys index entry position.
void writeBackRecord(Program& p);

}  // namespace tablorix
