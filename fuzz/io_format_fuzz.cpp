// Format texts and records from the fuzzer: the input is split at its first
// newline into a format text and a record.  The writer runs with a mix of
// arguments and the reader into a mix of targets; neither may crash, hang or
// touch memory out of bounds, and a bad format must come back as a status.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"

using namespace korv::io;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t nl = in.find('\n');
  const std::string_view fmt_text = in.substr(0, nl);
  const std::string_view record = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);

  const std::string text(record.substr(0, 16));
  const FmtArg args[] = {FmtArg(-12345), FmtArg(0.1f),  FmtArg(-2.5e-300), FmtArg(true),
                         FmtArg(text),   FmtArg(1e300), FmtArg(std::numeric_limits<double>::quiet_NaN()),
                         FmtArg(std::numeric_limits<int>::min()), FmtArg(""), FmtArg(-0.0)};
  for (size_t n : {size_t{0}, size_t{1}, size_t{3}, sizeof args / sizeof args[0]}) {
    std::vector<std::string> recs;
    const int st = format_records(fmt_text, std::span<const FmtArg>(args, n), recs);
    if (st != io_ok && st != io_bad_format) __builtin_trap();
  }

  int i = 0;
  float f = 0.0f;
  double d = 0.0;
  bool b = false;
  std::string s0, s3(3, ' '), s40(40, ' ');
  const FmtTarget targets[] = {i, d, s3, f, b, s0, s40, i, d};
  const std::string_view recs[] = {record, record.substr(record.size() / 2), std::string_view()};
  for (size_t n : {size_t{1}, size_t{4}, sizeof targets / sizeof targets[0]}) {
    const int st = read_formatted(recs, fmt_text, std::span<const FmtTarget>(targets, n));
    if (st != io_ok && st != io_end && st != io_bad_format && st != io_bad_value) __builtin_trap();
    if (s3.size() != 3 || s0.size() != 0 || s40.size() != 40) __builtin_trap();
  }
  read_record(record, fmt_text, std::span<const FmtTarget>(targets, 3));
  read_list_real(record, d);
  read_list_int(record, i);
  return 0;
}
