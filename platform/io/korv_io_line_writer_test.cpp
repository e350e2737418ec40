/*
 * Tests a run of records against in-memory units, reading back both the text and the kept status.
 * Each case uses its own unit numbers, and the units it opens are closed again, so the cases do
 * not meet.
 */
#include "korv_io_line_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace korv::io {
namespace korv_io_line_writer_test {

TEST(LineWriter, WritesLinesAndFormattedRecords) {
  ASSERT_EQ(open_unit_memory(31), io_ok);
  Line_Writer w{31};
  w.put("first");
  w.put_fmt("(a,i3)", "n=", 7);
  const FmtArg row[] = {FmtArg(1.5f), FmtArg(2)};
  w.put_formatted("(f4.1,i2)", row);
  EXPECT_EQ(w.ios, io_ok);
  EXPECT_EQ(memory_contents(31), "first\nn=  7\n 1.5 2\n");
  EXPECT_EQ(close_unit(31), io_ok);
}

// The status of the run is the first failure, whatever follows it.
TEST(LineWriter, KeepsTheFirstFailedStatus) {
  // The case needs a unit that nothing has connected, so that the first put fails by itself.
  ASSERT_FALSE(unit_connected(32));
  Line_Writer w{32};
  w.put("to no file");
  EXPECT_EQ(w.ios, io_not_connected);
  w.keep(io_write_error);
  w.put_fmt("(i2)", 1);
  EXPECT_EQ(w.ios, io_not_connected);

  Line_Writer bad{-4};  // no unit has a negative number
  bad.put("x");
  EXPECT_EQ(bad.ios, io_not_connected);

  ASSERT_EQ(open_unit_memory(33), io_ok);
  Line_Writer m{33};
  // A kept io_ok leaves the run open to a later failure, so io_write_error is still recorded
  // below. A failed status does not stop later records, which is why both lines are in the memory.
  m.keep(io_ok);
  m.put("kept");
  m.keep(io_write_error);
  m.put("written after the failure");
  EXPECT_EQ(m.ios, io_write_error);
  EXPECT_EQ(memory_contents(33), "kept\nwritten after the failure\n");
  EXPECT_EQ(close_unit(33), io_ok);
}

TEST(LineWriter, OffWritesNothingAndKeepsNoStatus) {
  ASSERT_EQ(open_unit_memory(34), io_ok);
  Line_Writer w{34};
  w.off = true;
  w.put("never");
  w.put_fmt("(i3)", 5);
  const FmtArg one[] = {FmtArg(1)};
  w.put_formatted("(i3)", one);
  EXPECT_EQ(w.ios, io_ok);
  EXPECT_EQ(memory_contents(34), "");
  EXPECT_EQ(close_unit(34), io_ok);

  // The unit is still -1 here, so a put that got past off would leave a failed status.
  Line_Writer none;
  none.off = true;
  none.put("no unit");
  EXPECT_EQ(none.ios, io_ok);
}

}  // namespace korv_io_line_writer_test

}  // namespace korv::io
