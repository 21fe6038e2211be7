#include "dbfiles/database_create.h"

#include <algorithm>
#include <cerrno>

#include "common/failure.h"
#include "dbfiles/field_table.h"
#include "dbfiles/file_names.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_file.h"

namespace tablorix {

namespace {

CreateResult checkFields(const std::vector<NewField>& fields) {
  if (fields.empty() || fields.size() > static_cast<size_t>(kMaxFields)) return {CreateRefusal::FieldCount, 0, {}};
  for (size_t i = 0; i < fields.size(); ++i) {
    const int field = static_cast<int>(i) + 1;
    if (fields[i].width < 0 || fields[i].width > kMaxFieldWidth) return {CreateRefusal::FieldWidth, field, {}};
    if (!headerReadsBack(fields[i].name)) return {CreateRefusal::FieldName, field, {}};
  }
  return {};
}

Text headerText(const std::vector<NewField>& fields) {
  Text out;
  for (const NewField& f : fields) out += f.name + "\r\n" + std::to_string(f.width) + "\r\n";
  return out;
}

// The files made so far, removed again unless the creation completes.
struct CreatedFiles {
  FileCalls& calls;
  std::vector<std::string> paths;
  bool complete = false;
  ~CreatedFiles() {
    if (!complete)
      for (const std::string& p : paths) calls.unlink(p.c_str());
  }
};

// Creates the file, which must not exist; nothing when it does.
std::optional<RecordFile> createNew(const std::string& path, FileRole role, FileCalls& calls, CreatedFiles& made) {
  try {
    RecordFile f = createRecordFile(path, 1, role, calls);
    made.paths.push_back(path);
    return f;
  } catch (const Failure& f) {
    if (f.code == EEXIST) return std::nullopt;
    throw;
  }
}

}  // namespace

bool headerReadsBack(const Text& name) {
  if (name.size() > static_cast<size_t>(kLabelLength)) return false;
  if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == ',' || c == '"' || static_cast<unsigned char>(c) < 32;
  });
}

Text newIndexEndMarker(int fieldCount, IndexLayout layout) {
  Text marker(static_cast<size_t>(2 * fieldCount), ' ');
  marker[0] = kEndMarker;
  return marker + (layout == IndexLayout::Decimal ? "0000" : "  ");
}

CreateResult createDatabase(const std::string& name, const std::vector<NewField>& fields, FileCalls& calls) {
  const CreateResult checked = checkFields(fields);
  if (checked.refusal != CreateRefusal::None) return checked;
  const char* const extensions[] = {".HDR", ".INX", ".DTA"};
  for (const char* extension : extensions) {
    const std::string existing = databaseFile(name, extension);
    if (fileExists(existing)) return {CreateRefusal::Exists, 0, existing};
  }
  CreatedFiles made{calls, {}};
  // The index first, locked, so that no editor opens the database while it is being made.
  std::optional<RecordFile> index = createNew(name + ".INX", FileRole::Index, calls, made);
  if (index) lockDatabase(*index, LockKind::Exclusive);
  std::optional<RecordFile> data = index ? createNew(name + ".DTA", FileRole::Data, calls, made) : std::nullopt;
  std::optional<RecordFile> header = data ? createNew(name + ".HDR", FileRole::Data, calls, made) : std::nullopt;
  if (!header) {
    const char* extension = !index ? ".INX" : !data ? ".DTA" : ".HDR";
    return {CreateRefusal::Exists, 0, name + extension};  // made meanwhile by someone else
  }
  fillSideFile(*header, headerText(fields));
  fillSideFile(*index, newIndexEndMarker(static_cast<int>(fields.size()), IndexLayout::Decimal));
  syncRecordFile(*data);
  syncDirectoryOf(calls, name + ".HDR", FileRole::Data);
  made.complete = true;
  return {};
}

}  // namespace tablorix
