target_sources(tablorix_core PRIVATE
  src/rows/csv.cpp
  src/rows/json.cpp
  src/rows/input_file.cpp
  src/rows/input_text.cpp
  src/rows/record_export.cpp
  src/rows/record_import.cpp
  src/rows/named_fields.cpp
  src/rows/selection.cpp
  src/rows/duplicate_records.cpp
  src/rows/json_rows.cpp
  src/rows/record_restructure.cpp
  src/rows/record_changes.cpp
)
