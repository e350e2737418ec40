// The dimensions file.
#include "tpv_dimensions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "korv_gui.h"
#include "korv_io_replace.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_io_units.h"
#include "tpv_state.h"

namespace tpv {

namespace gui = korv::gui;

namespace {

struct Limit {
  int Dimension_Values::*field;
  const char* name;
  const char* comment;
};

const Limit limits[4] = {
    {&Dimension_Values::MaxPOINT, "MaxPOINT", "! Maximum number of data points per pattern"},
    {&Dimension_Values::MaxREFLX, "MaxREFLX", "! Maximum number of reflections"},
    {&Dimension_Values::MaxPARAM, "MaxPARAM", "! Maximum number of free parameters"},
    {&Dimension_Values::MaxOVERL, "MaxOVERL", "! Maximum number of reflections contributing to a point"},
};
constexpr const char* shorten_comment = "! Control the size of the window corresponding to the wpv2k program";

std::string rjust(const std::string& s, size_t n) { return s.size() >= n ? s : std::string(n - s.size(), ' ') + s; }

std::string pad(const std::string& s, size_t n) { return s.size() >= n ? s : s + std::string(n - s.size(), ' '); }

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

std::string fraction_text(double f) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", f);
  return b;
}

// The first item of a free-format read: the number ends at a blank, a
// comma, a slash or the end of the text; what follows is not read.
bool read_int(const std::string& text, int& v) {
  const char* s = text.c_str();
  char* end = nullptr;
  const long x = std::strtol(s, &end, 10);
  if (end == s) return false;
  if (*end != '\0' && *end != ' ' && *end != ',' && *end != '/') return false;
  if (x < -2147483647L || x > 2147483647L) return false;
  v = static_cast<int>(x);
  return true;
}

std::vector<std::string> standard_lines() {
  const Dimension_Values d;
  std::vector<std::string> lines;
  for (const Limit& l : limits) lines.push_back(pad(l.name, 10) + "=" + rjust(std::to_string(d.*l.field), 6) + "     " + l.comment);
  lines.push_back(std::string("shorten   =  0.7      ") + shorten_comment);
  return lines;
}

}  // namespace

std::string Dimension_File_Path() {
  const std::string suite = with_separator(trim(korv::os::get_environment("PRAVELIN")));
  return suite + "pravelin.dim";
}

void Read_Dimensions(const std::string& path, std::vector<std::string>& lines, Dimension_Values& v) {
  lines.clear();
  v = Dimension_Values{};
  // The first lines only, however long the file is: the rest is copied
  // back as it stands when the file is written.
  korv::io::read_file_records(
      path,
      [&](std::string_view record) {
        lines.push_back(rtrim(std::string(record)));
        return lines.size() < Dimension_Lines;
      },
      true);
  if (lines.size() < 4) {
    lines = standard_lines();
    return;
  }
  for (int i = 0; i < 4; ++i) {
    const std::string& l = lines[static_cast<size_t>(i)];
    const size_t e = l.find('='), f = l.find('!');
    int x = 0;
    if (e != std::string::npos && f != std::string::npos && f > e && read_int(l.substr(e + 1, f - e - 1), x))
      v.*limits[i].field = x;
  }
  for (size_t i = 4; i < lines.size(); ++i) {
    if (lines[i].find("shorten") == std::string::npos) continue;
    const size_t e = lines[i].find('=');
    if (e != std::string::npos) {
      const std::string t = lines[i].substr(e + 1);
      char* end = nullptr;
      const double x = std::strtod(t.c_str(), &end);
      if (end != t.c_str() && std::isfinite(x)) v.shorten = x;
    }
    break;
  }
}

