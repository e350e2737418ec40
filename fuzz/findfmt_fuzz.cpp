// Fuzz target of the free-format line reader.  Input: one control byte, a
// field-type string up to the first newline, then data lines.  Even control
// bytes hand each line to FindFMT directly (Lun < 1), odd ones read the lines
// from an in-memory unit.  When FindFMT succeeds the line is read with the
// format it built.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace {

constexpr int kUnit = 77;
constexpr int kDebugUnit = 78;

void check_state() {
  const korv::FindFMT_Message_Type& m = korv::FindFMT_Messages;
  if (m.nlines < 0 || m.nlines > 5 || m.txt.size() != 5) __builtin_trap();
  for (int k = 1; k <= 5; ++k)
    if (m.txt(k).size() != 132) __builtin_trap();
}

// Reads the items of a successful call with its format.
void read_items(const std::string& line, std::string_view fields, const std::string& fmt) {
  const int n = korv::len_trim(fields);
  std::vector<int> ints(static_cast<size_t>(n));
  std::vector<float> reals(static_cast<size_t>(n));
  std::vector<std::string> words(static_cast<size_t>(n), std::string(14, ' '));
  std::vector<korv::io::FmtTarget> t;
  for (int k = 0; k < n; ++k) {
    const char c = fields[static_cast<size_t>(k)];
    if (c == 'i' || c == 'I') {
      t.emplace_back(ints[static_cast<size_t>(k)]);
    } else if (c == 'f' || c == 'F') {
      t.emplace_back(reals[static_cast<size_t>(k)]);
    } else {
      t.emplace_back(words[static_cast<size_t>(k)]);
    }
  }
  const int t_fmt = korv::len_trim(fmt);
  if (t_fmt < 2 || fmt[0] != '(' || fmt[static_cast<size_t>(t_fmt - 1)] != ')') __builtin_trap();
  korv::io::read_record(line, fmt, t);
}

void one_call(int lun, std::string& line, std::string_view fields, std::string& fmt, bool debug) {
  if (debug)
    korv::FindFMT(lun, line, fields, fmt, kDebugUnit);
  else
    korv::FindFMT(lun, line, fields, fmt);
  check_state();
  if (korv::FindFMT_Error_Code == 0) read_items(line, fields, fmt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t mode = data[0];
  const size_t line_len = data[1];                // declared length of aLine, 0..255
  const size_t fmt_len = 4 + data[2] * 2u;        // FMTstring, 4..514
  std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  const size_t nl = rest.find('\n');
  const std::string_view fields = rest.substr(0, nl);
  const std::string_view text = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);

  std::string fmt(fmt_len, ' ');
  std::string line(line_len, ' ');
  korv::init_findfmt();

  int n_col = 0;
  korv::NumCol_from_NumFmt(fields, n_col);
  korv::init_err_string();

  const bool debug = (mode & 2) != 0;
  if (debug) korv::io::open_unit_memory(kDebugUnit);
  if (mode & 1) {
    korv::io::open_unit_text(kUnit, text);
    // Every call takes at least one record, so the loop ends at the end of the text.
    for (size_t calls = 0; calls <= text.size() + 1; ++calls) {
      one_call(kUnit, line, fields, fmt, debug);
      if (korv::FindFMT_Error_Code != 0) break;
    }
    korv::io::close_unit(kUnit);
  } else {
    size_t pos = 0;
    while (pos <= text.size()) {
      size_t e = text.find('\n', pos);
      if (e == std::string_view::npos) e = text.size();
      line = korv::fixed_text(text.substr(pos, e - pos), line_len);
      one_call(0, line, fields, fmt, debug);
      pos = e + 1;
    }
  }
  if (debug) korv::io::close_unit(kDebugUnit);
  return 0;
}
