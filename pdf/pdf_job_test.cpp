// The job file of the pair-distribution program: blocks, pattern and phase
// keywords, and the quantities derived per phase, checked against known
// crystals (quartz, nickel) and hand calculations.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include <unistd.h>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_text.h"
#include "pdf_job.h"

namespace pdf_job_test {

namespace fs = std::filesystem;

struct Job_Run {
  pdf::PDF_Job_Type job;
  pdf::PDF_Job_Status st;
  std::vector<std::string> screen;
  bool said(const std::string& s) const {
    for (const auto& l : screen)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
};

fs::path Scratch() {
  fs::path d = fs::temp_directory_path() / ("pdf_job_test_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

Job_Run Read(const std::vector<std::string>& lines, const std::string& name = "job") {
  fs::path code = Scratch() / name;
  korv::test::write_lines(code.string() + ".klf", lines);
  Job_Run r;
  pdf::PDF_Job_Output out;
  out.Screen = [&r](std::string_view t) { r.screen.emplace_back(t); };
  r.st = pdf::Read_PDF_Job_File(code.string(), "KLF", r.job, out);
  return r;
}

const std::vector<std::string> Nickel_Phase = {"PHASE_1  1.0", "TITLE Nickel", "CELL 3.524 3.524 3.524 90 90 90",
                                               "SPGR F m -3 m", "ATOM Ni1 Ni 0 0 0 0.4 1.0"};

std::vector<std::string> With_Pattern(std::vector<std::string> pattern,
                                      const std::vector<std::string>& phase = Nickel_Phase) {
  pattern.insert(pattern.begin(), "PATTERN_1");
  pattern.insert(pattern.end(), phase.begin(), phase.end());
  return pattern;
}

// Pattern-block keywords, one line each, with the value it leaves.
TEST(PdfJob, PatternKeywords) {
  struct Case {
    std::vector<std::string> lines;
    std::function<void(const pdf::PDF_Pattern&)> check;
  };
  std::vector<Case> cases = {
      {{"PDF_RANGE 0.5 0.02 30.0"},
       [](const pdf::PDF_Pattern& p) {
         EXPECT_FLOAT_EQ(p.rmin, 0.5f);
         EXPECT_FLOAT_EQ(p.step, 0.02f);
         EXPECT_FLOAT_EQ(p.rmax, 30.0f);
         EXPECT_EQ(p.npts, 1476);  // (30 - 0.5)/0.02 + 1.02 = 1476.02
       }},
      // one point: r_min = r_max, trunc(0/0.01 + 1.02)
      {{"PDF_RANGE 5.0 0.01 5.0"},
       [](const pdf::PDF_Pattern& p) {
         EXPECT_FLOAT_EQ(p.rmin, 5.0f);
         EXPECT_FLOAT_EQ(p.rmax, 5.0f);
         EXPECT_EQ(p.npts, 1);
       }},
      {{"pdf_range 0.5 0.02"},
       [](const pdf::PDF_Pattern& p) {
         EXPECT_FLOAT_EQ(p.rmin, 0.1f);
         EXPECT_FLOAT_EQ(p.step, 0.01f);
         EXPECT_FLOAT_EQ(p.rmax, 20.0f);
         EXPECT_EQ(p.npts, 1991);
       }},
      {{"QMAX 3.0"}, [](const pdf::PDF_Pattern& p) { EXPECT_FALSE(p.Qmax_Term); }},
      {{"QMAX 25"},
       [](const pdf::PDF_Pattern& p) {
         EXPECT_TRUE(p.Qmax_Term);
         EXPECT_FLOAT_EQ(p.Qmax, 25.0f);
       }},
      {{"QMAX high"}, [](const pdf::PDF_Pattern& p) { EXPECT_FLOAT_EQ(p.Qmax, 0.0f); }},
      {{"RADIATION neutrons"}, [](const pdf::PDF_Pattern& p) { EXPECT_EQ(p.Jobtype, 1); }},
      {{"JOBTYPE N"}, [](const pdf::PDF_Pattern& p) { EXPECT_EQ(p.Jobtype, 1); }},
      {{"JOBTYPE N", "jobtype xray"}, [](const pdf::PDF_Pattern& p) { EXPECT_EQ(p.Jobtype, 0); }},
      {{"PDFGETFILE ni.gr  ! measured at 300 K"},
       [](const pdf::PDF_Pattern& p) { EXPECT_EQ(korv::trimmed(p.Filename), "ni.gr"); }},
      {{"PDFGETFILE"}, [](const pdf::PDF_Pattern& p) { EXPECT_EQ(korv::trimmed(p.Filename), "pdf_pattern.dat"); }},
      {{"TITLE x"}, [](const pdf::PDF_Pattern& p) { EXPECT_EQ(korv::trimmed(p.Filename), ""); }},
      {{"PDFFORMAT"}, [](const pdf::PDF_Pattern& p) { EXPECT_EQ(korv::trimmed(p.Format), "pdfgui"); }},
      {{"PDFFORMAT ! none"}, [](const pdf::PDF_Pattern& p) { EXPECT_EQ(korv::trimmed(p.Format), ""); }},
      {{"   title  Ni at 300 K"}, [](const pdf::PDF_Pattern& p) { EXPECT_EQ(korv::trimmed(p.Title), "Ni at 300 K"); }},
      {{"TITLES wrong word"}, [](const pdf::PDF_Pattern& p) { EXPECT_EQ(korv::trimmed(p.Title), ""); }},
      {{"SCALE_FACTOR 0.85(2)", "DAMP 0.03", "BROAD 0.01(1)"},
       [](const pdf::PDF_Pattern& p) {
         EXPECT_FLOAT_EQ(p.Scale, 0.85f);
         EXPECT_FLOAT_EQ(p.Scale_Std, 0.02f);
         EXPECT_FLOAT_EQ(p.Qdamp, 0.03f);
         EXPECT_FLOAT_EQ(p.Qbroad, 0.01f);
         EXPECT_FLOAT_EQ(p.Qbroad_Std, 0.01f);
       }},
      {{"MODIF 1 2"},
       [](const pdf::PDF_Pattern& p) {
         EXPECT_TRUE(p.Modified);
         EXPECT_FLOAT_EQ(p.Modif(2), 10.0f);
       }},
  };
  for (const Case& c : cases) {
    Job_Run r = Read(With_Pattern(c.lines));
    ASSERT_TRUE(r.st.ok) << c.lines[0] << ": " << r.st.message;
    ASSERT_EQ(r.job.Num_Patterns, 1);
    c.check(r.job.Job_Patterns(1));
  }
}

// Errors of the pattern blocks: unknown radiation, a number the program
// needs and cannot read, too many blocks.
TEST(PdfJob, PatternErrors) {
  Job_Run r = Read(With_Pattern({"JOBTYPE electrons"}));
  EXPECT_FALSE(r.st.ok);
  EXPECT_FALSE(r.st.stop);
  EXPECT_EQ(r.st.message, "Unknown radiation type: electron");

  r = Read(With_Pattern({"SCALE_FACTOR"}));
  EXPECT_FALSE(r.st.ok);
  EXPECT_TRUE(r.st.stop);
  EXPECT_NE(r.st.message.find(" Line read as: SCALE_FACTOR"), std::string::npos) << r.st.message;

  // Numbers beyond a real (1e308 read as Infinity gave a concentration of Inf).
  const struct {
    std::vector<std::string> pattern, phase;
    const char* line;
  } beyond[] = {
      {{"SCALE_FACTOR 1e39"}, {}, "SCALE_FACTOR 1e39"},
      {{"BROAD -1e39"}, {}, "BROAD -1e39"},
      {{}, {"PHASE_1 1e308", "CELL 3.524 3.524 3.524 90 90 90", "SPGR F m -3 m", "ATOM Ni1 Ni 0 0 0 0.4"},
       "PHASE_1 1e308"},
  };
  for (const auto& b : beyond) {
    r = b.phase.empty() ? Read(With_Pattern(b.pattern)) : Read(With_Pattern(b.pattern, b.phase));
    EXPECT_FALSE(r.st.ok) << b.line;
    EXPECT_TRUE(r.st.stop) << b.line;
    EXPECT_NE(r.st.message.find(std::string("A number beyond the range of a real. Line read as: ") + b.line),
              std::string::npos)
        << r.st.message;
  }

  std::vector<std::string> many;
  for (int k = 1; k <= 11; ++k) many.push_back("PATTERN_" + std::to_string(k));
  many.insert(many.end(), Nickel_Phase.begin(), Nickel_Phase.end());
  r = Read(many);
  EXPECT_FALSE(r.st.ok);
  EXPECT_EQ(r.st.message, " => Too many patterns in this file ");
  // Weights or concentrations adding up to zero cannot be normalised.
  r = Read(With_Pattern({}, {"PHASE_1 0", "CELL 3.524 3.524 3.524 90 90 90", "SPGR F m -3 m", "ATOM Ni1 Ni 0 0 0 0.4"}));
  EXPECT_FALSE(r.st.ok);
  EXPECT_EQ(r.st.message, "The concentrations of the phases add up to zero");
  std::vector<std::string> zero = With_Pattern({});
  zero[0] = "PATTERN_1 0.0";
  r = Read(zero);
  EXPECT_FALSE(r.st.ok);
  EXPECT_EQ(r.st.message, "The weights of the patterns add up to zero");

  many.erase(many.begin());  // ten are allowed
  r = Read(many);
  EXPECT_TRUE(r.st.ok) << r.st.message;
  EXPECT_EQ(r.job.Num_Patterns, 10);
}

// A PDF_RANGE step of zero or below gives no grid and is refused with its
// line; the count of global iterations is the whole number the job gives.
TEST(PdfJob, RangeStepAndIterationCount) {
  for (const char* line : {"PDF_RANGE 0.5 0.0 30.0", "PDF_RANGE 0.5 -0.02 30.0"}) {
    Job_Run r = Read(With_Pattern({line}));
    EXPECT_FALSE(r.st.ok) << line;
    EXPECT_NE(r.st.message.find("PDF_RANGE needs a step above zero"), std::string::npos) << r.st.message;
    EXPECT_NE(r.st.message.find("line 2"), std::string::npos) << r.st.message;
  }
  // A range of two million points (0.00001 A steps to 20 A) is read.
  {
    Job_Run r = Read(With_Pattern({"PDF_RANGE 0.5 0.00001 20.0"}));
    ASSERT_TRUE(r.st.ok) << r.st.message;
    EXPECT_FLOAT_EQ(r.job.Job_Patterns(1).step, 0.00001f);
  }
  const struct {
    const char* line;
    int count;
  } counts[] = {{"GLOBAL_ITERATIONS 2000000", 2000000}, {"GLOBAL_ITERATIONS 0", 0}, {"GLOBAL_ITERATIONS 2.5", 1},
                {"GLOBAL_ITERATIONS many", 1}};
  for (const auto& c : counts) {
    Job_Run r = Read(With_Pattern({c.line}));
    ASSERT_TRUE(r.st.ok) << c.line << ": " << r.st.message;
    EXPECT_EQ(r.job.Global_Iterations, c.count) << c.line;
  }
}

// Cells of any size are read: fcc Ni (4 atoms, 58.6934 g/mol) in a cell
// of 3.524 x 3.524 x 0.003524 A holds 4 / 0.043763 = 91.40 atoms per A^3
// and 1.66054 x 4 x 58.6934 / 0.043763 = 8908 g/cm^3; in a cube of 1200 A
// 4 / 1.728e9 atoms per A^3.
TEST(PdfJob, CellsOfAnySize) {
  const struct {
    const char* cell;
    double volume;
  } cells[] = {{"CELL 3.524 3.524 0.003524 90 90 90", 3.524 * 3.524 * 0.003524}, {"CELL 1200 1200 1200 90 90 90", 1.728e9}};
  for (const auto& c : cells) {
    Job_Run r = Read(With_Pattern({"PDF_RANGE 0.5 0.01 5.0"}, {"PHASE_1 1.0", c.cell, "SPGR F m -3 m", "ATOM Ni1 Ni 0 0 0 0.4"}));
    ASSERT_TRUE(r.st.ok) << c.cell << ": " << r.st.message;
    EXPECT_NEAR(r.job.Job_Phases(1).num_dens, 4.0 / c.volume, 1e-5 * 4.0 / c.volume) << c.cell;
    EXPECT_NEAR(r.job.Job_Phases(1).Mass_Density, 1.66054 * 4 * 58.6934 / c.volume, 2e-3 * 1.66054 * 4 * 58.6934 / c.volume)
        << c.cell;
  }
}

// Blocks: pattern blocks end before the first phase; two patterns weighted
// 0.3 and 0.9 end as 0.25 and 0.75; the later GLOBAL_ITERATIONS wins; two
// phases of concentrations 2 and 6 end as 0.25 and 0.75.
TEST(PdfJob, BlocksWeightsAndConcentrations) {
  std::vector<std::string> l = {"! two patterns, two phases",
                                "pattern_1 0.3",
                                "GLOBAL_ITERATIONS 3",
                                "PDF_RANGE 1.0 0.01 15.0",
                                "PATTERN_2  0.9",
                                "RADIATION neutrons",
                                "GLOBAL_ITERATIONS 5",
                                "PATT_NOACTIVE",
                                "PDF_RANGE 0.5 0.01 25.0",
                                "PHASE_1 2.0",
                                "SCALE_FACTOR 7",
                                "CELL 3.524 3.524 3.524 90 90 90",
                                "SPGR F m -3 m",
                                "ATOM Ni1 Ni 0 0 0 0.4",
                                "PHASE_2 6.0",
                                "CELL 5.6402 5.6402 5.6402 90 90 90",
                                "SPGR F m -3 m",
                                "ATOM Na1 Na 0 0 0 0.6",
                                "ATOM Cl1 Cl 0.5 0.5 0.5 0.9"};
  Job_Run r = Read(l);
  ASSERT_TRUE(r.st.ok) << r.st.message;
  const auto& j = r.job;
  ASSERT_EQ(j.Num_Patterns, 2);
  ASSERT_EQ(j.Num_Phases, 2);
  EXPECT_EQ(j.Pattern_Start(1), 2);
  EXPECT_EQ(j.Pattern_End(1), 4);
  EXPECT_EQ(j.Pattern_Start(2), 5);
  EXPECT_EQ(j.Pattern_End(2), 9);
  EXPECT_EQ(j.Phase_Start(1), 10);
  EXPECT_EQ(j.Phase_End(1), 14);
  EXPECT_EQ(j.Phase_End(2), 19);
  EXPECT_NEAR(j.Job_Patterns(1).Weight, 0.25f, 1e-6);
  EXPECT_NEAR(j.Job_Patterns(2).Weight, 0.75f, 1e-6);
  EXPECT_FLOAT_EQ(j.Job_Patterns(1).Scale, 1.0f);  // a pattern keyword in a phase block does nothing
  EXPECT_EQ(j.Global_Iterations, 5);
  EXPECT_TRUE(j.Pattern_Active(1));
  EXPECT_FALSE(j.Pattern_Active(2));
  EXPECT_FLOAT_EQ(j.Job_Rmax, 25.0f);
  EXPECT_NEAR(j.Job_Phases(1).Xfract, 0.25f, 1e-6);
  EXPECT_NEAR(j.Job_Phases(2).Xfract, 0.75f, 1e-6);
  // NaCl: four formula units in a5.6402^3: 8 / 179.43 atoms per A^3, and
  // the mean neutron length of Na and Cl, (3.63 + 9.577)/2 fm (in 1e-12 cm).
  EXPECT_NEAR(j.Job_Phases(2).num_dens, 8.0 / std::pow(5.6402, 3), 1e-5);
  EXPECT_NEAR(j.Job_Phases(2).Scatt_Mean[1], (0.363 + 0.9577) / 2, 0.002);
  EXPECT_NEAR(j.Job_Phases(2).Scatt_Mean[0], (11 + 17) / 2.0, 1e-5);
}

// Quartz (a 4.9134, c 5.4052 A; Levien et al., Am. Mineral. 65 (1980) 920),
// Si on its 3a site of P 32 2 1: the formula from the atoms, 9 atoms in
// 113.0 A^3 and 2.65 g/cm^3.
TEST(PdfJob, QuartzDensitiesAndFormula) {
  Job_Run r = Read(With_Pattern({}, {"PHASE_1 1", "CELL 4.9134 4.9134 5.4052 90 90 120", "SPGR P 32 2 1",
                                     "ATOM Si1 Si 0.4697 0.0 0.666667 0.6", "ATOM O1 O 0.4135 0.2669 0.7858 1.0"}));
  ASSERT_TRUE(r.st.ok) << r.st.message;
  const auto& ph = r.job.Job_Phases(1);
  EXPECT_EQ(korv::trimmed(ph.Formula), "Si3.000O6.000");
  EXPECT_NEAR(ph.num_dens, 0.0797, 1e-4);
  EXPECT_NEAR(ph.Mass_Density, 2.65, 0.01);
  EXPECT_EQ(ph.Npairs, 3);
  // Mean X-ray power of SiO2: (14 + 2 8)/3.
  EXPECT_NEAR(ph.Scatt_Mean[0], 10.0, 1e-5);
  EXPECT_TRUE(r.said("The calculated formula is: Si3.000O6.000"));
  EXPECT_TRUE(r.said("Acentric SPG"));
}

// Nickel given with site occupancy 1.0: kept as 4/192 in the library's form,
// density 4/a^3; SUPCEL 2 2 1 keeps the unit cell and its density and makes
// 16 atoms; SUPCEL with three numbers only changes nothing.
TEST(PdfJob, NickelOccupancySupercellAndBiso) {
  const double a = 3.524;
  std::vector<std::string> ph = Nickel_Phase;
  ph.back() = "ATOM Ni1 Ni 0 0 0 0.0 1.0";
  ph.push_back("SUPCEL 2 2 1 N");
  Job_Run r = Read(With_Pattern({}, ph));
  ASSERT_TRUE(r.st.ok) << r.st.message;
  const auto& j = r.job;
  EXPECT_NEAR(j.Phase_Atoms(1).atom(1).occ, 4.0 / 192.0, 1e-7);
  EXPECT_NEAR(j.Job_Phases(1).num_dens, 4.0 / (a * a * a), 1e-6);
  EXPECT_NEAR(j.Job_Phases(1).Mass_Density, 8.91, 0.02);  // nickel, 8.91 g/cm^3
  EXPECT_EQ(j.Job_Phases(1).Supcel(1), 2);
  EXPECT_EQ(j.Job_Phases(1).Supcel(3), 1);
  EXPECT_NEAR(j.Phase_Cell(1).cell_len(1), a, 1e-5);
  EXPECT_EQ(j.Phase_Structure(1).Supercell_Atoms.natoms, 16);
  EXPECT_FALSE(j.List_Supercell_Atoms);
  // Biso 0 becomes 0.1, with U = 0.1/(8 pi^2) on the diagonal.
  const auto& at = j.Phase_Atoms(1).atom(1);
  EXPECT_FLOAT_EQ(at.biso, 0.1f);
  EXPECT_EQ(at.u_type, "u_ij");
  EXPECT_NEAR(at.u(1), 0.1 / (8 * M_PI * M_PI), 1e-7);
  EXPECT_NEAR(at.u(4), 0.0, 1e-9);
  EXPECT_TRUE(r.said("Atom Ni1 has a zero or negative Biso -> changed to Biso=0.1"));

  ph.back() = "SUPCEL 2 2 1";
  r = Read(With_Pattern({}, ph));
  ASSERT_TRUE(r.st.ok) << r.st.message;
  EXPECT_EQ(r.job.Job_Phases(1).Supcel(1), 1);
  EXPECT_EQ(r.job.Phase_Structure(1).Supercell_Atoms.natoms, 4);
}

// SUPCEL 2 2 1 with the answer "yes": the listing shows the 2a x 2b x c
// block (a = 2 x 3.524 = 7.048 A) and its atoms in fractions of it: the
// Ni at the origin in the cell (1, 0, 0) at (1/2, 0, 0), in the cell
// (1, 1, 0) at (1/2, 1/2, 0).  The job
// keeps the unit cell and the density of nickel.
TEST(PdfJob, SupercellListedInFractionsOfTheBlock) {
  std::vector<std::string> ph = Nickel_Phase;
  ph.push_back("SUPCEL 2 2 1 yes");
  fs::path code = Scratch() / "ni_block";
  korv::test::write_lines(code.string() + ".klf", With_Pattern({}, ph));
  Job_Run r;
  std::vector<std::string> listing = korv::test::unit_lines(71, [&](int unit) {
    pdf::PDF_Job_Output out;
    out.Screen = [&r](std::string_view t) { r.screen.emplace_back(t); };
    out.Listing = unit;
    r.st = pdf::Read_PDF_Job_File(code.string(), "KLF", r.job, out);
  });
  ASSERT_TRUE(r.st.ok) << r.st.message;
  EXPECT_TRUE(r.job.List_Supercell_Atoms);
  EXPECT_TRUE(r.said(" => The generated atoms will be written in output file"));
  auto line_with = [&listing](const std::string& t) {
    for (const std::string& l : listing)
      if (l.find(t) != std::string::npos) return l;
    return std::string();
  };
  EXPECT_NE(line_with("         a =       7.0480      b =       7.0480      c =       3.5240"), "");
  std::string l = line_with("Atom Ni1_001_010000");
  EXPECT_EQ(l.substr(0, 35), "    Atom Ni1_001_010000      Ni    ") << l;
  EXPECT_EQ(l.substr(35, 36), "    0.500000    0.000000    0.000000") << l;
  l = line_with("Atom Ni1_001_010100");
  EXPECT_EQ(l.substr(35, 36), "    0.500000    0.500000    0.000000") << l;
  EXPECT_NEAR(r.job.Phase_Cell(1).cell_len(1), 3.524, 1e-5);
  EXPECT_NEAR(r.job.Job_Phases(1).num_dens, 4.0 / std::pow(3.524, 3), 1e-6);
  // The answer as a quoted letter, and a no.
  for (const auto& [line, listed] : {std::pair{"SUPCEL 1,1,2,'y'", true}, std::pair{"SUPCEL 1 1 2 no", false}}) {
    ph.back() = line;
    Job_Run q = Read(With_Pattern({}, ph));
    ASSERT_TRUE(q.st.ok) << q.st.message;
    EXPECT_EQ(q.job.Job_Phases(1).Supcel(3), 2) << line;
    EXPECT_EQ(q.job.List_Supercell_Atoms, listed) << line;
  }
}

// SUPCEL takes any whole number of cells: nickel (4 atoms a cell) in 101 x
// 1 x 1 cells holds 404 atoms, the cell index 100 written "**" in the
// labels; no cell, a negative one, one beyond an int and a block of 200^3
// cells (32 million atoms) are refused with their line or phase.
TEST(PdfJob, SupercellOfAnySizeOrRefusedWithItsReason) {
  const korv::test::Scratch_Dir dir("pdf_supcel");
  auto read = [&dir](const std::string& line) {
    std::vector<std::string> ph = Nickel_Phase;
    ph.push_back(line);
    const std::string code = (dir.path / "ni").string();
    korv::test::write_lines(code + ".klf", With_Pattern({}, ph));
    Job_Run r;
    pdf::PDF_Job_Output out;
    out.Screen = [&r](std::string_view t) { r.screen.emplace_back(t); };
    r.st = pdf::Read_PDF_Job_File(code, "KLF", r.job, out);
    return r;
  };
  Job_Run r = read("SUPCEL 101 1 1 N");
  ASSERT_TRUE(r.st.ok) << r.st.message;
  EXPECT_EQ(r.job.Job_Phases(1).Supcel(1), 101);
  const auto& sc = r.job.Phase_Structure(1).Supercell_Atoms;
  ASSERT_EQ(sc.natoms, 404);
  EXPECT_EQ(std::string(korv::trimmed(sc.atom(401).label)), "Ni1_001_**0000");
  EXPECT_EQ(std::string(korv::trimmed(sc.atom(400).label)), "Ni1_004_990000");
  EXPECT_NEAR(sc.atom(401).x(1), 100.0f, 1e-5f);
  // the pair sum keeps the unit cell and the density of nickel
  EXPECT_NEAR(r.job.Job_Phases(1).num_dens, 4.0 / std::pow(3.524, 3), 1e-6);

  struct Case {
    const char* line;
    const char* said;
  } cases[] = {
      {"SUPCEL 0 1 1 N", "SUPCEL needs whole numbers of cells from 1 on (file |ni.klf, line 7)"},
      {"SUPCEL 2 -1 1 N", "SUPCEL needs whole numbers of cells from 1 on (file |ni.klf, line 7)"},
      {"SUPCEL 1 1 3000000000 N", "SUPCEL needs whole numbers of cells from 1 on (file |ni.klf, line 7)"},
      {"SUPCEL 200 200 200 N", "The SUPCEL block of phase 1 holds 32000000 atoms, more than 5 million (fewer cells) "
                               "(file |ni.klf)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    r = read(c.line);
    EXPECT_FALSE(r.st.ok);
    // the text, then the file (its folder in between) and line
    const std::string said = c.said, head = said.substr(0, said.find('|')), tail = said.substr(said.find('|') + 1);
    EXPECT_EQ(r.st.message.substr(0, head.size()), head) << r.st.message;
    EXPECT_TRUE(r.st.message.ends_with("/" + tail)) << r.st.message;
  }
}

// An anisotropic atom given with U_ij ends with the same U_ij (the
// library's reader keeps betas; the job holds U), type "u_ij".
TEST(PdfJob, AnisotropicAtomAsU) {
  Job_Run r = Read(With_Pattern({}, {"PHASE_1 1", "CELL 4.0 5.0 6.0 90 100 90", "SPGR P -1",
                                     "ATOM Fe1 Fe 0.1 0.2 0.3 0.5", "U_IJ 0.0100 0.0120 0.0150 0.0040 0.0010 -0.0020"}));
  ASSERT_TRUE(r.st.ok) << r.st.message;
  const korv::Atom_Type& a = r.job.Phase_Atoms(1).atom(1);
  EXPECT_EQ(a.u_type, "u_ij");
  const float want[6] = {0.0100f, 0.0120f, 0.0150f, 0.0040f, 0.0010f, -0.0020f};
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(a.u(k), want[k - 1], 1e-6) << k;
}

// Occupancies are taken relative to the first atom, which is taken fully
// occupied: each is multiplied by m1/(Multip o1).  P m m m (Multip 8), the
// first atom on 4y (x, y, 0), the second general: 0.5 and 1.0 give the
// factor 4/(8 0.5) = 1; a first occupancy of 0.25 doubles both; site
// occupancies 1.0 and 1.0 give 0.5 and 0.5.  The number density counts
// Multip occ atoms of each in the 4 x 5 x 6 A cell.
TEST(PdfJob, OccupanciesRelativeToTheFirstAtom) {
  struct Case {
    double o1, o2, want1, want2;
  };
  for (const Case& c : {Case{0.5, 1.0, 0.5, 1.0}, Case{0.25, 1.0, 0.5, 2.0}, Case{1.0, 1.0, 0.5, 0.5}}) {
    Job_Run r = Read(With_Pattern({}, {"PHASE_1 1", "CELL 4.0 5.0 6.0 90 90 90", "SPGR P m m m",
                                       "ATOM Fe1 Fe 0.1 0.2 0.0 0.5 " + std::to_string(c.o1),
                                       "ATOM Fe2 Fe 0.3 0.1 0.2 0.5 " + std::to_string(c.o2)}));
    ASSERT_TRUE(r.st.ok) << r.st.message;
    ASSERT_EQ(r.job.Phase_Atoms(1).atom(1).mult, 4);
    EXPECT_NEAR(r.job.Phase_Atoms(1).atom(1).occ, c.want1, 1e-6) << c.o1;
    EXPECT_NEAR(r.job.Phase_Atoms(1).atom(2).occ, c.want2, 1e-6) << c.o1;
    EXPECT_NEAR(r.job.Job_Phases(1).num_dens, 8.0 * (c.want1 + c.want2) / 120.0, 1e-6) << c.o1;
  }
}

// Phase keywords with hand-checked results.
TEST(PdfJob, PhaseKeywords) {
  auto phase = [](std::vector<std::string> extra) {
    std::vector<std::string> p = Nickel_Phase;
    p.insert(p.end(), extra.begin(), extra.end());
    return With_Pattern({"PDF_RANGE 1.0 0.01 18.0"}, p);
  };
  Job_Run r = Read(phase({"MODEL_SHARPF exponent intra_dist", "SPHSIZE 2 45.0", "DELTAS 0.5(1)", "RCUT 0",
                          "PAIRFILE", "DNS 8.9"}));
  ASSERT_TRUE(r.st.ok) << r.st.message;
  const auto& j = r.job;
  const auto& ph = j.Job_Phases(1);
  EXPECT_EQ(j.Sharp_Model(1), "EXPONENT");
  EXPECT_EQ(j.Sharp_Mode(1), 2);
  EXPECT_FALSE(j.Sharp_Report);
  EXPECT_EQ(ph.sph_n, 5);
  EXPECT_FLOAT_EQ(ph.sph_d, 45.0f);
  EXPECT_FLOAT_EQ(ph.Delta1, 0.5f);
  EXPECT_FLOAT_EQ(ph.Delta1_Std, 0.1f);
  EXPECT_FLOAT_EQ(ph.Delta2, 0.0f);
  EXPECT_FLOAT_EQ(ph.Rcut, 18.0f);  // delta1 > 0 without RCUT: the job's rmax
  EXPECT_TRUE(ph.Write_Pairs);
  EXPECT_EQ(korv::trimmed(ph.Pair_File), "pdf_pairs.dat");
  // DNS: rho0 = 8.9 N_A / M(Ni) = 8.9 * 0.60221 / 58.6934 atoms per A^3.
  EXPECT_NEAR(ph.num_dens, 8.9 * 0.60221 / 58.6934, 2e-5);
  EXPECT_FLOAT_EQ(ph.Mass_Density, 8.9f);

  r = Read(phase({"MODEL_SHARPF gauss all_dist report", "SPHSIZE 7.6 45.0"}));
  ASSERT_TRUE(r.st.ok) << r.st.message;
  EXPECT_EQ(r.job.Sharp_Model(1), "Factor");
  EXPECT_EQ(r.job.Sharp_Mode(1), 3);
  EXPECT_TRUE(r.job.Sharp_Report);
  EXPECT_EQ(r.job.Job_Phases(1).sph_n, 8);

  r = Read(phase({"SPHSIZE 45.0"}));
  EXPECT_FALSE(r.st.ok);
  EXPECT_TRUE(r.st.stop);
  EXPECT_EQ(r.st.message, "The instruction SPHSIZE should be given as: SPHSIZE  n  D Given as: SPHSIZE 45.0");

  std::vector<std::string> lvs;
  for (int k = 1; k <= 16; ++k) lvs.push_back("LVS_CMD  command " + std::to_string(k));
  r = Read(phase(lvs));
  ASSERT_TRUE(r.st.ok) << r.st.message;
  EXPECT_EQ(r.job.Num_Lvs_Commands, 15);
  EXPECT_EQ(korv::trimmed(r.job.Lvs_Commands(15)), "command 16");
  EXPECT_EQ(korv::trimmed(r.job.Lvs_Commands(14)), "command 14");
}

// The formula and the atoms must name the same number of species; a
// restraint file that does not exist stops the program; NOREST_DIST counts
// only after the phase's RESTR_FILE.
TEST(PdfJob, FormulaAndRestraintFiles) {
  std::vector<std::string> p = Nickel_Phase;
  p.push_back("CHEM_FORM NiAlO3  ! wrong");
  Job_Run r = Read(With_Pattern({}, p));
  EXPECT_FALSE(r.st.ok);
  EXPECT_NE(r.st.message.find("I've found  3 in chemical formula and  1 on the list"), std::string::npos)
      << r.st.message;

  p = Nickel_Phase;
  p.push_back("RESTR_FILE no_such_restraints.txt");
  r = Read(With_Pattern({}, p));
  EXPECT_TRUE(r.st.stop);
  EXPECT_EQ(r.st.message, "Restraint file: no_such_restraints.txt Not Found!");

  // A restraint file that is there but holds nothing: the loader's message
  // on the screen and the job not read, without the "Not Found!" stop.
  fs::path empty = Scratch() / "ni_empty_restraints.txt";
  korv::test::write_file(empty.string(), "");
  p = Nickel_Phase;
  p.push_back("RESTR_FILE " + empty.string());
  r = Read(With_Pattern({}, p));
  EXPECT_FALSE(r.st.ok);
  EXPECT_FALSE(r.st.stop);
  EXPECT_EQ(r.st.message.find("Not Found!"), std::string::npos) << r.st.message;
  EXPECT_TRUE(r.said(r.st.message)) << r.st.message;
  EXPECT_NE(r.st.message.find("ni_empty_restraints.txt"), std::string::npos) << r.st.message;

  // Twenty-one pieces between parentheses are refused with the line the
  // screen gets: " Formula is too long! Limited to  20 elements".
  std::string groups;
  for (int k = 0; k < 7; ++k) groups += "(Ni)1";
  p = Nickel_Phase;
  p.push_back("CHEM_FORM " + groups);  // an empty first piece, then Ni and 1 seven times: 15
  r = Read(With_Pattern({}, p));
  ASSERT_TRUE(r.st.ok) << r.st.message;
  groups.clear();
  for (int k = 0; k < 10; ++k) groups += "(Ni)1";
  p.back() = "CHEM_FORM " + groups;  // an empty first piece and 20 more
  r = Read(With_Pattern({}, p));
  EXPECT_FALSE(r.st.ok);
  EXPECT_TRUE(r.said(" Formula is too long! Limited to  20 elements"));

  fs::path rf = Scratch() / "ni_restraints.txt";
  korv::test::write_lines(rf.string(), {"DFIX 2.49 0.01 Ni1 Ni1"});
  p = Nickel_Phase;
  p.push_back("NOREST_DIST");
  p.push_back("RESTR_FILE " + rf.string());
  p.push_back("NOREST_ANGL");
  r = Read(With_Pattern({}, p));
  ASSERT_TRUE(r.st.ok) << r.st.message;
  EXPECT_TRUE(r.job.Restraints_On(1));
  EXPECT_FALSE(r.job.No_Rest_Dist(1));
  EXPECT_TRUE(r.job.No_Rest_Angl(1));
  EXPECT_EQ(r.job.Restr_Lines(1).nlines, 1);
}

// DEBUG alone writes its lines to the screen (unit 6); with a file name, to
// unit 10.
TEST(PdfJob, DebugUnit) {
  struct Case { const char* line; bool debug; const char* file; int unit; };
  for (const Case& c : {Case{nullptr, false, "", 6}, Case{"DEBUG", true, "", 6},
                        Case{"DEBUG ni_debug.txt", true, "ni_debug.txt", 10}}) {
    SCOPED_TRACE(c.line ? c.line : "(none)");
    std::vector<std::string> p = Nickel_Phase;
    if (c.line) p.push_back(c.line);
    Job_Run r = Read(With_Pattern({}, p));
    ASSERT_TRUE(r.st.ok) << r.st.message;
    const pdf::PDF_Phase& ph = r.job.Job_Phases(1);
    EXPECT_EQ(ph.Debug, c.debug);
    EXPECT_EQ(std::string(korv::trimmed(ph.Debug_File)), c.file);
    EXPECT_EQ(ph.debug_unit, c.unit);
  }
}

// A missing file and a phase whose structure cannot be built are errors.
TEST(PdfJob, MissingFileAndEmptyPhase) {
  pdf::PDF_Job_Type job;
  pdf::PDF_Job_Output out;
  std::vector<std::string> said;
  out.Screen = [&said](std::string_view t) { said.emplace_back(t); };
  pdf::PDF_Job_Status st = pdf::Read_PDF_Job_File((Scratch() / "absent").string(), "KLF", job, out);
  EXPECT_FALSE(st.ok);
  EXPECT_NE(st.message.find("absent.klf does not exist"), std::string::npos) << st.message;

  Job_Run r = Read(With_Pattern({}, {"PHASE_1 1", "CELL 3.5 3.5 3.5 90 90 90", "SPGR F m -3 m"}));
  EXPECT_FALSE(r.st.ok);
}

}  // namespace pdf_job_test
