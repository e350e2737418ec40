// The output options dialog on the LaMnO3 job (one neutron pattern, two
// phases with atoms, the screen plot on): what each page shows for the
// items, what OK stores from the cells the user changed, the reactions of
// the exclusive rows and the range grids, and that OK untouched or Cancel
// leave the job (and the saved file) as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "korv_text.h"
#include "quillbox_job_dialogs.h"
#include "quillbox_main_window.h"
#include "quillbox_output.h"
#include "korv_test_shell.h"
#include "quillbox_test_session.h"
#include "refine_dimensions.h"
#include "refine_job_edit.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_output_test {

using test::count_of;
using test::Editor_Scratch;

// Opens the dialog on lamno3 after set changed the job (before: the job as
// the dialog gets it); the script ends it.
std::string output_run(Editor_Scratch& s, const std::string& script, const std::function<void()>& set = {},
                       refine::Job_Model_Type* before = nullptr, const std::string& after = "") {
  s.copy("lamno3.pcr");
  Install_Job_Dialogs();
  Job_Dialogs.Restraints = [set, before] {
    if (set) set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1006\nbutton 1008\n" + script + after + "close\nanswer no\n", {"lamno3"});
}

refine::Refine_Pattern_Type& pat(int k = 1) { return refine::Job.Patterns(k); }
refine::Refine_Phase_Type& phase(int n = 1) { return refine::Job.Phases(n); }
refine::Run_Options_Type& options() { return refine::Job.Options; }

void two_patterns() {
  refine::Job_Model_Type& job = refine::Job;
  test::Set_Pattern_Count(2);
  job.Options.Single_Layout = false;
}

// A phase with distances and bond-valence sums: two cations, one anion.
void bond_valence(int n = 1) {
  refine::Refine_Phase_Type& ph = phase(n);
  ph.Jdi = 3;
  ph.More = 1;
  korv::set_text(ph.Bond_Valence_Calc, "BVS");
  ph.Max_dst_dist = 3.2f;
  ph.Max_dst_angles = 2.8f;
  ph.N_cations = 2;
  ph.N_anions = 1;
  ph.BV_Tolerance = 0.5f;
  ph.Cation_Names(1) = "LA+3";
  ph.Cation_Names(2) = "MN+3";
  ph.Anion_Names(1) = "O-2";
}

// The cells of a grid's row as the dialog closed (the label first).
std::vector<std::string> cells(const std::string& log, int grid, int row) {
  const std::string key = "  grid " + std::to_string(grid) + " row " + std::to_string(row) + " ";
  const size_t at = log.rfind(key);
  std::vector<std::string> out;
  if (at == std::string::npos) return out;
  const size_t end = log.find('\n', at);
  for (size_t q = log.find('"', at); q < end;) {
    const size_t close = log.find('"', q + 1);
    out.push_back(log.substr(q + 1, close - q - 1));
    q = log.find('"', close + 1);
  }
  return out;
}
std::string cell(const std::string& log, int grid, int column, int row) {
  const std::vector<std::string> c = cells(log, grid, row);
  return static_cast<size_t>(column) < c.size() ? c[static_cast<size_t>(column)] : "?";
}

TEST(QuillboxOutput, RulesOfTheGrids) {
  struct Exclusive {
    std::vector<int> ticks;
    int row;
  };
  for (const Exclusive& e : std::vector<Exclusive>{{{0, 0, 0}, 0}, {{0, 1, 0}, 2}, {{1, 0, 1}, 0}, {{0, 0, 0, 1}, 4}, {{}, 0}})
    EXPECT_EQ(Output_Exclusive_Row(e.ticks), e.row);
  // Ioc: 1 ticks row 5, 2 rows 5 and 6; row 6 alone is still 2
  int r5 = 0, r6 = 0;
  const int ioc_ticks[][3] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 0, 0}, {-1, 0, 0}};
  for (const auto& t : ioc_ticks) {
    Output_Ioc_Ticks(t[0], r5, r6);
    EXPECT_EQ(r5, t[1]) << t[0];
    EXPECT_EQ(r6, t[2]) << t[0];
  }
  EXPECT_EQ(Output_Ioc(0, 0), 0);
  EXPECT_EQ(Output_Ioc(1, 0), 1);
  EXPECT_EQ(Output_Ioc(1, 1), 2);
  EXPECT_EQ(Output_Ioc(0, 1), 2);
  const int prf[][2] = {{1, 1}, {-3, 1}, {2, 2}, {5, 5}, {0, 0}, {6, 0}, {-1, 0}, {3, 3}};
  for (const auto& p : prf) EXPECT_EQ(Output_Prf_Row(p[0]), p[1]) << p[0];
  EXPECT_EQ(Output_Two_Row(2), 1);
  EXPECT_EQ(Output_Two_Row(3), 2);
  EXPECT_EQ(Output_Two_Row(1), 0);
  EXPECT_EQ(Output_Two_Row_Value(1, 0, 7), 2);
  EXPECT_EQ(Output_Two_Row_Value(0, 1, 7), 3);
  EXPECT_EQ(Output_Two_Row_Value(1, 1, 7), 7);
  EXPECT_EQ(Output_Two_Row_Value(0, 0, 0), 0);
  // the keyword of the single-pattern layout: at the start only
  struct Title {
    const char* before;
    bool single;
    const char* after;
  };
  for (const Title& t : std::vector<Title>{{"LaMnO3 at 50 K", true, "COMM LaMnO3 at 50 K"},
                                           {"COMM LaMnO3 at 50 K", true, "COMM LaMnO3 at 50 K"},
                                           {"COMM LaMnO3 at 50 K", false, "LaMnO3 at 50 K"},
                                           {"LaMnO3 at 50 K", false, "LaMnO3 at 50 K"},
                                           {"LaMnO3 COMM 50 K", false, "LaMnO3 COMM 50 K"},
                                           {"LaMnO3 COMM 50 K", true, "COMM LaMnO3 COMM 50 K"}}) {
    const std::string stored = Output_Title(korv::fixed_text(t.before, 150), t.single);
    EXPECT_EQ(stored.size(), 150u);
    EXPECT_EQ(std::string(korv::trimmed(stored)), t.after) << t.before;
  }
  // cut to the field: the last characters go
  EXPECT_EQ(Output_Title(std::string(150, 'x'), true), "COMM " + std::string(145, 'x'));
}

