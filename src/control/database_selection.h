#pragma once
#include "common/text.h"
#include "console/console.h"
#include "control/program.h"
#include "dbfiles/index_table.h"

namespace tablorix {

// The database to open, as the command tail or the prompt named it.
struct SelectedName {
  Text name;  // letters upper-cased, without extension
  IndexLayout layout = IndexLayout::Decimal;  // Binary when the command tail asked for it with "/3"
  bool restart = false;  // a typed name with ".": the program starts over
};

// Settles the database name from the command tail, for the first database of a run, or from
// the prompt on the start screen; a name from the command tail sets the source to CommandLine.
SelectedName selectDatabaseName(Console& c, NameSource& source, const Text& commandTail);
// The pause after the load report, for a name typed at the first prompt of the run.
void pauseAfterLoad(Console& c, NameSource source);

}  // namespace tablorix
