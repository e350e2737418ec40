/*
 * Formats the progress of a simulated-annealing search and sends it to the screen callback, the
 * listing, the summary and up to three log units. Open_Anneal_Logs fills the unit fields of the
 * shared Anneal_Log_Type, and a unit of 0 makes the writers pass over that output, so the logs
 * must be open before the phase header and the cycle or temperature lines are written. Screen,
 * listing and summary text goes through emit, while the .anl, .cfg and .snl lines go straight to
 * their units. Parameter_Block_Lines lays out the parameter tables for the initial, temperature
 * and best-configuration reports.
 */
#include "refine_anneal_logs.h"

#include <algorithm>
#include <cstdlib>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_snl_frames.h"
#include "refine_file_codes.h"

namespace refine {

namespace io = korv::io;

namespace {

// Caps the parameter columns of .anl and .cfg. Headers and value lines must use the same cap or
// the names no longer stand over their values; a full .cfg line is 4 + 2 * 10 + 46 * 10 = 484
// characters.
constexpr int Log_Columns = 46;
constexpr const char* Opening = "! Simulated Anneling Run from Pravelin 2000";
constexpr const char* Title_Buffer = " **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****";

// Gives exactly 8 characters, blanks when j has no name, so the columns after it keep their place.
std::string name8(const Anneal_Log_Type& log, size_t j) {
  return korv::fixed_text(j < log.names.size() ? log.names[j] : std::string(), 8);
}

// Bit flags, tested one by one in emit: Files is Out + Sum and All is Screen + Out + Sum.
enum Where { Screen = 1, Out = 2, Sum = 4, All = 7, Files = 6 };

// A line shown on the screen and written to both files is formed in the
// 132-character message buffer, which the files receive whole (buffer: a
// line of the buffer written to the files alone).  A line the files take
// in a layout of its own is written as that layout makes it.
void emit(const Anneal_Log_Type& log, int where, const std::string& line, bool buffer = false) {
  if ((where & Screen) && log.show) log.show(line);
  // Only short lines are padded; one of 132 characters or more passes uncut. The test is for
  // exactly All, so a line sent to Files alone stays unpadded unless buffer is set.
  const std::string file_line =
      (where == All || buffer) && line.size() < 132 ? korv::fixed_text(line, 132) : line;
  if ((where & Out) && log.out > 0) io::write_line(log.out, file_line);
  if ((where & Sum) && log.sum > 0) io::write_line(log.sum, file_line);
}

void blank_in_files(const Anneal_Log_Type& log) { emit(log, Files, ""); }

size_t columns(const Anneal_Log_Type& log) { return std::min<size_t>(log.names.size(), Log_Columns); }

}  // namespace

bool Open_Anneal_Logs(std::string_view code, Anneal_Log_Type& log) {
  const std::string stem(korv::trimmed(code));
  io::OpenSpec how;
  how.status = io::FileStatus::Unknown;
  how.action = io::FileAction::Write;
  // The field takes the unit number only after a successful open, so on failure Close_Anneal_Logs
  // closes just the units this log holds. The && chain below stops at the first failure.
  auto open = [&](int unit, const char* ext, int& field) {
    if (!Open_Run_Output(unit, stem + ext, how)) return false;
    field = unit;
    return true;
  };
  // Ls2 must be set before the call, since it decides whether .snl is opened at all.
  const bool ok = open(Anl_Unit, ".anl", log.anl) && open(Cfg_Unit, ".cfg", log.cfg) &&
                  (log.Ls2 != 6 || open(Snl_Unit, ".snl", log.snl));
  if (!ok) {
    Close_Anneal_Logs(log);
    return false;
  }
  if (log.snl > 0) Reset_SNL_Magnetic_Frames();  // a new file: each magnetic phase's header again
  io::write_line(log.anl, Opening);
  io::write_line(log.cfg, Opening);
  return true;
}

void Close_Anneal_Logs(Anneal_Log_Type& log) {
  // Zeroing each field makes a second call harmless and turns later writes to these logs off. The
  // listing and summary units are left open.
  for (int* u : {&log.anl, &log.cfg, &log.snl}) {
    if (*u > 0) Close_Run_Unit(*u);
    *u = 0;
  }
}

std::string Anneal_Cost_Label(int Ipr, int data_type, bool chi_square) {
  std::string label = "<R-factor(F2)> ";
  if (Ipr == -1 || Ipr == -2) label = "<Rp-Factor(y)> ";
  // The text has 16 characters; the cut to 15 drops its closing bracket and keeps the label width
  // the other choices have.
  if (data_type == 2) label = std::string("<R-factor(Flip)>").substr(0, 15);
  if (chi_square) label = "<Chi-squared>  ";
  return label;
}

void Write_Anneal_Phase_Header(const Job_Model_Type& job, int phase, int NumTemps, int NCyclM,
                               const Anneal_Log_Type& log) {
  const Refine_Phase_Type& ph = job.Phases(phase);
  std::string names;
  // Two blanks and 8 characters match the F10.4 fields of the value lines, which start after 54
  // characters in .anl (I4 and five F10.4) and after 24 in .cfg.
  for (size_t j = 0; j < columns(log); ++j) names += "  " + name8(log, j);
  if (log.anl > 0) {
    io::write_line(log.anl, "! " + korv::fixed_text(ph.Phase_Name, 30));
    io::write_line(log.anl, "! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp   " + names);
  }
  if (log.cfg > 0) io::write_line(log.cfg, "! NT    Temp   R-optimum" + names);
  if (log.snl <= 0) return;
  const int u = log.snl;
  io::write_line(u, "   Pravelin Simulated Annealing for: " + std::string(korv::trimmed(log.title)));
  // The product is formed in long and capped at the largest number I4 can show: 60 temperatures of
  // 200 cycles give 12000, written as 9999.
  const long frames = std::min<long>(static_cast<long>(NumTemps) * NCyclM, 9999);
  // As it stands, negative too (below -999 the field shows asterisks).
  io::write_fmt(u, "(a,i4)", "NFRAMES ", static_cast<int>(std::max<long>(frames, -999999)));
  const korv::Cell_Type& c = ph.Cell;
  io::write_fmt(u, "(a,6f12.7)", "CELL ", c.cell_len(1), c.cell_len(2), c.cell_len(3), c.cell_ang(1), c.cell_ang(2),
                c.cell_ang(3));
  io::write_line(u, "LATT " + korv::fixed_text(ph.SpG.Lattice_Letter, 1));
  const int jbt = std::abs(ph.Jbt);
  if (ph.Jbt == 0 || ph.Jbt == 4) {
    io::write_line(u, "Crystal Structure ");
  } else if (jbt == 1 || jbt == 5) {
    io::write_line(u, "Magnetic Structure ");
    // Nvk may be negative, so its size counts; with the flag "Y" half of it is listed, e.g. -4
    // gives 2. The bound by the array's extent keeps the loop inside Kvec_Values.
    int nk = std::abs(ph.Nvk);
    if (ph.Nvk_Sign_Flag == "Y") nk /= 2;
    nk = std::min(nk, ph.Kvec_Values.extent(1));
    io::write_fmt(u, "(a,i3)", "VECK ", nk);
    for (int k = 1; k <= nk; ++k)
      io::write_fmt(u, "(a,i1,a,3f9.5)", "Vk_", k, " ", ph.Kvec_Values(k, 1), ph.Kvec_Values(k, 2),
                    ph.Kvec_Values(k, 3));
  }
}

// Names, numbers and values each take 9 characters, so they align. Ten parameters with three rows
// give a block of 8 and one of 2, each of 5 lines. Missing numbers or values print as 0, and no
// names give no lines. The 46-column cap does not apply here.
std::vector<std::string> Parameter_Block_Lines(const Anneal_Log_Type& log,
                                               const std::vector<std::vector<float>>& rows) {
  std::vector<std::string> out;
  const size_t n = log.names.size();
  for (size_t g = 0; g < n; g += 8) {
    const size_t e = std::min(n, g + 8);
    std::string names = "  ", numbers = "  ";
    for (size_t j = g; j < e; ++j) {
      names += " " + name8(log, j);
      numbers += io::fmt("(i9)", j < log.numbers.size() ? log.numbers[j] : 0);
    }
    out.push_back(names);
    out.push_back(numbers);
    for (const std::vector<float>& r : rows) {
      std::string v = "  ";
      for (size_t j = g; j < e; ++j) v += io::fmt("(f9.4)", j < r.size() ? r[j] : 0.0f);
      out.push_back(v);
    }
  }
  return out;
}

void Write_Initial_Configuration(const Anneal_Log_Type& log, float cost, const std::vector<float>& x) {
  emit(log, Screen, "");
  emit(log, Screen, Title_Buffer);
  // The files get blank lines around the title in a different order from the screen, hence the
  // separate calls.
  blank_in_files(log);
  emit(log, Files, Title_Buffer, true);
  blank_in_files(log);
  emit(log, Screen, "");
  emit(log, All, io::fmt("(a,f8.2)", " => Initial configuration cost: ", cost));
  emit(log, All, " => Initial configuration state vector: ");
  for (const std::string& l : Parameter_Block_Lines(log, {x})) emit(log, All, l);
}

void Write_Cycle_Line(const Anneal_Log_Type& log, int NT, float T, float cost, const std::vector<float>& x) {
  if (log.cfg <= 0) return;
  std::string line = io::fmt("(i4,2f10.4)", NT, T, cost);
  // The count comes from x, not from the names, so x should follow the order of log.names to stay
  // under the header.
  for (size_t j = 0; j < std::min<size_t>(x.size(), Log_Columns); ++j) line += io::fmt("(f10.4)", x[j]);
  io::write_line(log.cfg, line);
}

void Write_Temperature_Lines(const Anneal_Log_Type& log, const Temperature_Figures& t) {
  const std::string first = io::fmt("(a,i4,4(a,f8.4))", " => NT:", t.NT, " Temp:", t.T, " (%Acc):", t.pacc,
                                    "  <Step>:", t.mean_step, "  " + korv::fixed_text(log.cost_label, 15) + ":",
                                    t.mean_cost);
  emit(log, Screen, first);
  blank_in_files(log);
  emit(log, Files, first, true);
  emit(log, All, io::fmt("(a,f10.4,a,g14.5,a,i10)", "   Abs|R-F|:", t.mean_abs_d, "     Cp:", t.Cp,
                         "     Num-RF-Evaluations: ", t.evaluations));
  emit(log, Files, " => Average value of parameters, sigmas and steps:");
  // The three rows of each block are, from top to bottom, averages, sigmas and steps.
  for (const std::string& l : Parameter_Block_Lines(log, {t.average, t.deviation, t.steps}))
    emit(log, Files, l, true);
  if (log.anl <= 0) return;
  // The order follows the .anl header, with the cost right after the temperature, unlike the
  // screen line above, where it comes last.
  std::string line = io::fmt("(i4,5f10.4)", t.NT, t.T, t.mean_cost, t.pacc, t.mean_step, t.Cp);
  for (size_t j = 0; j < std::min<size_t>(t.average.size(), Log_Columns); ++j)
    line += io::fmt("(f10.4)", t.average[j]);
  io::write_line(log.anl, line);
}

void Write_Best_Configurations(const Anneal_Log_Type& log, int phase, int Num_Ref, const std::vector<float>& fom,
                               const std::vector<std::vector<float>>& rows) {
  const std::string head = "BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:";
  emit(log, Screen, "");
  if (log.show_int)
    log.show_int(head, phase);
  else
    emit(log, Screen, head + io::fmt("(i3)", phase));
  blank_in_files(log);
  emit(log, Files, "     " + head + io::fmt("(i3)", phase));
  blank_in_files(log);
  const std::string conf = io::fmt("(a,i6,a)", " -> Configuration parameters (", Num_Ref, " reflections):");
  emit(log, All, conf);
  blank_in_files(log);
  const std::string label(korv::trimmed(log.cost_label));
  // Stops at the shorter of the two lists, so a figure of merit without its row is not reported.
  for (size_t s = 0; s < fom.size() && s < rows.size(); ++s) {
    const std::string sol = io::fmt("(a,i2,a,f8.3,a)", " Sol#:", static_cast<int>(s + 1), " " + label + ": ", fom[s], " :: ");
    emit(log, Screen, "   ");
    emit(log, Screen, sol);
    blank_in_files(log);
    emit(log, Files, sol);
    for (const std::string& l : Parameter_Block_Lines(log, {rows[s]})) emit(log, All, l);
  }
}

void Write_Best_Profile(const Anneal_Log_Type& log, const std::vector<Search_Cluster>& clusters) {
  // 92 dashes equal the length of the title line they frame.
  const std::string dashes(92, '-');
  emit(log, Out, "");
  emit(log, Out, "");
  emit(log, Out, dashes);
  emit(log, Out, "--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED ANNEALING ---");
  emit(log, Out, dashes);
  emit(log, Out, "");
  emit(log, Out, "");
  for (const Search_Cluster& c : clusters)
    emit(log, Out, io::fmt("(4f14.5)", c.abscissa, c.yobs + c.backg, c.ycalc + c.backg, c.backg));
}

}  // namespace refine