TEST(QuillboxOutput, OkUntouchedStoresTheItemsAsThePagesShowThem) {
  // set: the job the dialog opens on; part: what OK stores of it untouched
  // (a value no row or box stands for goes to the tables' value, a rounded
  // real keeps its digits)
  struct Case {
    std::function<void()> set, part;
  };
  const std::vector<Case> jobs = {
      {[] {}, [] {}},
      {[] {
         pat().Prf = -3;
         pat().Ioc = 2;
         pat().Hkl = -2;
         pat().Ipr = 3;
         pat().Ppl = 2;
         pat().Plot_Min = 12.345678f;
         options().Rpa = 2;
         options().Mat = 2;
         options().Dum = 3;
       },
       [] {
         pat().Prf = 1;
         pat().Hkl = 2;
       }},
      {[] {
         options().Rpa = 1;
         pat().Prf = 9;
         pat().Fou = 4;
         pat().Ls2 = 1;
         bond_valence(1);
         phase(2).Jdi = -1;
         phase(2).Jvi = 2;
         phase(2).More = 1;  // as the file gives them
       },
       [] { pat().Prf = 0; }},
      {[] {
         options().Rpa = -1;
         phase(2).Jbt = 2;
         phase(2).Jvi = 11;
         phase(2).More = 1;
         phase(1).Jvi = 3;  // a value no row stands for
         phase(1).Jdi = 4;
         phase(1).More = 1;
         korv::set_text(phase(1).Bond_Valence_Calc, "BVS");
       },
       [] { phase(1).Jvi = 0; }},
      {[] {
         phase(1).Jvi = 11;  // an overlapped-peaks list of a phase of Jbt 0
         phase(2).Jdi = -1;
         phase(2).More = 0;
         pat().Ls1 = 2;
         pat().Ls3 = -1;
         pat().Ipr = 1;
         pat().Ana = 3;
         pat().Ppl = 1;
         pat().Fou = 7;
         options().Sym = 2;
         options().Sho = 5;
         options().Pcr = 0;
       },
       [] {
         phase(1).Jvi = 0;
         phase(2).More = 1;
         pat().Ls1 = 0;
         pat().Ls3 = 0;
         pat().Ana = 1;
         pat().Ppl = 0;
         pat().Fou = 0;
         options().Sym = 1;
         options().Sho = 1;
         options().Pcr = 2;
       }},
  };
  int n = 0;
  for (const Case& c : jobs) {
    SCOPED_TRACE(n++);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    output_run(s, "button 1\n", c.set, &before);
    const refine::Job_Model_Type stored = refine::Job;
    refine::Job = before;
    c.part();
    EXPECT_TRUE(stored == refine::Job);
    EXPECT_EQ(stored.Patterns(1).Prf, refine::Job.Patterns(1).Prf);
    EXPECT_EQ(stored.Patterns(1).Hkl, refine::Job.Patterns(1).Hkl);
    EXPECT_EQ(stored.Phases(1).Jvi, refine::Job.Phases(1).Jvi);
    EXPECT_FLOAT_EQ(stored.Patterns(1).Plot_Min, refine::Job.Patterns(1).Plot_Min);
  }
  // the keyword and Jdi follow the ticks on every OK: Jdi 4 shows BVS
  // ticked, so an untouched OK stores the keyword with it
  struct Ticks {
    int jdi;
    const char* keyword;
    int stored_jdi;
    const char* stored_keyword;
  } ticks[] = {{4, "", 4, "BVS"}, {3, "BVS", 3, "BVS"}, {3, "", 3, ""}, {0, "BVS", 4, "BVS"}};
  for (const Ticks& t : ticks) {
    SCOPED_TRACE(std::to_string(t.jdi) + " '" + t.keyword + "'");
    Editor_Scratch s;
    output_run(s, "button 1\n", [t] {
      phase(1).Jdi = t.jdi;
      phase(1).More = 1;
      korv::set_text(phase(1).Bond_Valence_Calc, t.keyword);
    });
    EXPECT_EQ(phase(1).Jdi, t.stored_jdi);
    EXPECT_EQ(std::string(korv::trimmed(phase(1).Bond_Valence_Calc)), t.stored_keyword);
  }
  // and the file as an unedited save writes it
  Editor_Scratch s;
  output_run(s, "button 1\n", {}, nullptr, "menu 40008\n");
  EXPECT_EQ(s.read("lamno3.pcr"), test::Saved_Unedited("lamno3.pcr"));
}

