// propscan: the propagation vector of a modulated structure from the
// positions of its satellite reflections.
// propscan [FILE]: reads FILE (FILE.sat when it has no extension), writes
// the report FILE.kup; without an argument it asks for both names.  The
// report is created empty before the search and each line is appended as
// it is made, so a run that stops early leaves the report so far.
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "propscan_search.h"

namespace {

void say(const std::string& line) { std::cout << line << '\n'; }

std::string trim_right(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

int finish(int status) {
  say("");
  say(" => Press <enter> to finish ");
  std::string answer;
  std::getline(std::cin, answer);  // the end of the input ends it too
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: propscan [FILE[.sat]]\n"
                "Searches the propagation vector that indexes the satellite positions of FILE and\n"
                "writes the report FILE.kup; without FILE it asks for the input and output names.\n"
                "NSOL is at most %d.\n",
                propscan::Max_Solutions);
    return 0;
  }
  for (const char* l : {"", "", "   *******************************************", "   *            PROGRAM PROPSCAN             *",
                        "   *******************************************", "   (Pravelin suite, December 2026)", ""})
    say(l);
  std::string input, output;
  if (!args.empty()) {
    const std::string a = trim_right(args[0]);
    // A dot anywhere makes the argument the input itself; the report takes
    // the file's own part of it, so that a dot in a folder name is no
    // extension of the report.
    if (a.find('.') != std::string::npos) {
      input = a;
      output = korv::has_extension(a) ? korv::with_extension(a, ".kup") : a + ".kup";
    } else {
      input = a + ".sat";
      output = a + ".kup";
    }
  } else {
    std::cout << " => Name of the  input file: " << std::flush;
    if (!std::getline(std::cin, input)) input.clear();
    input = trim_right(input);
    if (input.empty()) input = "propscan.sat";
    std::cout << " => Name of the output file: " << std::flush;
    if (!std::getline(std::cin, output)) output.clear();
    output = trim_right(output);
    if (output.empty()) output = "propscan.kup";
  }
  const std::clock_t start = std::clock();
  // An input that is no regular file (a device, an endless one among them,
  // is refused before it is opened), or one named like the report, is
  // refused before anything is written.  Otherwise the report is created
  // now, replacing an older one: a run whose input is missing or does not
  // read leaves it empty.
  std::istringstream in;
  const std::string refusal = korv::io::input_file_refusal(input);
  const bool same = refusal.empty() && korv::io::same_file(input, output);
  auto empty_report = [&output]() {
    std::string why;
    if (korv::io::write_file_replacing(output, "", why)) return true;
    say(" => The result file " + output + " is not written: " + why);
    return false;
  };
  const int read = refusal.empty() ? korv::io::open_text_stream(input, in) : korv::io::io_not_regular;
  std::vector<std::string> lines;
  std::string message;
  propscan::Sat_Settings s;
  bool ok = false;
  if (!refusal.empty()) {
    message = " => The file " + input + " cannot be read: " + refusal;
  } else if (read == korv::io::io_no_file || read == korv::io::io_open_failed) {
    message = " => Warning! ... File: " + input + ", not found! ";
  } else if (read != korv::io::io_ok) {
    message = " => The file " + input + " cannot be read: " + korv::io::iostat_text(read);
  } else {
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    if (lines.empty()) message = " => The file " + input + " contains nothing";
    else if (same)
      message = " => The result file " + output + " is named like the input file: refused, nothing written";
    else ok = propscan::Read_Sat_Lines(lines, s, message);
  }
  if (!ok) {
    if (refusal.empty() && !same) empty_report();
    say(message);
    say(" => Some errors have been found ");
    return finish(1);
  }
  if (!empty_report()) return finish(1);
  constexpr int report_unit = 21;
  if (korv::io::open_unit(report_unit, output,
                          {korv::io::FileStatus::Old, korv::io::FileAction::Write, korv::io::FilePosition::Append}) !=
      korv::io::io_ok) {
    say(" => The result file " + output + " cannot be opened for writing");
    return finish(1);
  }
  int failed = korv::io::io_ok;  // the first write that failed
  auto put = [&failed](const std::string& l) {
    if (failed != korv::io::io_ok) return;
    failed = korv::io::write_line(report_unit, l);
    if (failed == korv::io::io_ok) failed = korv::io::flush_unit(report_unit);
  };
  for (const std::string& l : propscan::Sat_Echo(s)) {
    put(l);
    if (l.rfind(" => The expected maximum R-factor", 0) == 0) say(l);  // as the report writes it
  }
  say("");
  say(" => Writing partial results ...");
  say("");
  propscan::Search_Propagation_Vector(
      s, put, [](const std::string& l) { say(l); });
  const double t = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  const std::vector<std::string> cpu = {"", "                  Total CPU-Time ", "",
                                        korv::io::fmt("(a,f14.2)", "             CPU-seconds: ", t),
                                        korv::io::fmt("(a,f14.2)", "             CPU-minutes: ", t / 60.0),
                                        korv::io::fmt("(a,f14.2)", "             CPU-hours  : ", t / 3600.0)};
  for (const std::string& l : cpu) say(l);
  for (const std::string& l : cpu) put(l);
  std::string reason;
  const int closed = korv::io::close_unit(report_unit, reason);
  if (failed != korv::io::io_ok || closed != korv::io::io_ok) {
    say(" => The result file " + output + " is not written whole: " +
        (failed != korv::io::io_ok ? korv::io::iostat_text(failed) : reason));
    return finish(1);
  }
  return finish(0);
}
