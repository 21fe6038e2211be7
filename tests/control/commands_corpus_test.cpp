// The databases of the fuzz corpus through the commands: each is checked and exported without a
// crash, and once repaired it checks clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "control/commands/data_commands.h"
#include "dbfiles/database_check.h"
#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> corpus(const std::string& target) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(fs::path(TABLORIX_FUZZ_CORPUS) / target)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// json: the export as JSON, with the deleted records.
int run(const std::string& command, const std::string& name, bool json = false) {
  CommandLine line;
  line.action = Action::RunCommand;
  line.command = dataCommandNamed(command);
  if (json) {
    line.give(line.command->option, "json");
    line.give(*optionNamed("with-deleted"));
  }
  line.operands = {name};
  StringOutput out, err;
  const int status = runDataCommand(line, out, err, systemFileCalls());
  EXPECT_TRUE(status >= 0 && status <= 2) << status;
  // A refusal or failure says why; the check's findings go with its results.
  if (status != 0) {
    EXPECT_FALSE((command == "check" ? out : err).text.empty());
  }
  return status;
}

void checkExportAndRepair(const FileDir& d, const std::string& what) {
  SCOPED_TRACE(what);
  run("check", d.sales());
  for (const bool json : {false, true}) run("export", d.sales(), json);
  if (run("repair", d.sales()) != 0) return;
  // Repaired, the database checks clean: the data file's odd length included.
  for (const CheckFinding& f : checkDatabase(d.sales(), defaultCodePage(), systemFileCalls()).findings) ADD_FAILURE() << f.file << ": " << f.text;
}

TEST(CommandsOnTheFuzzCorpus, HeadersAreCheckedExportedAndRepaired) {
  for (const std::string& file : corpus("header")) {
    FileDir d;
    std::ifstream in(file, std::ios::binary);
    d.write("SALES.HDR", std::string(std::istreambuf_iterator<char>(in), {}));
    d.write("SALES.INX", "ABCD0001EFGH0002\\       ");
    d.write("SALES.DTA", std::string(40, 'x') + std::string(20, '/'));
    checkExportAndRepair(d, file);
  }
}

// The index target's input: a byte for the field count, three more and two key characters per
// field, then the index file.
TEST(CommandsOnTheFuzzCorpus, IndexesAreCheckedExportedAndRepaired) {
  for (const std::string& file : corpus("index")) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const int count = 1 + (bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0])) % kMaxFields;
    FileDir d;
    d.write("SALES.HDR", headerFile(std::vector<FieldSpec>(static_cast<size_t>(count), {"F", 2})));
    d.write("SALES.INX", bytes.size() > static_cast<size_t>(4 + 2 * count) ? bytes.substr(static_cast<size_t>(4 + 2 * count)) : "");
    std::string data;
    for (int r = 0; r < 5; ++r) data += std::string(static_cast<size_t>(2 * count), static_cast<char>('a' + r)) + " ";
    d.write("SALES.DTA", data);
    checkExportAndRepair(d, file);
  }
}

}  // namespace
}  // namespace tablorix::testing