TEST(QuillboxOutput, PagesShowTheItems) {
  {
    Editor_Scratch s;
    const std::string log = output_run(s, "button 2\n", [] {
      pat().Ioc = 2;
      pat().Prf = -3;
      pat().Ppl = 3;
      pat().Fou = 2;
      pat().Ipr = 2;
      pat().Ls1 = 1;
      options().Rpa = 2;
      options().Mat = 2;
      options().Sho = 1;
    });
    EXPECT_EQ(cell(log, 1514, 1, 5), "1");
    EXPECT_EQ(cell(log, 1514, 1, 6), "1");
    EXPECT_EQ(cell(log, 1514, 1, 1), "1");
    EXPECT_EQ(cell(log, 1514, 1, 4), "0");  // Ipr 2: the SUB page's
    EXPECT_EQ(cell(log, 1521, 1, 1), "1");
    EXPECT_EQ(cell(log, 1520, 1, 1), "1");  // Prf -3
    EXPECT_EQ(cell(log, 1517, 1, 1), "0");
    EXPECT_EQ(cell(log, 1517, 1, 2), "1");
    EXPECT_EQ(cell(log, 1518, 1, 2), "1");
    // Rpa 2: the SAV box of pattern 1 with its range; the SAV tab on
    EXPECT_EQ(cells(log, 1525, 1), (std::vector<std::string>{"Pattern 1", "1", "3", "167.75"}));
    EXPECT_NE(log.find("pages 156 288 157 141 155 315 352 ="), std::string::npos);
    EXPECT_NE(log.find(" 1031=1 1032=3 "), std::string::npos) << log;
    // no phase of Jbt 2: INT off; both phases have atoms: DIS and ATM on
    EXPECT_NE(log.find("pages 350 250(disabled) 318 317 ="), std::string::npos);
  }
  {
    // Rpa 1: the SAV tab off, 1019 ticked; a simulation relabels row 1 of HKL
    Editor_Scratch s;
    const std::string log = output_run(s, "button 2\n", [] {
      options().Rpa = 1;
      pat().Hkl = -1;
      pat().Job = 2;
      options().Dum = 1;
    });
    EXPECT_NE(log.find("pages 156 288 157 141 155 315(disabled) 352 ="), std::string::npos);
    EXPECT_NE(log.find(" 1019=1 1020=0 "), std::string::npos);
    EXPECT_EQ(cells(log, 1519, 1), (std::vector<std::string>{"h,k,l,mult,I_calc,2TH,d_hkl", "1", "0", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(cell(log, 1515, 1, 1), "1");  // a simulation: the SIM box
  }
  {
    // two patterns: columns 3 to 7 "-", the range grids 4 rows, 3 and 4 blank
    Editor_Scratch s;
    const std::string log = output_run(s, "button 2\n", two_patterns);
    EXPECT_NE(log.find("grid 1518 \"\" columns \"1\":check \"2\":check \"-\":check \"-\":check \"-\":check \"-\":check "
                       "\"-\":check rows 4"),
              std::string::npos);
    EXPECT_NE(log.find("check-box 1299 in 1079 \"Classical Output Format for a Single Pattern in PCR File\" = 0 "
                       "disabled"),
              std::string::npos)
        << log.substr(log.find("id=326"), 800);
    EXPECT_EQ(cells(log, 1526, 3), (std::vector<std::string>{" ", "0", "", ""}));
    EXPECT_EQ(cells(log, 1526, 4), (std::vector<std::string>{" ", "0", "", ""}));
    EXPECT_EQ(cells(log, 1526, 2)[0], "Pattern 2");
    EXPECT_EQ(cells(log, 1526, 5), std::vector<std::string>{});
  }
  {
    // phases: a BVS phase's row, Jdi -1 ticks ATM row 2, Jbt 2 turns INT on
    Editor_Scratch s;
    const std::string log = output_run(s, "button 2\n", [] {
      bond_valence(1);
      phase(2).Jdi = -1;
      phase(2).Jbt = 2;
      phase(2).Jvi = 11;
    });
    std::vector<std::string> row = cells(log, 1524, 1);
    ASSERT_GE(row.size(), 40u);
    EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 11),
              (std::vector<std::string>{"Phase 1", "1", "3.2000", "2.8000", "1", "2", "1", "0.500", "LA+3", "MN+3", ""}));
    EXPECT_EQ(row[38], "O-2");
    EXPECT_EQ(cell(log, 1522, 2, 2), "1");
    EXPECT_EQ(cell(log, 1522, 2, 1), "0");
    EXPECT_EQ(cell(log, 1513, 2, 1), "1");
    EXPECT_NE(log.find("pages 350 250 318 317 ="), std::string::npos);
    // the columns of phases 3 to 16 "-"
    EXPECT_NE(log.find("grid 1523 \"\" columns \"1\":check \"2\":check \"-\":check"), std::string::npos);
  }
}

// A range row shows its plot range only where its box is ticked (SAV by
// Rpa 2, the screen plot by Ls2 4); elsewhere the cells stay empty and
// read-only, and a box ticked there takes the range typed.
TEST(QuillboxOutput, ARangeIsShownWhereItsBoxIsTicked) {
  struct Case {
    int rpa, ls2;
    std::vector<std::string> sav, plot;
  } cases[] = {{2, 0, {"Pattern 1", "1", "3", "167.75"}, {"Pattern 1", "0", "", ""}},
               {0, 4, {"Pattern 1", "0", "", ""}, {"Pattern 1", "1", "3", "167.75"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rpa) + " " + std::to_string(c.ls2));
    Editor_Scratch s;
    const std::string log = output_run(s, "button 2\n", [&] {
      options().Rpa = c.rpa;
      pat().Ls2 = c.ls2;
    });
    EXPECT_EQ(cells(log, 1525, 1), c.sav);
    EXPECT_EQ(cells(log, 1526, 1), c.plot);
  }
  Editor_Scratch s;
  output_run(s, "cellcheck 1525 1 1 1\ncell 1525 2 1 10.5\ncell 1525 3 1 120.25\nbutton 1\n", [] {
    options().Rpa = 0;
    pat().Ls2 = 0;
  });
  EXPECT_EQ(options().Rpa, 2);
  EXPECT_FLOAT_EQ(pat().Plot_Min, 10.5f);
  EXPECT_FLOAT_EQ(pat().Plot_Max, 120.25f);
}

TEST(QuillboxOutput, OkStoresTheChangedCells) {
  struct Case {
    const char* name;
    std::function<void()> set;
    const char* script;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"Ioc 2, row 5 unticked: row 6 follows", [] { pat().Ioc = 2; }, "cellcheck 1514 1 5 0\n",
       [] { EXPECT_EQ(pat().Ioc, 0); }},
      {"row 6 ticked: row 5 follows", [] { pat().Ioc = 0; }, "cellcheck 1514 1 6 1\n", [] { EXPECT_EQ(pat().Ioc, 2); }},
      {"OUT rows 1 to 4", [] { pat().Ipr = 0; },
       "cellcheck 1514 1 1 1\ncellcheck 1514 1 2 1\ncellcheck 1514 1 3 1\ncellcheck 1514 1 4 1\n",
       [] {
         EXPECT_EQ(pat().Ls1, 1);
         EXPECT_EQ(pat().Ls2, 4);  // the screen plot stays ticked
         EXPECT_EQ(pat().Ls3, 1);
         EXPECT_EQ(pat().Ipr, 1);
       }},
      {"screen plot unticked: Ls2 from the OUT row", [] {}, "cellcheck 1526 1 1 0\n", [] { EXPECT_EQ(pat().Ls2, 0); }},
      {"Prf -3, row 2 ticked: row 1 unticked", [] { pat().Prf = -3; }, "cellcheck 1520 1 2 1\n",
       [] { EXPECT_EQ(pat().Prf, 2); }},
      {"PRF row 1 unticked: none", [] {}, "cellcheck 1520 1 3 0\n", [] { EXPECT_EQ(pat().Prf, 0); }},
      {"Hkl -2, row 4 ticked: stored positive", [] { pat().Hkl = -2; }, "cellcheck 1519 1 4 1\n",
       [] { EXPECT_EQ(pat().Hkl, 4); }},
      {"FOU row 3", [] {}, "cellcheck 1518 1 3 1\n", [] { EXPECT_EQ(pat().Fou, 3); }},
      {"BAC both ticked in turn: the last", [] {}, "cellcheck 1517 1 1 1\ncellcheck 1517 1 2 1\n",
       [] { EXPECT_EQ(pat().Ppl, 3); }},
      {"SUB row 2 over OUT row 4", [] { pat().Ipr = 1; }, "cellcheck 1521 1 2 1\n", [] { EXPECT_EQ(pat().Ipr, 3); }},
      {"SUB unticked: OUT's Ipr", [] { pat().Ipr = 2; }, "cellcheck 1521 1 1 0\n", [] { EXPECT_EQ(pat().Ipr, 0); }},
      {"SAV ticked: Rpa 2 with the range", [] { options().Rpa = 0; },
       "cellcheck 1525 1 1 1\ncell 1525 2 1 10.5\ncell 1525 3 1 120.25\n",
       [] {
         EXPECT_EQ(options().Rpa, 2);
         EXPECT_FLOAT_EQ(pat().Plot_Min, 10.5f);
         EXPECT_FLOAT_EQ(pat().Plot_Max, 120.25f);
       }},
      {"the screen plot's range", [] {}, "cell 1526 3 1 90\n", [] { EXPECT_FLOAT_EQ(pat().Plot_Max, 90.0f); }},
      {"SAV ticked, then 1020: Rpa -1", [] { options().Rpa = 0; }, "cellcheck 1525 1 1 1\ncheck 1020 1\n",
       [] { EXPECT_EQ(options().Rpa, -1); }},
      {"1019 then 1020: 1019 unticked", [] { options().Rpa = 0; }, "check 1019 1\ncheck 1020 1\n",
       [] { EXPECT_EQ(options().Rpa, -1); }},
      {"1020 then 1019", [] { options().Rpa = 0; }, "check 1020 1\ncheck 1019 1\n", [] { EXPECT_EQ(options().Rpa, 1); }},
      {"Rpa 1 unticked", [] { options().Rpa = 1; }, "check 1019 0\nfield 1019 1019\n", [] { EXPECT_EQ(options().Rpa, 0); }},
      {"Sym, Pcr, Sho, Mat", [] { options().Pcr = 1; },
       "check 1018 1\nselect 1016 2\ncheck 1031 0\nselect 1032 2\n",
       [] {
         EXPECT_EQ(options().Sym, 1);
         EXPECT_EQ(options().Pcr, 2);
         EXPECT_EQ(options().Sho, 0);
         EXPECT_EQ(options().Mat, 1);
       }},
      {"single layout off: the keyword goes", [] {}, "check 1299 0\n",
       [] {
         EXPECT_FALSE(options().Single_Layout);
         EXPECT_EQ(options().Title.rfind("LaMnO3 at 50 K, neutrons", 0), 0u);
       }},
      {"single layout on: the keyword in front",
       [] {
         options().Single_Layout = false;
         korv::set_text(options().Title, "LaMnO3 at 50 K");
       },
       "check 1299 1\n",
       [] {
         EXPECT_TRUE(options().Single_Layout);
         EXPECT_EQ(std::string(korv::trimmed(options().Title)), "COMM LaMnO3 at 50 K");
       }},
      {"a simulation's SIM box", [] { pat().Job = 2; }, "cellcheck 1515 1 1 1\n", [] { EXPECT_EQ(options().Dum, 1); }},
      {"SIM box cleared", [] {
         pat().Job = 2;
         options().Dum = 1;
       },
       "cellcheck 1515 1 1 0\n", [] { EXPECT_EQ(options().Dum, 0); }},
      {"SUM", [] {}, "cellcheck 1516 1 1 1\n", [] { EXPECT_EQ(pat().Ana, 1); }},
      // phases
      {"SCH row 2, then row 1", [] {}, "cellcheck 1523 1 2 1\ncellcheck 1523 2 2 1\ncellcheck 1523 2 1 1\n",
       [] {
         EXPECT_EQ(phase(1).Jvi, 2);
         EXPECT_EQ(phase(2).Jvi, 1);
         EXPECT_EQ(phase(1).More, 1);
       }},
      {"INT only for Jbt 2", [] { phase(2).Jbt = 2; }, "cellcheck 1513 1 1 1\ncellcheck 1513 2 1 1\n",
       [] {
         EXPECT_EQ(phase(1).Jvi, 0);
         EXPECT_EQ(phase(2).Jvi, 11);
       }},
      {"BVS alone: Jdi 4 with the keyword", [] {}, "cellcheck 1524 4 1 1\ncell 1524 2 1 3.1\n",
       [] {
         EXPECT_EQ(phase(1).Jdi, 4);
         EXPECT_EQ(std::string(phase(1).Bond_Valence_Calc), "BVS");
         EXPECT_FLOAT_EQ(phase(1).Max_dst_dist, 3.1f);
         EXPECT_EQ(phase(1).More, 1);
       }},
      {"GC and BVS unticked: Jdi 0, no keyword", [] { bond_valence(1); },
       "cellcheck 1524 1 1 0\ncellcheck 1524 4 1 0\n",
       [] {
         EXPECT_EQ(phase(1).Jdi, 0);
         EXPECT_EQ(std::string(korv::trimmed(phase(1).Bond_Valence_Calc)), "");
       }},
      {"GC alone: negative distance stored as 0", [] {}, "cellcheck 1524 1 2 1\ncell 1524 2 2 -1.5\ncell 1524 3 2 2.5\n",
       [] {
         EXPECT_EQ(phase(2).Jdi, 3);
         EXPECT_FLOAT_EQ(phase(2).Max_dst_dist, 0.0f);
         EXPECT_FLOAT_EQ(phase(2).Max_dst_angles, 2.5f);
       }},
      {"ATM row 3 over Jdi -1", [] { phase(2).Jdi = -1; }, "cellcheck 1522 2 3 1\n",
       [] { EXPECT_EQ(phase(2).Jdi, 2); }},
      {"ATM row 2 unticked", [] { phase(2).Jdi = -1; }, "cellcheck 1522 2 2 0\n", [] { EXPECT_EQ(phase(2).Jdi, 0); }},
      {"a third cation: a column for all, names and distances kept", [] { bond_valence(1); },
       "cell 1524 5 1 3\ncell 1524 10 1 CA+2\n",
       [] {
         const refine::Refine_Phase_Type& ph = phase(1);
         EXPECT_EQ(ph.N_cations, 3);
         EXPECT_EQ(ph.Cation_Names(1), "LA+3");
         EXPECT_EQ(ph.Cation_Names(2), "MN+3");
         EXPECT_EQ(ph.Cation_Names(3), "CA+2");
         EXPECT_EQ(ph.Anion_Names(1), "O-2 ");
         EXPECT_FLOAT_EQ(ph.Max_dst_dist, 3.2f);
         EXPECT_FLOAT_EQ(ph.BV_Tolerance, 0.5f);
         EXPECT_EQ(ph.Jdi, 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    const std::string log = output_run(s, std::string(c.script) + "button 1\n", c.set);
    EXPECT_EQ(count_of(log, "(refused)"), 0) << log.substr(log.find("<< button 1008"));
    c.check();
  }
}

// The species cells of the bond-valence page take 4 characters each: a
// name of 4 is stored, a fifth character is refused as typed.
TEST(QuillboxOutput, TheSpeciesCellsTakeFourCharacters) {
  struct Case {
    const char* typed;
    const char* refusal;  // nullptr: taken
  } cases[] = {{"cell 1524 10 1 CA+2\n", nullptr},
               {"cell 1524 10 1 CA+2x\n", "(refused: cell 10,1 of grid 1524 takes at most 4 characters)"},
               {"cell 1524 38 1 O-2xy\n", "(refused: cell 38,1 of grid 1524 takes at most 4 characters)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Editor_Scratch s;
    const std::string log = output_run(
        s, std::string("cell 1524 5 1 3\n") + (c.refusal ? "expect-refused\n" : "") + c.typed + "button 1\n",
        [] { bond_valence(1); });
    if (c.refusal) {
      EXPECT_EQ(count_of(log, c.refusal), 1) << log.substr(log.find("<< button 1008"));
      EXPECT_EQ(phase(1).Anion_Names(1), "O-2 ");
    } else {
      EXPECT_EQ(phase(1).Cation_Names(3), "CA+2");
    }
  }
}

TEST(QuillboxOutput, ReactionsOfTheDialog) {
  {
    // Rpa 1: the SAV tab off; unticking 1019 turns it on, 1020 off again
    Editor_Scratch s;
    const std::string log = output_run(s, "check 1019 0\nfield 1019 1019\ncheck 1020 1\nbutton 2\n",
                                       [] { options().Rpa = 1; });
    const size_t on = log.find("tab 2 1552 page 6 enabled");
    ASSERT_NE(on, std::string::npos) << log.substr(log.find("<< button 1008"));
    EXPECT_NE(log.find("tab 2 1552 page 6 disabled", on), std::string::npos);
  }
  {
    // a SAV box sets all rows alike; the screen plot's box only its row
    Editor_Scratch s;
    const std::string log = output_run(s, "cellcheck 1525 1 2 1\ncellcheck 1526 1 2 1\nbutton 2\n", two_patterns);
    EXPECT_EQ(cell(log, 1525, 1, 1), "1");
    EXPECT_EQ(cell(log, 1525, 1, 2), "1");
    EXPECT_EQ(cell(log, 1526, 1, 1), "1");  // lamno3's own
    EXPECT_EQ(cell(log, 1526, 1, 2), "1");
    // the real cells of both SAV rows enabled, of the screen plot's row 2 only
    EXPECT_NE(log.find("grid 2 1525 cell-state 2 1 1"), std::string::npos) << log.substr(log.find("<< cellcheck"));
    EXPECT_NE(log.find("grid 2 1525 cell-state 3 2 1"), std::string::npos);
    EXPECT_NE(log.find("grid 2 1526 cell-state 2 2 1"), std::string::npos);
    EXPECT_EQ(log.find("grid 2 1526 cell-state 2 1 ", log.find("<< cellcheck")), std::string::npos);
  }
  {
    // a range or a distance that is no number keeps its value; OK stores
    // the rest and closes
    for (const char* typed : {"cell 1526 2 1 12x\n", "cell 1526 3 1 \"\"\n", "cellcheck 1524 1 1 1\ncell 1524 2 1 far\n"}) {
      SCOPED_TRACE(typed);
      Editor_Scratch s;
      refine::Job_Model_Type before;
      const std::string log = output_run(s, std::string(typed) + "cellcheck 1518 1 3 1\nbutton 1\n", {}, &before);
      EXPECT_EQ(count_of(log, "Some fields are undefined"), 0) << log.substr(log.find("<< button 1008"));
      EXPECT_FALSE(refine::Job == before);
      EXPECT_FLOAT_EQ(pat().Plot_Min, before.Patterns(1).Plot_Min);
      EXPECT_FLOAT_EQ(pat().Plot_Max, before.Patterns(1).Plot_Max);
      EXPECT_FLOAT_EQ(phase(1).Max_dst_dist, before.Phases(1).Max_dst_dist);
    }
  }
  {
    // Cancel after changes stores nothing
    Editor_Scratch s;
    refine::Job_Model_Type before;
    output_run(s, "cellcheck 1518 1 3 1\ncheck 1018 1\ncellcheck 1524 4 1 1\nbutton 2\n", {}, &before);
    EXPECT_TRUE(refine::Job == before);
  }
  {
    // help on the phase page: the dialog's page, then the phase page's
    Editor_Scratch s;
    const std::string log = output_run(s, "tab 1550 3\nbutton 9\nclose\nbutton 2\n");
    const size_t first = log.find("dialog_output.htm");
    ASSERT_NE(first, std::string::npos) << log.substr(log.find("<< button 1008"));
    EXPECT_NE(log.find("dialog_outputphase.htm", first), std::string::npos);
  }
}

// The built program: Output opens dialog 326 (installed, no stub), the
// changes reach the saved file and read back.
TEST(QuillboxOutput, TheProgramSavesTheOutputOptions) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  s.write("script.txt",
          "button 1008\ncellcheck 1518 1 3 1\ncheck 1018 1\ncellcheck 1514 1 1 1\ncellcheck 1523 1 2 1\n"
          "cellcheck 1524 1 1 1\ncell 1524 2 1 3.25\ncell 1524 3 1 2.75\nbutton 1\nmenu 40008\nclose\n");
  const std::string line = korv::test::shell_quoted(QUILLBOX_EXE) + " --record script.txt session.log lamno3.pcr";
  ASSERT_EQ(std::system(line.c_str()), 0);
  const std::string log = s.read("session.log");
  EXPECT_EQ(count_of(log, "is not part of this build"), 0) << log;
  EXPECT_NE(log.find(" id=326 "), std::string::npos);
  EXPECT_EQ(count_of(log, "(refused)"), 0);
  const std::string pcr = s.read("lamno3.pcr");
  EXPECT_NE(pcr, test::file_text(test::testdata("lamno3.pcr")));
  EXPECT_NE(pcr.find("!Jvi Jdi Hel Sol Mom Ter  Brind"), std::string::npos) << pcr;
  refine::Job = refine::Job_Model_Type{};
  s.run("close\n", {"lamno3"});
  EXPECT_EQ(refine::Job.Patterns(1).Fou, 3);
  EXPECT_EQ(refine::Job.Patterns(1).Ls1, 1);
  EXPECT_EQ(refine::Job.Options.Sym, 1);
  EXPECT_EQ(refine::Job.Phases(1).Jvi, 2);
  EXPECT_EQ(refine::Job.Phases(1).Jdi, 3);
  EXPECT_EQ(refine::Job.Phases(1).More, 1);
  EXPECT_FLOAT_EQ(refine::Job.Phases(1).Max_dst_dist, 3.25f);
  EXPECT_FLOAT_EQ(refine::Job.Phases(1).Max_dst_angles, 2.75f);
  EXPECT_EQ(refine::Job.Phases(2).More, 0);
  // the rest as it was: Ioc, the screen plot and its range
  EXPECT_EQ(refine::Job.Patterns(1).Ioc, 1);
  EXPECT_EQ(refine::Job.Patterns(1).Ls2, 4);
  EXPECT_FLOAT_EQ(refine::Job.Patterns(1).Plot_Max, 167.75f);
}

}  // namespace quillbox_output_test
}  // namespace quillbox
