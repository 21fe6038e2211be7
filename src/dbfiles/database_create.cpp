#include "dbfiles/database_create.h"

#include <algorithm>
#include <cerrno>

#include "common/case_folding.h"
#include "common/failure.h"
#include "common/utf8.h"
#include "dbfiles/change_record.h"
#include "dbfiles/database_open.h"
#include "dbfiles/database_settle.h"
#include "dbfiles/field_table.h"
#include "dbfiles/file_names.h"
#include "dbfiles/file_ops.h"
#include "dbfiles/index_file.h"

namespace tablorix {

namespace {

// Creates the file, which must not exist; nothing when it does. Its name is synced with the
// others' before the commit.
std::optional<RecordFile> createNew(const std::string& path, FileRole role, FileCalls& calls) {
  try {
    return createScratchFile(path, role, calls);
  } catch (const Failure& f) {
    if (f.code == EEXIST) return std::nullopt;
    throw;
  }
}

// The journal of the creation, made new and locked, so that no one takes a --create in
// progress for one cut short; its description synced, then its name (as every change's).
RecordFile describeCreation(const DatabaseFileNames& files, const ChangeRecord& r, FileCalls& calls) {
  RecordFile journal = createScratchFile(changeRecordPath(files.index), FileRole::Index, calls);
  try {
    lockDatabase(journal, LockKind::Exclusive);  // made new just now: no one else holds it
    fillJournal(journal, describedText(r));
    syncDirectoryOf(calls, journal.path, FileRole::Index);
  } catch (const Failure&) {
    calls.unlink(journal.path.c_str());  // nothing was done yet; the failure told is the write's
    throw;
  }
  return journal;
}

// The three files made and filled, the directory synced, the journal committed; the file that
// someone else made meanwhile, if any.
std::optional<std::string> makeFiles(const DatabaseFileNames& files, const ChangeRecord& r, const Text& header,
                                     RecordFile& journal, RecordFile& index, FileCalls& calls) {
  std::optional<RecordFile> made = createNew(files.index, FileRole::Index, calls);
  if (!made) return files.index;
  index = std::move(*made);
  std::optional<RecordFile> data = createNew(files.data, FileRole::Data, calls);
  if (!data) return files.data;
  std::optional<RecordFile> headerFile = createNew(files.header, FileRole::Header, calls);
  if (!headerFile) return files.header;
  fillSideFile(*headerFile, header);  // the data file is made empty: nothing of it to sync
  syncDirectoryOf(calls, files.header, FileRole::Header);
  const Text described = describedText(r);
  writeRecordsAt(journal, static_cast<long>(described.size()) + 1, committedText(r).substr(described.size()));
  syncRecordFile(journal);  // the commit point
  return std::nullopt;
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

CreateResult newFieldFault(const std::vector<NewField>& fields, size_t i, const CodePage& cp) {
  const int field = static_cast<int>(i) + 1;
  const NewField& f = fields[i];
  if (f.width < 0 || f.width > kMaxFieldWidth) return {CreateRefusal::FieldWidth, field};
  if (trimBlanks(f.name).empty()) return {CreateRefusal::EmptyName, field};
  if (!headerReadsBack(f.name)) return {CreateRefusal::FieldName, field};
  for (size_t k = 0; k < i; ++k)
    if (sameFieldName(fields[k].name, f.name, cp)) return {CreateRefusal::SameName, field, static_cast<int>(k) + 1};
  return {};
}

CreateResult checkNewFields(const std::vector<NewField>& fields, const CodePage& cp) {
  if (fields.empty() || fields.size() > static_cast<size_t>(kMaxFields)) return {CreateRefusal::FieldCount};
  for (size_t i = 0; i < fields.size(); ++i)
    if (const CreateResult fault = newFieldFault(fields, i, cp); fault.refusal != CreateRefusal::None) return fault;
  return {};
}

Text newHeaderText(const std::vector<NewField>& fields) {
  Text out;
  for (const NewField& f : fields) out += f.name + "\r\n" + std::to_string(f.width) + "\r\n";
  return out;
}

bool sameFieldName(std::string_view a, std::string_view b, const CodePage& cp) {
  return sameFolded(toUtf8(cp, trimBlanks(a)), toUtf8(cp, trimBlanks(b)));
}

CreateResult createDatabase(const std::string& name, const std::vector<NewField>& fields, const CodePage& cp,
                            FileCalls& calls, Settled& settled, IndexLayout layout) {
  const CreateResult checked = checkNewFields(fields, cp);
  if (checked.refusal != CreateRefusal::None) return checked;
  // Opened as every writer opens: a --create of the name cut short is undone first.
  Database db;
  const LoadRefusal opened = openDatabaseFiles(db, name, OpenOptions{calls}, settled);
  if (opened == LoadRefusal::InUse) return {CreateRefusal::InUse};
  const DatabaseFileNames files{name + ".HDR", name + ".INX", name + ".DTA"};
  for (const std::string* path : {&files.header, &files.index, &files.data}) {
    const std::string existing = existingInAnyCase(*path, calls);
    if (!existing.empty()) return {CreateRefusal::Exists, 0, 0, existing};
  }
  const Text header = newHeaderText(fields);
  ChangeRecord r;
  r.header = ChangeRecord::Header::Make;
  r.headerLength = static_cast<long>(header.size());
  r.data = ChangeRecord::Data::Make;
  r.index = ChangeRecord::Index::Make;
  r.entries = newIndexEndMarker(static_cast<int>(fields.size()), layout);
  RecordFile journal;
  try {
    journal = describeCreation(files, r, calls);
  } catch (const Failure& f) {
    if (f.code == EEXIST) return {CreateRefusal::InUse};  // another --create began meanwhile
    throw;
  }
  RecordFile index;  // none yet: made by makeFiles
  index.path = files.index;
  index.calls = &calls;
  std::optional<std::string> taken;
  try {
    taken = makeFiles(files, r, header, journal, index, calls);
  } catch (const Failure&) {
    taken = std::nullopt;
    std::vector<std::string> said;  // its own files, which it knows
    try {
      takeBackChange(files, r, index, nullptr, TakeBack::OwnWork, said);
    } catch (const Failure&) {
      // Left to the next opener, whom the journal tells; the failure told is the first.
    }
    throw;
  }
  if (taken) {
    std::vector<std::string> said;
    takeBackChange(files, r, index, nullptr, TakeBack::OwnWork, said);
    return {CreateRefusal::Exists, 0, 0, *taken};  // made meanwhile by someone else
  }
  CreateResult result;
  try {
    finishChange(files, r, index);
  } catch (const Failure& f) {
    result.afterCommit = f;
  }
  return result;
}

}  // namespace tablorix