void Put_Dimensions(std::vector<std::string>& lines, const Dimension_Values& v) {
  for (int i = 0; i < 4 && static_cast<size_t>(i) < lines.size(); ++i) {
    std::string& l = lines[static_cast<size_t>(i)];
    const std::string number = rjust(std::to_string(v.*limits[i].field), 7);
    const size_t e = l.find('='), f = l.find('!');
    // In place: the 7 columns after "=", blanks up to the column before "!".
    if (e != std::string::npos && f != std::string::npos && f > e && number.size() == 7 && f >= e + 9) {
      l = l.substr(0, e + 1) + pad(number, f - e - 2) + l.substr(f - 1);
      continue;
    }
    // Rebuilt: the name before "=" (the standard name when there is none),
    // the number, four blanks, the comment from "!" (the standard one).
    std::string name = e != std::string::npos ? l.substr(0, e) : std::string();
    if (trim(name).empty()) name = pad(limits[i].name, 10);
    const std::string comment =
        f != std::string::npos && (e == std::string::npos || f > e) ? l.substr(f) : std::string(limits[i].comment);
    const std::string digits = std::to_string(v.*limits[i].field);
    l = name + "=" + rjust(digits, std::max<size_t>(7, digits.size() + 1)) + "    " + comment;
  }
  for (size_t i = 4; i < lines.size(); ++i) {
    std::string& l = lines[i];
    if (l.find("shorten") == std::string::npos) continue;
    const size_t e = l.find('=');
    if (e == std::string::npos) break;
    // The fraction right-justified in the six columns from the second after
    // the "=", then a blank; the characters after them stay, so a longer
    // old value leaves its tail behind the blank, where a free-format read
    // of the line no longer reaches.  A character just after the "=" would
    // be read with the fraction ("shorten=0 0.600" reads 0): it is blanked.
    // A fraction of 100 or more is written whole.  A comment whose "!"
    // stands within those columns follows the fraction, not lost under it.
    const std::string field = rjust(fraction_text(v.shorten), 6) + " ";
    const size_t bang = l.find('!', e + 1);
    const std::string comment = bang != std::string::npos && bang < e + 2 + field.size() ? l.substr(bang) : "";
    if (!comment.empty()) l.resize(bang);
    if (l.size() < e + 2 + field.size()) l.resize(e + 2 + field.size(), ' ');
    if (l[e + 1] != ' ') l[e + 1] = ' ';
    l.replace(e + 2, field.size(), field);
    l += comment;
    break;
  }
}

bool Write_Dimensions(const std::string& path, const std::vector<std::string>& lines, std::string& reason) {
  // The lines after the first ones that were read are taken from the file
  // as it stands, one at a time, so a file of any length keeps them.
  std::string text;
  for (const std::string& l : lines) text += rtrim(l) + '\n';
  if (lines.size() < Dimension_Lines) return korv::io::write_file_replacing(path, text, reason);
  korv::io::Replacing_File out;
  if (!korv::io::begin_replacing(out, path, false, reason)) return false;
  bool ok = korv::io::replacing_write(out, text);
  size_t n = 0;
  const int status = korv::io::read_file_records(
      path,
      [&](std::string_view record) {
        if (++n <= Dimension_Lines) return true;
        ok = ok && korv::io::replacing_write(out, rtrim(std::string(record)) + '\n');
        return ok;
      },
      true);
  if (status != korv::io::io_ok && status != korv::io::io_no_file) {
    korv::io::abandon_replacing(out);
    reason = "cannot read " + path + ": " + korv::io::iostat_text(status);
    return false;
  }
  return korv::io::commit_replacing(out, reason);
}

void Dimensions_Dialog() {
  const std::string path = Dimension_File_Path();
  std::vector<std::string> lines;
  Dimension_Values v;
  Read_Dimensions(path, lines, v);
  if (!gui::dialog_load(101)) return;
  gui::dialog_put_integer(1048, v.MaxPOINT);
  gui::dialog_put_integer(1049, v.MaxREFLX);
  gui::dialog_put_integer(1050, v.MaxPARAM);
  gui::dialog_put_integer(1051, v.MaxOVERL);
  gui::dialog_put_real(1052, v.shorten, "(f8.3)");
  for (;;) {
    const int b = gui::dialog_show();
    if (b != 1) break;
    Dimension_Values n;
    bool read = gui::dialog_get_integer(1048, n.MaxPOINT) && gui::dialog_get_integer(1049, n.MaxREFLX) &&
                gui::dialog_get_integer(1050, n.MaxPARAM) && gui::dialog_get_integer(1051, n.MaxOVERL) &&
                gui::dialog_get_real(1052, n.shorten);
    gui::info_error();
    if (!read) {
      korv::Error_Message("A field holds no number.");
      continue;
    }
    Put_Dimensions(lines, n);
    std::string reason;
    if (!Write_Dimensions(path, lines, reason)) korv::Error_Message(reason);
    break;
  }
  gui::dialog_unload();
}

}  // namespace tpv
