#pragma once
// A new, empty database: its header, an index of only the end marker, an empty data file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "common/failure.h"
#include "common/text.h"
#include "dbfiles/database_open.h"
#include "dbfiles/file_calls.h"
#include "dbfiles/index_table.h"

namespace tablorix {

struct NewField {
  Text name;  // in the database's code page
  int width = 0;
};

enum class CreateRefusal {
  None,
  FieldCount,  // no field, or more than 22
  FieldWidth,  // outside 0..65
  FieldName,   // one the header would read back otherwise (see headerReadsBack)
  EmptyName,   // a field without a name
  SameName,    // two fields that import could not tell apart (see sameFieldName)
  Exists,      // a file of the database is there already, in some letter case
  InUse,       // another --create of the name is running
};

struct CreateResult {
  CreateRefusal refusal = CreateRefusal::None;
  int field = 0;          // the field refused, 1-based
  int sameAs = 0;         // SameName: the field before it of that name
  std::string existing = {};  // the file that is there already
  // The database stands, but removing its journal failed: the next opener does that.
  std::optional<Failure> afterCommit = {};
};

// Whether two field names (in the code page cp) name one field to import, which takes a column's
// name in any case, as Unicode folds it, without the blanks at its ends.
bool sameFieldName(std::string_view a, std::string_view b, const CodePage& cp);

// Whether the header's item rules read the name back as it is: at most 12 characters, no blank
// at either end, no comma, double quote or control character (codes 0-31).
bool headerReadsBack(const Text& name);

// What a database refuses of field i (1-based in the result): its width, its name, or a name
// that a field before it has. None when it can be made.
CreateResult newFieldFault(const std::vector<NewField>& fields, size_t i, const CodePage& cp);

// The fields' refusal, if any: the first field whose width, name or count a database cannot
// take, or whose name another field has.
CreateResult checkNewFields(const std::vector<NewField>& fields, const CodePage& cp);

// The header file of the fields: CRLF lines, name then width.
Text newHeaderText(const std::vector<NewField>& fields);

// The end marker of a new index: "\" and blanks; in the Decimal layout four digits where the
// number goes, so that the layout probe reads the index as Decimal while it holds no record.
Text newIndexEndMarker(int fieldCount, IndexLayout layout);

// Writes NAME.HDR (CRLF lines, name then width), NAME.INX and an empty NAME.DTA, each synced,
// then their directory, all or nothing, as one change (change_record.h): its journal describes
// them first and its commit trailer, once they are complete, is the commit point, so that a
// --create cut short is undone by the next opener or --create of the name (which does that
// first). Nothing is written when the fields are refused or a file exists; on a failure the
// files made so far are removed again, the journal last. The index's end marker is made for the
// layout (that of the database a --create --like copies).
// What its open settles first (a --create of the name cut short, or what a change cut short left
// beside a database of the name) goes into settled as the open settles it, for the caller to tell
// whatever the --create ends in.
CreateResult createDatabase(const std::string& name, const std::vector<NewField>& fields, const CodePage& cp,
                            FileCalls& calls, Settled& settled, IndexLayout layout = IndexLayout::Decimal);

}  // namespace tablorix
