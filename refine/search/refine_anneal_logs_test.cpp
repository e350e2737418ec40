// Layout of the annealing listings: parameter blocks in groups of eight, the
// cost label by its rules, and the lines of a temperature and of the best
// configurations, formed by hand from their edit descriptors.
#include "refine_anneal_logs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace refine {
namespace refine_anneal_logs_test {

Anneal_Log_Type log_of(int n, std::vector<std::string>* screen = nullptr) {
  Anneal_Log_Type log;
  for (int j = 1; j <= n; ++j) {
    log.names.push_back("p" + std::to_string(j) + "_long_name");
    log.numbers.push_back(10 * j + 1);
  }
  if (screen) log.show = [screen](std::string_view s) { screen->emplace_back(s); };
  return log;
}

TEST(AnnealListing, ParameterBlocksInGroupsOfEight) {
  Anneal_Log_Type two;
  two.names = {"x_Ca1", "y_Ca1"};
  two.numbers = {11, 21};
  const std::vector<std::string> lines = Parameter_Block_Lines(two, {{0.25f, -0.5f}, {1.0f, 0.0f}});
  const std::vector<std::string> expect = {"   x_Ca1    y_Ca1   ", "         11       21", "     0.2500  -0.5000",
                                           "     1.0000   0.0000"};
  EXPECT_EQ(lines, expect);
  // 8 parameters: one group of 3 lines; 9: two, the second one column wide.
  EXPECT_EQ(Parameter_Block_Lines(log_of(8), {std::vector<float>(8, 1.0f)}).size(), 3u);
  const auto nine = Parameter_Block_Lines(log_of(9), {std::vector<float>(9, 1.0f)});
  ASSERT_EQ(nine.size(), 6u);
  EXPECT_EQ(nine[0], "   p1_long_ p2_long_ p3_long_ p4_long_ p5_long_ p6_long_ p7_long_ p8_long_");
  EXPECT_EQ(nine[3], "   p9_long_");
  EXPECT_EQ(nine[4], "         91");
  EXPECT_EQ(nine[5], "     1.0000");
}

TEST(AnnealListing, CostLabelLastRuleWins) {
  struct Case {
    int Ipr, type;
    bool chi2;
    const char* label;
  };
  const Case cases[] = {{0, 0, false, "<R-factor(F2)> "}, {-1, 0, false, "<Rp-Factor(y)> "},
                        {-2, 0, false, "<Rp-Factor(y)> "}, {1, 0, false, "<R-factor(F2)> "},
                        {-1, 2, false, "<R-factor(Flip)"}, {-1, 2, true, "<Chi-squared>  "},
                        {0, 1, true, "<Chi-squared>  "}};
  for (const Case& c : cases) EXPECT_EQ(Anneal_Cost_Label(c.Ipr, c.type, c.chi2), c.label) << c.Ipr << c.type;
}

TEST(AnnealListing, TemperatureAndBestConfigurationLines) {
  std::vector<std::string> screen;
  Anneal_Log_Type log = log_of(2, &screen);
  Temperature_Figures t;
  t.NT = 3;
  t.T = 1.5f;
  t.pacc = 40.0f;
  t.mean_step = 0.1f;
  t.mean_cost = 12.25f;
  t.mean_abs_d = 0.5f;
  t.Cp = 2.0f;
  t.evaluations = 120;
  t.average = t.deviation = t.steps = {0.0f, 0.0f};
  Write_Temperature_Lines(log, t);
  ASSERT_EQ(screen.size(), 2u);
  EXPECT_EQ(screen[0], " => NT:   3 Temp:  1.5000 (%Acc): 40.0000  <Step>:  0.1000  <R-factor(F2)> : 12.2500");
  // G14.5 of 2 is F10.4 and four blanks.
  EXPECT_EQ(screen[1], "   Abs|R-F|:    0.5000     Cp:    2.0000         Num-RF-Evaluations:        120");
  screen.clear();
  Write_Best_Configurations(log, 1, 57, {3.5f}, {{0.25f, 0.75f}});
  const std::vector<std::string> expect = {"",
                                           "BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:  1",
                                           " -> Configuration parameters (    57 reflections):",
                                           "   ",
                                           " Sol#: 1 <R-factor(F2)>:    3.500 :: ",
                                           "   p1_long_ p2_long_",
                                           "         11       21",
                                           "     0.2500   0.7500"};
  EXPECT_EQ(screen, expect);
  EXPECT_EQ(screen[2].substr(30, 6), "    57");  // columns 31 to 36
}

// The lines shown on the screen and written to the listing and the summary
// are formed in the 132-character message buffer and reach both files
// whole, and so do the parameter blocks of a temperature, formed in the
// buffer for the files alone; the files' own blank lines stay empty, and a
// line the files take in a layout of its own (a solution's figure of
// merit, the heading of the averages) is as wide as that layout makes it.
// The best configurations' heading reaches the screen through the integer
// form of the message service.
TEST(AnnealListing, BufferLinesReachTheFilesWhole) {
  std::vector<std::string> screen, with_number;
  Anneal_Log_Type log = log_of(2, &screen);
  log.show_int = [&](std::string_view s, int n) { with_number.push_back(std::string(s) + "|" + std::to_string(n)); };
  korv::io::open_unit_memory(81);
  korv::io::open_unit_memory(82);
  log.out = 81, log.sum = 82;
  Write_Initial_Configuration(log, 12.5f, {0.25f, 0.75f});
  Temperature_Figures t;
  t.NT = 1;
  t.T = 2.0f;
  t.average = {0.25f, 0.75f};
  t.deviation = {0.5f, 0.125f};
  t.steps = {1.0f, 0.0625f};
  Write_Temperature_Lines(log, t);
  Write_Best_Configurations(log, 2, 57, {3.5f}, {{0.25f, 0.75f}});
  for (int u : {81, 82}) {
    std::istringstream in(korv::io::memory_contents(u));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    korv::io::close_unit(u);
    ASSERT_GE(lines.size(), 6u) << u;
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], korv::fixed_text(" **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****", 132));
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], korv::fixed_text(" => Initial configuration cost:    12.50", 132));
    EXPECT_EQ(lines[4], korv::fixed_text(" => Initial configuration state vector: ", 132));
    // The temperature's block: names, numbers, averages, deviations, steps,
    // each 132 characters, after the heading in its own width.
    const auto head = std::find(lines.begin(), lines.end(), " => Average value of parameters, sigmas and steps:");
    ASSERT_LE(head + 6, lines.end()) << u;
    const char* block[5] = {"   p1_long_ p2_long_", "         11       21", "     0.2500   0.7500",
                            "     0.5000   0.1250", "     1.0000   0.0625"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(head[i + 1], korv::fixed_text(block[i], 132)) << u << " " << i;
    // A6, I2, A, F8.3, A4: 6 + 2 + 17 + 8 + 4 characters.
    const auto sol = std::find(lines.begin(), lines.end(), " Sol#: 1 <R-factor(F2)>:    3.500 :: ");
    ASSERT_NE(sol, lines.end()) << u;
    EXPECT_EQ(sol->size(), 37u);
    EXPECT_EQ(sol[-1], "") << u;
    EXPECT_EQ(sol[1], korv::fixed_text("   p1_long_ p2_long_", 132)) << u;
  }
  EXPECT_EQ(with_number, std::vector<std::string>{"BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:|2"});
}

