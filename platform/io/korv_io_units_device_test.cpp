// Units connected to a device of the caller's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units_device.h"

namespace korv::io {
namespace korv_io_units_device_test {

TEST(IoUnitDevice, RecordsGoThroughTheDeviceAndBegunRecordsWaitForTheirEnd) {
  std::vector<std::string> answers = {"0.25 0 0\r", "5"};
  std::vector<std::string> written;
  size_t next = 0;
  UnitDevice d;
  d.name = "console";
  d.read = [&](std::string& line) {
    if (next >= answers.size()) return io_end;
    line = answers[next++];
    return io_ok;
  };
  d.write = [&](std::string_view line) {
    written.emplace_back(line);
    return io_ok;
  };
  ASSERT_EQ(open_unit_device(20, d), io_ok);
  EXPECT_EQ(unit_name(20), "console");
  std::string line = "x";
  ASSERT_EQ(read_line(20, line), io_ok);
  EXPECT_EQ(line, "0.25 0 0");  // the record end's carriage return goes
  ASSERT_EQ(read_line(20, line), io_ok);
  EXPECT_EQ(line, "5");
  EXPECT_EQ(read_line(20, line), io_end);
  EXPECT_EQ(line, "");
  EXPECT_EQ(write_text(20, " => Enter the step: "), io_ok);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(write_line(20, "0.01"), io_ok);
  EXPECT_EQ(write_text(20, "held"), io_ok);
  EXPECT_EQ(close_unit(20), io_ok);  // the begun record is written at the close
  EXPECT_EQ(written, (std::vector<std::string>{" => Enter the step: 0.01", "held"}));

  // One direction only; a refused write of the device is the write's status.
  UnitDevice in_only;
  in_only.read = d.read;
  ASSERT_EQ(open_unit_device(21, in_only), io_ok);
  EXPECT_EQ(write_line(21, "no"), io_write_error);
  UnitDevice failing;
  failing.write = [](std::string_view) { return io_write_error; };
  ASSERT_EQ(open_unit_device(22, failing), io_ok);
  EXPECT_EQ(read_line(22, line), io_wrong_direction);
  EXPECT_EQ(write_line(22, "gone"), io_write_error);
  close_unit(21);
  close_unit(22);
  EXPECT_EQ(open_unit_device(-1, d), io_bad_unit);
}

// A device that writes formatted records of its own (a console echoing to
// a log) while a formatted write of several records goes through it: each
// write keeps its own records.
TEST(IoUnitDevice, FormattedWriteFromTheDeviceKeepsBothWrites) {
  std::vector<std::string> shown;
  UnitDevice d;
  d.write = [&](std::string_view line) {
    shown.emplace_back(line);
    return write_fmt(24, "(a,i2,/,a)", "echo", static_cast<int>(shown.size()), "--");
  };
  ASSERT_EQ(open_unit_device(23, d), io_ok);
  ASSERT_EQ(open_unit_memory(24), io_ok);
  EXPECT_EQ(write_fmt(23, "(a,i3,/,a,f5.2,/,a)", "first", 1, "second", 2.5, "third"), io_ok);
  EXPECT_EQ(shown, (std::vector<std::string>{"first  1", "second 2.50", "third"}));
  EXPECT_EQ(memory_contents(24), "echo 1\n--\necho 2\n--\necho 3\n--\n");
  close_unit(23);
  close_unit(24);
}

TEST(IoUnitDevice, StandardUnitsReconnectToTheirStreams) {
  UnitDevice d;
  d.name = "console";
  d.read = [](std::string&) { return io_end; };
  ASSERT_EQ(open_unit_device(stdin_unit, d), io_ok);
  EXPECT_EQ(unit_name(stdin_unit), "console");
  ASSERT_EQ(reconnect_standard_unit(stdin_unit), io_ok);
  EXPECT_EQ(unit_name(stdin_unit), "stdin");
  EXPECT_EQ(write_line(stdin_unit, "x"), io_write_error);  // input only, as at start
  EXPECT_EQ(reconnect_standard_unit(7), io_bad_unit);
}

}  // namespace korv_io_units_device_test

}  // namespace korv::io
