#include "rows/input_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "dbfiles/unit_support.h"

namespace tablorix::testing {
namespace {

// Standard input read from a pipe a writer fills, for as long as the owner lives.
struct PipedStandardInput {
  int saved = dup(STDIN_FILENO);
  std::thread writer;
  explicit PipedStandardInput(std::string bytes) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    writer = std::thread([fd = ends[1], bytes = std::move(bytes)] {
      for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      close(fd);
    });
  }
  ~PipedStandardInput() {
    writer.join();
    dup2(saved, STDIN_FILENO);
    close(saved);
  }
};

TEST(InputFile, ReadsAFileOrStandardInputWhole) {
  FileDir d;
  const std::string rows = "LASTNAME,CITY\r\n" + std::string(200000, 'x') + ",Rome\r\n";
  d.write("rows.csv", rows);
  d.write("empty.csv", "");
  EXPECT_EQ(InputFile(d.path("rows.csv")).bytes(), rows);
  EXPECT_EQ(InputFile(d.path("empty.csv")).bytes(), "");
  // More than a pipe holds at once, so that it is read on to the end.
  PipedStandardInput piped(rows);
  const InputFile standardInput("-");
  EXPECT_EQ(standardInput.path(), "-");
  EXPECT_EQ(standardInput.bytes(), rows);
}

TEST(InputFile, OneThatCannotBeOpenedOrReadIsAFailureNamingIt) {
  FileDir d;
  std::filesystem::create_directory(d.dir.path / "folder");
  const struct {
    std::string path;
    int code;
  } cases[] = {{d.path("none.csv"), ENOENT}, {d.path("folder"), EISDIR}, {"/dev/zero", EFBIG}};  // no end to it
  for (const auto& c : cases) {
    try {
      InputFile in(c.path);
      ADD_FAILURE() << c.path << ": read";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, c.code) << c.path;
      EXPECT_EQ(f.location, site::InputRead) << c.path;
      EXPECT_EQ(f.file, c.path);
    }
  }
}

}  // namespace
}  // namespace tablorix::testing
