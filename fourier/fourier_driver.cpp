/*
 * Takes one run from the command line to the exit status. The names found in the arguments or at
 * the prompts go into the job, which is then passed through opening the files, reading input and
 * data, making or reading the map, peak search, listing and exports. job.error is the shared
 * switch: a calculation step starts only while it is false, and it also decides the closing text
 * and the exit status. The listing stays open until the very end because the closing lines still
 * go into it.
 */
#include "fourier_driver.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "fourier_binary.h"
#include "fourier_data.h"
#include "fourier_input.h"
#include "fourier_listing.h"
#include "fourier_peaks.h"
#include "fourier_synthesis.h"
#include "fourier_text.h"
#include "korv_export.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_messages.h"

namespace fourier {

namespace {

// 78 columns wide: blank, "!", 75 stars, "!". The other box lines are padded to this width, for
// example 8 + 63 + 7 for the date line.
std::string Border() { return " !" + std::string(75, '*') + "!"; }

// Fills a field of exactly 63 columns. The time is 14 characters and starts at offset 49, so it
// ends flush with the field (49 + 14 = 63).
std::string Date_Time_Text() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char date[64], clock[64];
  std::snprintf(date, sizeof date, "Date: %02d/%02d/%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  std::snprintf(clock, sizeof clock, "Time: %02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  std::string s(63, ' ');
  s.replace(0, std::string(date).size(), date);
  s.replace(49, std::string(clock).size(), clock);
  return s.substr(0, 63);
}

void Put(int unit, std::string_view line) { korv::io::write_line(unit, line); }

double Cpu_Seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The unit is flushed first because the prompt goes straight to stdout and must appear after the
// banner. A failed read or end of input gives the same empty answer as a bare Enter.
std::string Prompt(const char* text) {
  korv::io::flush_unit(korv::io::stdout_unit);
  std::fputs(text, stdout);
  std::fflush(stdout);
  std::string answer;
  if (korv::io::read_line(korv::io::stdin_unit, answer) != 0) return {};
  return Left_Adjusted(answer);
}

// The name up to and including the code's ".".
std::string Stem_With_Dot(const std::string& name) {
  // The name must hold a code dot; Read_Command_Line appends ".inp" beforehand where there was
  // none. "run.old.inp" gives "run.".
  size_t d = Code_Dot(name);
  return name.substr(0, d + 1);
}

}  // namespace

// Only sets names and flags in a job that is already initialised; no file is opened here.
void Read_Command_Line(const std::vector<std::string>& args, Fourier_Job& job) {
  job.error = false;
  std::string control, listing;
  if (args.empty()) {
    Write_Fourier_Header(std::nullopt, job);
    // An empty answer ends the run without a message.
    control = Prompt(" Input Data File (.inp): ");
    // error stops the later steps, while nothing_given keeps the exit status at 0, since giving no
    // name is not a failure.
    if (control.empty()) {
      job.error = job.nothing_given = true;
      return;
    }
    listing = Prompt(" Output Data File (.out): ");
    if (listing.empty()) {
      job.error = job.nothing_given = true;
      return;
    }
  } else if (args.size() <= 2) {
    control = Left_Adjusted(args[0]);
    if (control.empty()) {
      korv::Error_Message("Wrong arguments in command line");
      job.error = true;
      return;
    }
    // An empty second argument counts as none, so the default listing name applies.
    if (args.size() == 2) listing = Left_Adjusted(args[1]);
  } else {
    korv::Error_Message("Wrong arguments in command line");
    job.error = true;
    return;
  }
  // "nacl" gives the code "nacl" and the control file "nacl.inp"; "run.old.inp" gives the code
  // "run" and keeps its name. A dot in a folder name does not count: "maps.v2/nacl" still gets
  // ".inp".
  size_t d = Code_Dot(control);
  if (d == std::string::npos) {
    job.code = control;
    control += ".inp";
  } else {
    job.code = control.substr(0, d);
  }
  job.control_file = control;
  const std::string stem = Stem_With_Dot(control);
  if (listing.empty())
    listing = stem + "fout";
  else if (Code_Dot(listing) == std::string::npos)
    listing += ".fout";
  job.listing_file = listing;
  job.peak_file = stem + "pks";
  job.bin_file = stem + "bin";
  job.reflection_file = stem + "fou";
}

void Open_Fourier_Files(Fourier_Job& job) {
  job.error = false;
  // A folder passes this test on purpose, so that the next one can refuse it as a folder instead
  // of calling it missing.
  if (!korv::io::file_exists(job.control_file) && !korv::io::directory_exists(job.control_file)) {
    korv::Error_Message("Input Control File does not exist: " + job.control_file);
    job.error = true;
    return;
  }
  // A folder, a FIFO, a device or a file without read access: refused
  // before it is opened (a FIFO's open would wait for a writer).
  if (const std::string why = korv::io::input_file_refusal(job.control_file); !why.empty()) {
    korv::Error_Message("Opening the Input Control File: " + job.control_file + " (" + why + ")");
    job.error = true;
    return;
  }
  // Must come before the listing is opened for replacement. The other inputs are known only once
  // the control file is read, so Output_Names_Free compares those later.
  if (korv::io::same_file(job.listing_file, job.control_file)) {
    korv::Error_Message("The control file " + job.control_file +
                        " is named like a file the run writes: refused, nothing written");
    job.error = true;
    return;
  }
  korv::io::OpenSpec read{korv::io::FileStatus::Old, korv::io::FileAction::Read};
  if (korv::io::open_unit(Unit_Control, job.control_file, read) != 0) {
    korv::Error_Message("Opening the Input Control File: " + job.control_file);
    job.error = true;
    return;
  }
  korv::io::OpenSpec write{korv::io::FileStatus::Replace, korv::io::FileAction::Write};
  if (korv::io::open_unit(Unit_Listing, job.listing_file, write) != 0) {
    std::string why = korv::io::write_refusal(job.listing_file);
    if (why.empty()) why = "the system gives no reason";
    korv::Error_Message("Opening the Output File: " + job.listing_file + " (" + why + ")");
    job.error = true;
    return;
  }
  Write_Fourier_Header(Unit_Listing, job);
}

void Write_Fourier_Header(std::optional<int> unit_opt, const Fourier_Job& job) {
  const int unit = unit_opt.value_or(korv::io::stdout_unit);
  Put(unit, Border());
  Put(unit, " !****  FOURIER MAPS CALCULATION PROGRAM " + job.version + "****!");
  std::string release = " !****  ";
  std::string tail = std::string("Release:  ") + Fourier_Release + " ****!";
  // Right-aligns the release text to column 78. The count is unsigned, so prefix and tail together
  // must not exceed 78 characters.
  release += std::string(78 - release.size() - tail.size(), ' ') + tail;
  Put(unit, release);
  Put(unit, " !****  " + Date_Time_Text() + "  ****!");
  Put(unit, Border());
  Put(unit, " ");
}

// job.cpu_end must be set before the call, as the time printed is its difference from cpu_start.
void Write_Fourier_Closing(std::optional<int> unit_opt, const Fourier_Job& job) {
  const int unit = unit_opt.value_or(korv::io::stdout_unit);
  if (job.error) Write_Fourier_Header(unit, job);
  Put(unit, " ");
  Put(unit, "       Cpu Time: " + korv::io::fmt("(f8.2)", job.cpu_end - job.cpu_start) + " secs");
  Put(unit, " ");
  Put(unit, job.error ? "       Fourier Program finished in Error" : "       Fourier Program finished OK");
  Put(unit, " ");
  Put(unit, Border());
  Put(unit, " !****  " + korv::fixed_text(job.short_title, 63) + "  ****!");
  Put(unit, " !****  " + Date_Time_Text() + "  ****!");
  Put(unit, " !****" + std::string(67, ' ') + "****!");
  Put(unit, Border());
}

// Works after a run that stopped at any stage, since unconnected units are skipped. The listing
// goes last and is the one whose close is checked, because that is when it replaces the older
// file.
bool Close_Fourier_Files(const Fourier_Job& job) {
  for (int u : {Unit_Control, Unit_Reflections, Unit_Atom_File, Unit_Peaks, Unit_Mem})
    if (korv::io::unit_connected(u)) korv::io::close_unit(u);
  if (!korv::io::unit_connected(Unit_Listing)) return true;
  std::string why;
  if (korv::io::close_unit(Unit_Listing, why) == korv::io::io_ok) return true;
  korv::Error_Message("Writing the Output File: " + job.listing_file + " (" + (why.empty() ? "" : why + "; ") +
                      "it is as it was before the run)");
  return false;
}

bool Output_Names_Free(const Fourier_Job& job) {
  std::vector<std::string> inputs = {job.control_file};
  for (const std::string* f : {&job.reflection_file, &job.atom_file})
    if (!f->empty()) inputs.push_back(*f);
  if (job.mem) inputs.push_back(job.mem_file);
  // The listing and the three exports count in every run, the peak and binary files only when
  // asked for. Reflections in "nacl.pks" are thus refused for the code "nacl" with a scan, but
  // accepted without one.
  std::vector<std::string> outputs = {job.listing_file, job.code + ".vts", job.code + ".pdb", job.code + ".pgrid"};
  if (job.scan_given) outputs.push_back(job.peak_file);
  if (job.bin_given) outputs.push_back(job.bin_file);
  for (const std::string& o : outputs)
    for (const std::string& i : inputs)
      if (korv::io::same_file(o, i)) {
        korv::Error_Message("The input file " + i + " is named like a file the run writes: refused, nothing written");
        return false;
      }
  return true;
}

int Run_Fourier(const std::vector<std::string>& args, Fourier_Job& job) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    Put(korv::io::stdout_unit, "Usage: fourier [CONTROL[.inp] [LISTING[.fout]]]");
    Put(korv::io::stdout_unit, "  reads CONTROL.inp and the reflection file it names (CODE.fou after a refinement);");
    Put(korv::io::stdout_unit, "  writes CODE.fout, CODE.pks (SCAN), CODE.bin (BINARY), CODE.vts, CODE.pdb, CODE.pgrid;");
    Put(korv::io::stdout_unit, "  without arguments the two names are asked for.");
    return 0;
  }
  Init_Fourier_Job(job);
  Read_Command_Line(args, job);
  job.cpu_start = Cpu_Seconds();
  // Remembers whether the closing lines have a listing to go to; a missing control file, for
  // instance, leaves it false.
  bool listing_open = false;
  if (!job.error) {
    Open_Fourier_Files(job);
    listing_open = korv::io::unit_connected(Unit_Listing);
  }
  if (!job.error) Read_Fourier_Input(job);
  // Has to follow Read_Fourier_Input, which supplies the input names and the requested outputs,
  // and precede the steps that write files. The early return also skips the closing text.
  if (!job.error && !Output_Names_Free(job)) {
    // Refused before any output: the listing is dropped, the old one kept.
    korv::io::abandon_unit(Unit_Listing);
    Close_Fourier_Files(job);
    return 1;
  }
  if (!job.error) Read_Fourier_Data(job);
  if (!job.error) {
    if (job.mem)
      Read_MEM_Density(job);
    else
      Calculate_Fourier_Map(job);
  }
  if (!job.error && job.scan_given) Search_Fourier_Peaks(job);
  if (!job.error) Write_Fourier_Listing(Unit_Listing, job);
  if (!job.error && job.bin_given) Write_Fourier_Binary(job);

  // Exports, only of a map that exists after a run without error; a file
  // that cannot be written is an error of the run.
  if (!job.error && !job.rho.empty()) {
    const korv::Vec<float, 6>& l = job.map_lim;
    // The export error pair is the caller's to clear: cleared after each
    // report, so that every export tells its own result.
    korv::clear_error(korv::Export_Error_Flag, korv::Export_Error_Message);
    // A failed export marks the run as failed but does not stop the exports after it; each failure
    // is reported on its own, on the screen and in the listing.
    auto exported = [&job]() {
      if (!korv::Export_Error_Flag) return;
      const std::string why(korv::trimmed(korv::Export_Error_Message));
      korv::Error_Message(why);
      if (korv::io::unit_connected(Unit_Listing)) korv::Error_Message(why, Unit_Listing);
      job.error = true;
      korv::clear_error(korv::Export_Error_Flag, korv::Export_Error_Message);
    };
    korv::Write_VTK_Grid(job.rho, job.cell, l(1), l(2), l(3), l(4), l(5), l(6), job.code);
    exported();
    korv::Write_PDB_File(job.cell, job.spg, job.atoms, job.code);
    exported();
    korv::Write_Density_Grid(job.rho, job.cell, job.title, job.code, "P");
    exported();
  }
  Free_Fourier_Map(job);
  job.cpu_end = Cpu_Seconds();
  if (listing_open) {
    Write_Fourier_Closing(Unit_Listing, job);
  } else if (!args.empty() || !job.control_file.empty()) {
    // Without a listing the closing goes to standard output. An empty answer at either prompt
    // leaves control_file unset, so such a run ends silently.
    Write_Fourier_Closing(std::nullopt, job);
  }
  const bool failed = job.error && !job.nothing_given;
  const bool closed = Close_Fourier_Files(job);
  // The listing may already say "finished OK" when its close fails, as on a full disk; the status
  // is then still 1.
  return failed || !closed ? 1 : 0;
}

}  // namespace fourier
