#include "control/error_report.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tablorix {
namespace {

TEST(ErrorReport, TheLineAndWhatStandardErrorSaysOfTheFile) {
  const struct {
    Failure failure;
    const char* line;
    const char* fileMessage;
  } cases[] = {
      {{ENOENT, site::HeaderOpen, "SALES.HDR"}, "Error  2  occurred at line 100 ", "SALES.HDR: No such file or directory"},
      {{ENOSPC, site::DataWrite, "data/SALES.DTA"}, "Error  28  occurred at line 302 ",
       "data/SALES.DTA: No space left on device"},
      {{failure_code::OutOfRange, site::IndexNumberRange, "SALES.INX"}, "Error  1001  occurred at line 203 ",
       "SALES.INX: a number outside -32768..32767"},
      {{failure_code::BadRecordNumber, site::DataRecordNumber, "SALES.DTA"}, "Error  1002  occurred at line 303 ",
       "SALES.DTA: a record number below 1"},
      {{failure_code::ItemMissing, site::HeaderWidthMissing, "SALES.HDR"}, "Error  1003  occurred at line 102 ",
       "SALES.HDR: the header ends after a field name, without its width"},
      {{ENOTTY, site::TerminalStart, ""}, "Error  25  occurred at line 400 ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorReportText(c.failure), c.line) << c.line;
    EXPECT_EQ(failureFileMessage(c.failure), c.fileMessage) << c.line;
  }
}

}  // namespace
}  // namespace tablorix
