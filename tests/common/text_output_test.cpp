/*
 * Checks the two outputs' stream operators: a StringOutput gathers texts and numbers in its text
 * member, while a DescriptorOutput passes them to a file descriptor and throws a Failure when a
 * write fails.
 */
#include "common/text_output.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>

#include "common/failure.h"

namespace tablorix {
namespace {

TEST(TextOutput, TextsAndNumbersInOrder) {
  StringOutput out;
  out << "records: " << 3999 << ", " << std::string("free ") << -12L << " " << LONG_MIN;
  EXPECT_EQ(out.text, "records: 3999, free -12 -9223372036854775808");
}

TEST(TextOutput, ADescriptorGetsEveryByteAndAFailingWriteIsAFailure) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  DescriptorOutput out(pipeEnds[1], "standard output");
  // The 1001 bytes fit in the pipe's buffer, so writing them ends although nothing reads yet.
  out << std::string(1000, 'x') << "y";
  close(pipeEnds[1]);
  std::string read(2000, '\0');
  EXPECT_EQ(::read(pipeEnds[0], read.data(), read.size()), 1001);
  close(pipeEnds[0]);

  DescriptorOutput closed(-1, "standard output");
  try {
    closed << "x";
    ADD_FAILURE() << "written to no descriptor";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code, EBADF);
    EXPECT_EQ(f.location, site::OutputWrite);
    EXPECT_EQ(f.file, "standard output");
  }
}

}  // namespace
}  // namespace tablorix
