// Sharpened pairs of a two-atom molecule in a large P1 cell: restraint and
// intra-unit modes, the 0.5 A window, each phase by its own mode, and the
// narrower peak that results.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "korv_test_files.h"
#include "korv_text.h"
#include "pdf_sharpening.h"
#include "pdf_structure.h"

namespace pdf_sharpening_test {

namespace fs = std::filesystem;

struct Read_Job {
  pdf::PDF_Job_Type job;
  pdf::PDF_Codes_Type codes;
};

// C1 at the origin and C2 1.5 A along a, in a 10 A cubic P1 cell (other
// labels when given).
Read_Job Molecule(const std::vector<std::string>& extra, const std::string& dfix = "", const std::string& c1 = "C1",
                  const std::string& c2 = "C2") {
  fs::path d = fs::temp_directory_path() / ("pdf_sharpening_test_" + std::to_string(::getpid()));
  fs::create_directories(d);
  std::vector<std::string> l = {"PATTERN_1", "PDF_RANGE 0.5 0.01 6.0", "PHASE_1 1", "CELL 10 10 10 90 90 90",
                                "SPGR P 1", "ATOM " + c1 + " C 0 0 0 0.5", "ATOM " + c2 + " C 0.15 0 0 0.5"};
  if (!dfix.empty()) {
    korv::test::write_lines((d / "r.txt").string(), {dfix});
    l.push_back("RESTR_FILE " + (d / "r.txt").string());
  }
  l.insert(l.end(), extra.begin(), extra.end());
  korv::test::write_lines((d / "m.klf").string(), l);
  Read_Job r;
  pdf::PDF_Job_Output out;
  out.Screen = [](std::string_view) {};
  pdf::PDF_Job_Status st = pdf::Read_PDF_Job_File((d / "m").string(), "KLF", r.job, out);
  EXPECT_TRUE(st.ok) << st.message;
  std::string message;
  EXPECT_TRUE(pdf::Set_PDF_Refinement_Codes(r.job, r.codes, 0, message, [](std::string_view) {}));
  return r;
}

int Marked(const pdf::PDF_Structure& s) {
  int n = 0;
  for (int j = 1; j <= s.Sharp_Table.rows(); ++j)
    for (int i = 1; i <= s.Sharp_Table.cols(); ++i) n += s.Sharp_Table(j, i);
  return n;
}

// Which pairs each mode marks: (super-cell atom of parent 2, asymmetric atom
// 1) only, the lower-numbered atom first; a restraint 0.5 A from the
// distance marks nothing, 0.49 A marks the pair.
TEST(PdfSharpening, Modes) {
  struct Case {
    std::vector<std::string> lines;
    std::string dfix;
    int marked;
  } cases[] = {
      {{"SHARPF 0.5", "MODEL_SHARPF factor intra_dist"}, "", 1},
      {{"SHARPF 0.5", "MODEL_SHARPF factor restr_dist"}, "DFIX 1.5 0.01 C1 C2", 1},
      {{"SHARPF 0.5", "MODEL_SHARPF factor restr_dist"}, "DFIX 1.99 0.01 C1 C2", 1},
      {{"SHARPF 0.5", "MODEL_SHARPF factor restr_dist"}, "DFIX 2.0 0.01 C1 C2", 0},
      {{"SHARPF 0.5", "MODEL_SHARPF factor restr_dist"}, "DFIX 1.5 0.01 C2 C1", 1},
      {{"SHARPF 0.5", "MODEL_SHARPF factor all_dist"}, "", 4},
      {{"SHARPF 0.5", "MODEL_SHARPF factor other"}, "", 0},
      // No MODEL_SHARPF line: the factor model and no pair sharpened.
      {{"SHARPF 0.5", "RCUT 0"}, "", 0},
  };
  for (const Case& c : cases) {
    Read_Job r = Molecule(c.lines, c.dfix);
    std::string message;
    ASSERT_TRUE(pdf::Set_Sharpening_Table(r.job, r.codes, "", false, message)) << message;
    const pdf::PDF_Structure& s = r.job.Phase_Structure(1);
    EXPECT_EQ(Marked(s), c.marked) << c.lines[1] << " " << c.dfix;
    if (c.lines[1] == "RCUT 0") {
      EXPECT_EQ(r.job.Sharp_Mode(1), 0);
      EXPECT_EQ(r.job.Sharp_Model(1), "Factor");
    }
    if (c.marked == 1) {
      // The reversed restraint names C2 first: the pair (image of C1, C2).
      const bool reversed = c.dfix.find("C2 C1") != std::string::npos;
      EXPECT_TRUE(reversed ? s.Sharp_Table(1, 2) : s.Sharp_Table(2, 1)) << c.dfix;
    }
  }
}

// Pairs are matched by their labels, not by the atoms' numbers: two atoms
// of one label C1, 1.5 A apart, are the pair of a restraint C1-C1 and of the
// intra-unit list in both directions (the numbers would give the pair
// (1, 1) at distance 0 to the restraint, and one direction to the list).
TEST(PdfSharpening, PairsAreMatchedByTheirLabels) {
  struct Case {
    std::vector<std::string> lines;
    std::string dfix;
    int marked;
  } cases[] = {
      {{"SHARPF 0.5", "MODEL_SHARPF factor restr_dist"}, "DFIX 1.5 0.01 C1 C1", 2},
      {{"SHARPF 0.5", "MODEL_SHARPF factor intra_dist"}, "", 2},
  };
  for (const Case& c : cases) {
    Read_Job r = Molecule(c.lines, c.dfix, "C1", "C1");
    std::string message;
    ASSERT_TRUE(pdf::Set_Sharpening_Table(r.job, r.codes, "", false, message)) << message;
    EXPECT_EQ(Marked(r.job.Phase_Structure(1)), c.marked) << c.lines[1];
  }
}

// The heading of the restraint mode is written for each phase in that mode
// when any phase of the job has distance restraints, its own or not.
TEST(PdfSharpening, RestraintHeadingWhenAnyPhaseHasRestraints) {
  fs::path d = fs::temp_directory_path() / ("pdf_sharpening_heading_" + std::to_string(::getpid()));
  fs::create_directories(d);
  korv::test::write_lines((d / "r.txt").string(), {"DFIX 1.5 0.01 C1 C2"});
  korv::test::write_lines((d / "two.klf").string(),
                          {"PATTERN_1", "PDF_RANGE 0.5 0.01 6.0", "PHASE_1 1", "CELL 10 10 10 90 90 90", "SPGR P 1",
                           "ATOM C1 C 0 0 0 0.5", "ATOM C2 C 0.15 0 0 0.5", "SHARPF 0.5",
                           "MODEL_SHARPF factor restr_dist", "PHASE_2 1", "CELL 10 10 10 90 90 90", "SPGR P 1",
                           "ATOM C1 C 0 0 0 0.5", "ATOM C2 C 0.15 0 0 0.5", "SHARPF 0.5",
                           "MODEL_SHARPF factor restr_dist", "RESTR_FILE " + (d / "r.txt").string()});
  Read_Job r;
  pdf::PDF_Job_Output out;
  out.Screen = [](std::string_view) {};
  ASSERT_TRUE(pdf::Read_PDF_Job_File((d / "two").string(), "KLF", r.job, out).ok);
  std::string message;
  ASSERT_TRUE(pdf::Set_PDF_Refinement_Codes(r.job, r.codes, 0, message, [](std::string_view) {}));
  ASSERT_TRUE(pdf::Set_Sharpening_Table(r.job, r.codes, (d / "two").string(), true, message)) << message;
  EXPECT_EQ(Marked(r.job.Phase_Structure(1)), 0);
  EXPECT_EQ(Marked(r.job.Phase_Structure(2)), 1);
  const std::string report = korv::test::read_file((d / "two_dist_sharp.out").string());
  size_t headings = 0;
  for (size_t at = report.find("Mode  :Restr_Dist"); at != std::string::npos; at = report.find("Mode  :Restr_Dist", at + 1))
    ++headings;
  EXPECT_EQ(headings, 2u) << report;
}

// A sharpened first neighbour keeps its area and gets narrower: with the
// factor 0.5 the peak height grows (by 2 for a width set by B alone).
TEST(PdfSharpening, NarrowerPeak) {
  auto peak = [](const std::vector<std::string>& lines) {
    Read_Job r = Molecule(lines);
    std::string message;
    EXPECT_TRUE(pdf::Set_Sharpening_Table(r.job, r.codes, "", false, message));
    pdf::PDF_Pattern& p = r.job.Job_Patterns(1);
    pdf::Allocate_PDF_Pattern(p, p.npts);
    for (int k = 1; k <= p.npts; ++k) p.r(k) = p.rmin + (k - 1) * p.step;
    pdf::Pair_Type_Table kinds;
    EXPECT_TRUE(pdf::Set_Pair_Kinds(r.job.Phase_Structure(1), 0, r.job.Job_Phases(1).Scatt_Mean[0], kinds));
    pdf::PDF_Calculation_State st;
    pdf::Calculate_PDF(r.job.Job_Phases(1), r.job.Phase_Structure(1), kinds, p, st);
    float g = 0;
    for (int k = 1; k <= p.npts; ++k)
      if (p.r(k) > 1.3f && p.r(k) < 1.7f)
        g = std::max(g, p.Gcalc(k) + 4.0f * 3.14159265f * r.job.Job_Phases(1).num_dens * p.r(k));
    return g;
  };
  const float plain = peak({}), sharp = peak({"SHARPF 0.5", "MODEL_SHARPF factor intra_dist"});
  // One of the two pair directions (C1 -> C2) is sharpened: the mean of a
  // peak of height h and one of 2h.
  EXPECT_NEAR(sharp / plain, 1.5, 0.02);
}

// Each phase is sharpened by its own mode: a phase in ALL_DIST does not mark
// the pairs of another, and a later phase with no mode clears none.
TEST(PdfSharpening, PhasesKeepTheirOwnModes) {
  fs::path d = fs::temp_directory_path() / ("pdf_sharpening_test_" + std::to_string(::getpid()));
  fs::create_directories(d);
  korv::test::write_lines((d / "two.klf").string(),
                          {"PATTERN_1", "PDF_RANGE 0.5 0.01 6.0", "PHASE_1 1", "CELL 10 10 10 90 90 90", "SPGR P 1",
                           "ATOM C1 C 0 0 0 0.5", "ATOM C2 C 0.15 0 0 0.5", "SHARPF 0.5",
                           "MODEL_SHARPF factor all_dist", "PHASE_2 1", "CELL 10 10 10 90 90 90", "SPGR P 1",
                           "ATOM C1 C 0 0 0 0.5", "ATOM C2 C 0.15 0 0 0.5", "SHARPF 0.5",
                           "MODEL_SHARPF factor none"});
  Read_Job r;
  pdf::PDF_Job_Output out;
  out.Screen = [](std::string_view) {};
  ASSERT_TRUE(pdf::Read_PDF_Job_File((d / "two").string(), "KLF", r.job, out).ok);
  std::string message;
  ASSERT_TRUE(pdf::Set_PDF_Refinement_Codes(r.job, r.codes, 0, message, [](std::string_view) {}));
  ASSERT_TRUE(pdf::Set_Sharpening_Table(r.job, r.codes, (d / "two").string(), true, message)) << message;
  EXPECT_EQ(Marked(r.job.Phase_Structure(1)), 4);
  EXPECT_EQ(Marked(r.job.Phase_Structure(2)), 0);
  std::string report = korv::test::read_file((d / "two_dist_sharp.out").string());
  EXPECT_NE(report.find("All interatomic distances are affected by the sharpening factor"), std::string::npos);
}

}  // namespace pdf_sharpening_test