std::vector<std::string> unit_lines(int u) {
  std::vector<std::string> v;
  std::istringstream in(korv::io::memory_contents(u));
  for (std::string l; std::getline(in, l);) v.emplace_back(korv::trimmed(l));
  return v;
}

// The best-profile block goes to .out alone: two blank lines, the framed
// title, two blank lines, then per cluster 4F14.5 with the background added
// to the observed and calculated intensities.
TEST(AnnealListing, BestProfileBlockInTheListingOnly) {
  std::vector<std::string> screen;
  Anneal_Log_Type log = log_of(1, &screen);
  log.out = 71;
  log.sum = 72;
  korv::io::open_unit_memory(71);
  korv::io::open_unit_memory(72);
  Search_Cluster a, b;
  a.abscissa = 0.125f;
  a.yobs = 100.0f;
  a.ycalc = 95.0f;
  a.backg = 10.0f;
  b.abscissa = 12.5f;
  b.yobs = 7.25f;
  b.ycalc = 8.5f;
  b.backg = -0.75f;
  Write_Best_Profile(log, {a, b});
  const std::string dashes(92, '-');
  const std::vector<std::string> expect = {
      "",
      "",
      dashes,
      "--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED ANNEALING ---",
      dashes,
      "",
      "",
      "       0.12500     110.00000     105.00000      10.00000",
      "      12.50000       6.50000       7.75000      -0.75000"};
  std::istringstream in(korv::io::memory_contents(71));
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  EXPECT_EQ(out, expect);
  EXPECT_TRUE(screen.empty());
  EXPECT_TRUE(korv::io::memory_contents(72).empty());
  korv::io::close_unit(71);
  korv::io::close_unit(72);
}

