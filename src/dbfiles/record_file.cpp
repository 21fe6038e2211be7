#include "dbfiles/record_file.h"
#include <string>

#include <stdexcept>

namespace tablorix {

[[noreturn]] static void notBuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
void openRecordFile(RecordFile&, const std::string&, int, int) { notBuilt("openRecordFile"); }
Text readRecordAt(RecordFile&, long) { notBuilt("readRecordAt"); }
Text readRecordsAt(RecordFile&, long, long) { notBuilt("readRecordsAt"); }
void writeRecordAt(RecordFile&, long, const Text&) { notBuilt("writeRecordAt"); }
void syncRecordFile(RecordFile&) { notBuilt("syncRecordFile"); }
void closeRecordFile(RecordFile& f) { f.fd = -1; }
bool isOpen(const RecordFile& f) { return f.fd >= 0; }

}  // namespace tablorix
