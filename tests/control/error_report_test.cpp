/*
 * Checks the two texts made from a Failure: errorReportText gives a line with the code and the
 * place, failureFileMessage the file and the cause in words. One table runs both over the same
 * failures, from system errors to the program's own codes from 1001 up.
 */
#include "control/error_report.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tablorix {
namespace {

TEST(ErrorReport, TheLineAndWhatStandardErrorSaysOfTheFile) {
  const struct {
    Failure failure;
    // The double blanks around the code and the blank at the end belong to the expected line,
    // which is compared exactly.
    const char* line;
    // Empty when the failure names no file, as in the EIO case. The wording can depend on the
    // place as well as the code: 1001 speaks of a record number at 203 and of a width at 103. A
    // fourth item in a failure names where the changes were kept; without it that clause is left
    // out.
    const char* fileMessage;
  } cases[] = {
      {{ENOENT, site::HeaderOpen, "SALES.HDR"}, "Error  2  occurred at line 100 ", "SALES.HDR: No such file or directory"},
      {{ENOSPC, site::DataWrite, "data/SALES.DTA"}, "Error  28  occurred at line 302 ",
       "data/SALES.DTA: No space left on device"},
      {{EIO, site::DataSync, ""}, "Error  5  occurred at line 304 ", ""},
      {{failure_code::OutOfRange, site::IndexNumberRange, "SALES.INX"}, "Error  1001  occurred at line 203 ",
       "SALES.INX: a record number outside -32768..32767"},
      {{failure_code::OutOfRange, site::HeaderWidthRange, "SALES.HDR"}, "Error  1001  occurred at line 103 ",
       "SALES.HDR: a width outside -32768..32767"},
      {{failure_code::BadRecordNumber, site::DataRecordNumber, "SALES.DTA"}, "Error  1002  occurred at line 303 ",
       "SALES.DTA: a record number below 1"},
      {{failure_code::ItemMissing, site::HeaderWidthMissing, "SALES.HDR"}, "Error  1003  occurred at line 102 ",
       "SALES.HDR: the header ends after a field name, without its width"},
      {{failure_code::NotARegularFile, site::HeaderOpen, "SALES.HDR"}, "Error  1004  occurred at line 100 ",
       "SALES.HDR: not a regular file"},
      {{failure_code::UnsafeLink, site::DataOpen, "SALES.DTA"}, "Error  1005  occurred at line 300 ",
       "SALES.DTA: symbolic link not owned by you or by the file's owner"},
      {{failure_code::FileReplaced, site::DataWrite, "SALES.INX", "SALES.DTA.SAVED and SALES.INX.SAVED"},
       "Error  1006  occurred at line 302 ",
       "SALES.INX: replaced or removed while open, so not written; the changes are kept in SALES.DTA.SAVED and "
       "SALES.INX.SAVED"},
      {{failure_code::FileReplaced, site::IndexWrite, "SALES.INX"}, "Error  1006  occurred at line 202 ",
       "SALES.INX: replaced or removed while open, so not written"},
      {{failure_code::ForeignJournal, site::IndexOpen, "SALES.INX.JOURNAL"}, "Error  1007  occurred at line 200 ",
       "SALES.INX.JOURNAL: journal of a rewrite cut short, owned by neither you nor the index's owner"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorReportText(c.failure), c.line) << c.line;
    EXPECT_EQ(failureFileMessage(c.failure), c.fileMessage) << c.line;
  }
}

}  // namespace
}  // namespace tablorix
