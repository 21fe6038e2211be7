# The data commands: their table and what they share, then one file for each command.
target_sources(tablorix_core PRIVATE
  src/control/commands/data_command.cpp
  src/control/commands/data_commands.cpp
  src/control/commands/command_load.cpp
  src/control/commands/rebuild_outcome.cpp
  src/control/commands/key_operands.cpp
  src/control/commands/new_fields.cpp
  src/control/commands/where_option.cpp
  src/control/commands/index_findings.cpp
  src/control/commands/results_output.cpp
  src/control/commands/database_wait.cpp
  src/control/commands/command_backups.cpp
  src/control/commands/create_command.cpp
  src/control/commands/export_command.cpp
  src/control/commands/import_command.cpp
  src/control/commands/info_command.cpp
  src/control/commands/sort_command.cpp
  src/control/commands/check_command.cpp
  src/control/commands/repair_command.cpp
  src/control/commands/pack_command.cpp
  src/control/commands/duplicates_command.cpp
  src/control/commands/record_writes.cpp
  src/control/commands/delete_command.cpp
  src/control/commands/dedupe_command.cpp
  src/control/commands/restructure_command.cpp
)
