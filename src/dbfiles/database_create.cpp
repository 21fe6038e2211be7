#include "dbfiles/database_create.h"

#include <algorithm>
#include <cerrno>

#include "common/failure.h"
#include "dbfiles/cut_short_run.h"
#include "dbfiles/field_table.h"
#include "dbfiles/file_names.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_file.h"
#include "dbfiles/intent_file.h"

namespace tablorix {

namespace {

// The files made so far, removed again unless the creation completes, and the intent last,
// once they are all gone: what cannot be removed the next opener removes, whom the intent tells.
struct CreatedFiles {
  FileCalls& calls;
  RecordFile intent;
  std::vector<std::string> paths;
  bool complete = false;
  ~CreatedFiles() {
    if (complete || !intent.fd.isOpen()) return;
    bool allGone = true;
    for (const std::string& p : paths) allGone = (calls.unlink(p.c_str()) == 0 || errno == ENOENT) && allGone;
    try {
      if (!allGone) return;
      if (!paths.empty()) syncDirectoryOf(calls, intent.path, FileRole::Data);  // their removal lasts before the intent's
      removeIntent(intent);
    } catch (const Failure&) {
      // The failure told is the one that stopped the creation.
    }
  }
};

// What a --create of the name cut short left is undone before the name is looked at; InUse
// while another --create of it runs, or the database it made is open.
CreateRefusal undoCutShortCreate(const DatabaseFileNames& files, FileCalls& calls) {
  if (!fileExists(intentPath(files.data), calls)) return CreateRefusal::None;
  RecordFile index = openRecordFileForReading(files.index, 0, FileRole::Index, calls);
  if (lockDatabase(index, LockKind::Exclusive) == LockResult::InUse) return CreateRefusal::InUse;
  return settleCutShortRun(files, index) == CutShortRun::InUse ? CreateRefusal::InUse : CreateRefusal::None;
}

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

CreateResult checkNewFields(const std::vector<NewField>& fields) {
  if (fields.empty() || fields.size() > static_cast<size_t>(kMaxFields)) return {CreateRefusal::FieldCount};
  for (size_t i = 0; i < fields.size(); ++i) {
    const int field = static_cast<int>(i) + 1;
    if (fields[i].width < 0 || fields[i].width > kMaxFieldWidth) return {CreateRefusal::FieldWidth, field};
    if (trimBlanks(fields[i].name).empty()) return {CreateRefusal::EmptyName, field};
    if (!headerReadsBack(fields[i].name)) return {CreateRefusal::FieldName, field};
    for (size_t k = 0; k < i; ++k)
      if (sameFieldName(fields[k].name, fields[i].name)) return {CreateRefusal::SameName, field, static_cast<int>(k) + 1};
  }
  return {};
}

Text newHeaderText(const std::vector<NewField>& fields) {
  Text out;
  for (const NewField& f : fields) out += f.name + "\r\n" + std::to_string(f.width) + "\r\n";
  return out;
}

bool sameFieldName(std::string_view a, std::string_view b) { return equalIgnoringCase(trimBlanks(a), trimBlanks(b)); }

CreateResult createDatabase(const std::string& name, const std::vector<NewField>& fields, FileCalls& calls,
                            IndexLayout layout) {
  const CreateResult checked = checkNewFields(fields);
  if (checked.refusal != CreateRefusal::None) return checked;
  const DatabaseFileNames files{name + ".HDR", name + ".INX", name + ".DTA"};
  if (const CreateRefusal r = undoCutShortCreate(files, calls); r != CreateRefusal::None) return {r};
  for (const std::string* path : {&files.header, &files.index, &files.data}) {
    const std::string existing = existingInAnyCase(*path, calls);
    if (!existing.empty()) return {CreateRefusal::Exists, 0, 0, existing};
  }
  const Text header = newHeaderText(fields);
  const Text marker = newIndexEndMarker(static_cast<int>(fields.size()), layout);
  CreatedFiles made{calls, {}, {}};
  try {
    made.intent = writeIntent(files.data, Intent{Intent::Run::Create, -1, static_cast<long>(header.size()),
                                                 static_cast<long>(marker.size())}, {}, calls);
  } catch (const Failure& f) {
    if (f.code == EEXIST) return {CreateRefusal::InUse};  // another --create began meanwhile
    throw;
  }
  // The index first, locked, so that no editor opens the database while it is being made.
  std::optional<RecordFile> index = createNew(files.index, FileRole::Index, calls, made);
  if (index) lockDatabase(*index, LockKind::Exclusive);
  std::optional<RecordFile> data = index ? createNew(files.data, FileRole::Data, calls, made) : std::nullopt;
  std::optional<RecordFile> headerFile = data ? createNew(files.header, FileRole::Data, calls, made) : std::nullopt;
  if (!headerFile) {
    const std::string& taken = !index ? files.index : !data ? files.data : files.header;
    return {CreateRefusal::Exists, 0, 0, taken};  // made meanwhile by someone else
  }
  fillSideFile(*headerFile, header);
  fillSideFile(*index, marker);
  syncRecordFile(*data);
  syncDirectoryOf(calls, files.header, FileRole::Data);
  removeIntent(made.intent);  // the commit point
  made.complete = true;
  return {};
}

}  // namespace tablorix
