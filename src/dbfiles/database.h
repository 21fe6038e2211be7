#pragma once
// An open database: its field table, its index in memory, and the index and data files.
#include "dbfiles/field_table.h"
#include "dbfiles/file_names.h"
#include "dbfiles/index_table.h"
#include "dbfiles/record_file.h"

namespace tablorix {

struct Database {
  DatabaseFileNames files;  // the names the open found
  FieldTable fields;
  IndexTable index;
  RecordFile indexFile;  // open and locked from the probe until the database is left
  RecordFile dataFile;   // open from the load until the database is left
  RecordFile indexRoom;  // open for editing: the room the index rewrite needs (index_room.h)
};

}  // namespace tablorix