// Headers of a magnetic phase: .anl and .cfg name the parameters, .snl
// carries the title, the frame count (at most 9999), the cell, the lattice
// letter and the propagation vectors (halved when followed by their
// opposites).
TEST(AnnealListing, PhaseHeadersOfAMagneticPhase) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 1));
  Refine_Phase_Type& ph = job.Phases(1);
  korv::set_text(ph.Phase_Name, "LaMnO3 magnetic phase with a long name");
  korv::Set_SpaceGroup("P n m a", ph.SpG);
  ph.Cell.cell_len = {{5.5f, 7.75f, 5.25f}};
  ph.Cell.cell_ang = {{90.0f, 90.0f, 90.0f}};
  ph.Jbt = -1;
  ph.Nvk = 2;
  ph.Nvk_Sign_Flag = "Y";
  ph.Kvec_Values(1, 1) = 0.5f;
  Anneal_Log_Type log = log_of(2);
  log.title = "Search of LaMnO3";
  for (int u : {71, 72, 73}) ASSERT_EQ(korv::io::open_unit_memory(u), 0);
  log.anl = 71;
  log.cfg = 72;
  log.snl = 73;
  Write_Anneal_Phase_Header(job, 1, 200, 60, log);
  const auto anl = unit_lines(71), cfg = unit_lines(72), snl = unit_lines(73);
  for (int u : {71, 72, 73}) korv::io::close_unit(u);
  ASSERT_EQ(anl.size(), 2u);
  EXPECT_EQ(anl[0], "! LaMnO3 magnetic phase with a l");
  EXPECT_EQ(anl[1], "! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp     p1_long_  p2_long_");
  ASSERT_EQ(cfg.size(), 1u);
  EXPECT_EQ(cfg[0], "! NT    Temp   R-optimum  p1_long_  p2_long_");
  const std::vector<std::string> expect = {"   Pravelin Simulated Annealing for: Search of LaMnO3",
                                           "NFRAMES 9999",
                                           "CELL    5.5000000   7.7500000   5.2500000  90.0000000  90.0000000  90.0000000",
                                           "LATT P",
                                           "Magnetic Structure",
                                           "VECK   1",
                                           "Vk_1   0.50000  0.00000  0.00000"};
  ASSERT_EQ(snl.size(), expect.size());
  for (size_t i = 0; i < expect.size(); ++i) EXPECT_EQ(snl[i], expect[i]) << i;
}

// The frame count is the product of the temperatures and the cycles per
// temperature as it stands, also where a count below 1 runs no temperature.
TEST(AnnealListing, FrameCountIsTheProductAsItStands) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 1));
  korv::Set_SpaceGroup("P 1", job.Phases(1).SpG);
  const struct {
    int temps, cycles;
    const char* line;
  } cases[] = {{0, 60, "NFRAMES    0"}, {-2, 3, "NFRAMES   -6"}, {3, -5, "NFRAMES  -15"}, {7, 11, "NFRAMES   77"}};
  for (const auto& c : cases) {
    Anneal_Log_Type log = log_of(1);
    ASSERT_EQ(korv::io::open_unit_memory(73), 0);
    log.snl = 73;
    Write_Anneal_Phase_Header(job, 1, c.temps, c.cycles, log);
    const auto snl = unit_lines(73);
    korv::io::close_unit(73);
    ASSERT_GE(snl.size(), 2u);
    EXPECT_EQ(snl[1], c.line) << c.temps << " x " << c.cycles;
  }
}

}  // namespace refine_anneal_logs_test

}  // namespace refine
