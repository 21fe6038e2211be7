#include "dbfiles/index_table.h"
#include <string>

#include <stdexcept>

namespace tablorix {

[[noreturn]] static void notBuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
void probeIndexLayout(Program&, const Text&, int) { notBuilt("probeIndexLayout"); }
void loadIndexTable(Program&, const Text&) { notBuilt("loadIndexTable"); }
void rewriteIndexFile(Program&) { notBuilt("rewriteIndexFile"); }
const Text& entryAt(const Program&, int) { notBuilt("entryAt"); }
int entryRecordNumber(const Program&, const Text&) { notBuilt("entryRecordNumber"); }
bool isEndMarker(const Text& e) { return !e.empty() && e[0] == kEndMarker; }
bool isDeleted(const Text& e) { return !e.empty() && e[0] == kDeletedMarker; }
bool isLive(const Program&, const Text&) { notBuilt("isLive"); }
int appendIndexEntry(Program&) { notBuilt("appendIndexEntry"); }
void setEntryKeys(Program&, int) { notBuilt("setEntryKeys"); }
void markEntryDeleted(Program&, int) { notBuilt("markEntryDeleted"); }

}  // namespace tablorix
