// Tracegen's job file and calculation: the SrTiO3 template through the
// writer, the reader and the calculation (2781 points, the background far
// from peaks, the pattern file's 348 lines); structure factors of (100) and
// (110) against the scattering lengths of Sears (Neutron News 3 (1992) 26)
// by hand; their peak areas in the ratio of m |F|^2 / (sin^2 theta cos
// theta); a supercell of undisplaced atoms giving the plain pattern.
#include "tracegen_calc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "korv_io_replace.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace tracegen_test {

using namespace tracegen;
namespace fs = std::filesystem;

struct In_Scratch {
  korv::test::Scratch_Dir dir{"tracegen"};
  fs::path home = fs::current_path();
  In_Scratch() { fs::current_path(dir.path); }
  ~In_Scratch() { fs::current_path(home); }
};

bool template_job(Pattern_Job& job, Job_Structure& s) {
  Set_Default_Job(job);
  job.file_name = "SrTiO3_Template.klf";
  job.file_code = Code_Of(job.file_name);
  job.pattern_file = job.file_code + "_tracegen.dat";
  std::string why;
  EXPECT_TRUE(Write_Lines(job.file_name, Template_Lines(job), why)) << why;
  std::string message;
  const bool ok = Read_Job_File(job, s, message);
  EXPECT_TRUE(ok) << message;
  return ok;
}

// Area of the calculated profile within +-w degrees of x0.
double area(const korv::Diffraction_Pattern& p, double x0, double w) {
  double a = 0;
  for (int i = 1; i <= p.npts; ++i)
    if (std::fabs(p.x(i) - x0) <= w) a += p.ycalc(i) * p.step;
  return a;
}

TEST(Tracegen, TemplateJobPatternAndItsFile) {
  In_Scratch sc;
  Pattern_Job job;
  Job_Structure s;
  ASSERT_TRUE(template_job(job, s));
  EXPECT_EQ(job.radiation, 1);
  EXPECT_EQ(job.title, "Powder diffraction pattern calculation for SrTiO3");
  EXPECT_EQ(job.pattern_file, "SrTiO3_Template_tracegen.dat");
  EXPECT_EQ(s.atoms.natoms, 3);
  Calculation c;
  std::string message;
  ASSERT_TRUE(Calculate_Pattern_Job(job, s, c, message, 1)) << message;
  ASSERT_EQ(c.pattern.npts, 2781);  // int(139 / 0.05 + 1.02)
  EXPECT_FLOAT_EQ(c.pattern.x(2781), 140.0f);
  // far from every peak the pattern is the background (the first peak, 100,
  // stands at 2 asin(1.56 / 7.8) = 23.07 degrees)
  for (int i = 1; i <= 60; ++i) EXPECT_LT(c.pattern.ycalc(i), 0.05f) << c.pattern.x(i);
  const std::vector<std::string> lines = korv::test::read_lines("SrTiO3_Template_tracegen.dat");
  ASSERT_EQ(lines.size(), 2u + 348u);
  // the title, one blank and the wavelength and sizes
  EXPECT_EQ(lines[0], "!Powder diffraction pattern calculation for SrTiO3  => lambda,Ls,Gs:  1.5600 4900.0 4900.0");
  EXPECT_EQ(lines[1], "    1.0000    0.0500  140.0000");
  EXPECT_EQ(lines.back().size(), 5u * 16u);
  EXPECT_EQ(lines[2].substr(0, 16), "         20.0000");
  // The listing opens with two empty lines, the program's banner and an
  // empty line.
  const std::vector<std::string> listing = korv::test::read_lines("SrTiO3_Template.powder");
  const std::vector<std::string> head = {
      "", "", "              ------ PROGRAM: POWDER PATTERN CALCULATION  ------",
      "                     ---- Version 0.1 April-2009----",
      "    ***********************************************************************",
      "    * Calculates powder diffraction patterns from a *.KLF or a *.CIF file *",
      "    ***********************************************************************",
      "                            (TMW- April 2009 )", ""};
  ASSERT_GT(listing.size(), head.size());
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(listing[i], head[i]) << i;
}

// Ranges beyond the usual: one that starts below 0 (its points there hold
// the background only: the first peak, 100, stands at 23.07 degrees), ones
// that end at or past 180 degrees (every value finite, the last point at
// 2theta max), and one of a single point.
TEST(Tracegen, RangesBelowZeroPast180AndOfOnePoint) {
  In_Scratch sc;
  const struct {
    float from, to;
    int points;  // int((to - from) / 0.05 + 1.02)
    int background;  // the first points that hold the background only
  } cases[] = {
      {-10.0f, 140.0f, 3001, 400},
      {1.0f, 180.0f, 3581, 0},
      {1.0f, 200.0f, 3981, 0},
      {10.0f, 10.0f, 1, 0},
  };
  for (const auto& r : cases) {
    SCOPED_TRACE(std::to_string(r.from) + " to " + std::to_string(r.to));
    Pattern_Job job;
    Job_Structure s;
    ASSERT_TRUE(template_job(job, s));
    job.tth_min = r.from;
    job.tth_max = r.to;
    job.max_stl = Max_Sin_Theta_Over_Lambda(job);
    Calculation c;
    std::string message;
    ASSERT_TRUE(Calculate_Pattern_Job(job, s, c, message, 1)) << message;
    ASSERT_EQ(c.pattern.npts, r.points);
    EXPECT_FLOAT_EQ(c.pattern.x(1), r.from);
    EXPECT_NEAR(c.pattern.x(r.points), r.to, 1e-3);
    for (int i = 1; i <= c.pattern.npts; ++i) EXPECT_TRUE(std::isfinite(c.pattern.ycalc(i))) << c.pattern.x(i);
    for (int i = 1; i <= r.background; ++i) EXPECT_LT(c.pattern.ycalc(i), 0.05f) << c.pattern.x(i);
    const std::vector<std::string> lines = korv::test::read_lines("SrTiO3_Template_tracegen.dat");
    EXPECT_EQ(lines.size(), 2u + static_cast<size_t>((r.points + 7) / 8));
  }
}

TEST(Tracegen, StructureFactorsAndPeakAreasBySearsLengths) {
  In_Scratch sc;
  Pattern_Job job;
  Job_Structure s;
  ASSERT_TRUE(template_job(job, s));
  job.u = job.v = 0.0f;
  job.w = 0.01f;
  job.x = 0.0f;
  Calculation c;
  std::string message;
  ASSERT_TRUE(Calculate_Pattern_Job(job, s, c, message, 1)) << message;
  // In P m -3 m Sr and Ti sit on sites of multiplicity 1 (1a, 1b), O on 3c;
  // the listing gives them.
  const std::map<std::string, int> site_mult = {{"Sr", 1}, {"Ti", 1}, {"O", 3}};
  ASSERT_EQ(c.atoms.natoms, 3);
  for (int a = 1; a <= c.atoms.natoms; ++a) {
    const std::string symbol(korv::trimmed(c.atoms.atom(a).chem_symbol));
    ASSERT_TRUE(site_mult.count(symbol)) << symbol;
    EXPECT_EQ(c.atoms.atom(a).mult, site_mult.at(symbol)) << symbol;
  }
  // F(100) = -b_Sr + b_Ti + b_O, F(110) = b_Sr + b_Ti - b_O (Sr at 1/2 1/2 1/2,
  // Ti at 0 0 0, O at 1/2 0 0 and its images), each with exp(-B s^2).
  const double bsr = 7.02, bti = -3.438, bo = 5.803;
  auto f_of = [&](int h, int k, int l) {
    const double s2 = (h * h + k * k + l * l) / (4.0 * 3.9 * 3.9);
    const double sr = bsr * std::exp(-0.44 * s2), ti = bti * std::exp(-0.34 * s2), o = bo * std::exp(-0.53 * s2);
    const int phase_sr = (h + k + l) % 2 == 0 ? 1 : -1;
    const int o_sum = (h % 2 == 0 ? 1 : -1) + (k % 2 == 0 ? 1 : -1) + (l % 2 == 0 ? 1 : -1);
    return std::fabs(phase_sr * sr + ti + o_sum * o);
  };
  double f100 = 0, f110 = 0;
  int m100 = 0, m110 = 0;
  for (int r = 1; r <= c.reflections.nref; ++r) {
    const korv::Reflection_Type& ref = c.reflections.Ref(r);
    const int n2 = ref.h(1) * ref.h(1) + ref.h(2) * ref.h(2) + ref.h(3) * ref.h(3);
    if (n2 == 1) f100 = ref.fc, m100 = ref.mult;
    if (n2 == 2) f110 = ref.fc, m110 = ref.mult;
  }
  EXPECT_EQ(m100, 6);
  EXPECT_EQ(m110, 12);
  ASSERT_GT(f110, 0.0);
  EXPECT_NEAR(f100 / f110, f_of(1, 0, 0) / f_of(1, 1, 0), 2e-3 * f_of(1, 0, 0) / f_of(1, 1, 0));
  // areas: m |F|^2 / (sin^2 theta cos theta)
  const double s1 = 1.56 / (2 * 3.9), s2 = 1.56 / (2 * 3.9 / std::sqrt(2.0));
  const double t1 = 2 * std::asin(s1) * 180 / M_PI, t2 = 2 * std::asin(s2) * 180 / M_PI;
  const double expected = (6 * f_of(1, 0, 0) * f_of(1, 0, 0) / (s1 * s1 * std::sqrt(1 - s1 * s1))) /
                          (12 * f_of(1, 1, 0) * f_of(1, 1, 0) / (s2 * s2 * std::sqrt(1 - s2 * s2)));
  EXPECT_NEAR(area(c.pattern, t1, 2.0) / area(c.pattern, t2, 2.0), expected, 0.01 * expected);
}

// A peak reaches as far as its window of f total widths on each side (f =
// 25, 45, 60, 90 by the nearest integer to 10 eta): the last point at or
// below the upper end is the last one it touches.  Narrow peaks keep the
// window of (100) clear of (110); H and eta by Thompson, Cox & Hastings,
// J. Appl. Cryst. 20 (1987) 79.
TEST(Tracegen, APeakEndsAtItsWindow) {
  In_Scratch sc;
  Pattern_Job job;
  Job_Structure s;
  ASSERT_TRUE(template_job(job, s));
  job.u = job.v = job.x = 0.0f;
  job.w = 0.0001f;
  Calculation c;
  std::string message;
  ASSERT_TRUE(Calculate_Pattern_Job(job, s, c, message, 1)) << message;
  const double st = 1.56 / (2 * 3.9), ct = std::sqrt(1 - st * st);
  const double fs = 1.56 * 180 / M_PI;
  const double hg = std::sqrt(0.0001 + (fs / 4900) * (fs / 4900) / (ct * ct));
  const double hl = fs / 4900 / ct;
  const double h = std::pow(std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                                4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5),
                            0.2);
  const double q = hl / h, eta = 1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q;
  const long ten = std::lround(10 * eta);
  const double f = ten <= 2 ? 25 : ten <= 5 ? 45 : ten <= 7 ? 60 : 90;
  const double top = 2 * std::asin(st) * 180 / M_PI + f * h;
  ASSERT_LT(top + 0.1, 2 * std::asin(st * std::sqrt(2.0)) * 180 / M_PI - 90 * h);  // (110) far off
  int last = 0;
  for (int i = 1; i <= c.pattern.npts; ++i)
    if (c.pattern.x(i) <= top) last = i;
  ASSERT_GT(last, 1);
  EXPECT_GT(c.pattern.ycalc(last), 0.0f) << c.pattern.x(last);
  EXPECT_EQ(c.pattern.ycalc(last + 1), 0.0f) << c.pattern.x(last + 1) << " eta " << eta << " H " << h;
}

TEST(Tracegen, SupercellOfUndisplacedAtomsGivesThePlainPattern) {
  In_Scratch sc;
  Pattern_Job job;
  Job_Structure s;
  ASSERT_TRUE(template_job(job, s));
  job.tth_max = 60.0f;
  Calculation plain;
  std::string message;
  ASSERT_TRUE(Calculate_Pattern_Job(job, s, plain, message, 1)) << message;
  for (const auto& n : std::vector<std::array<int, 3>>{{1, 1, 1}, {2, 1, 1}}) {
    Pattern_Job sj = job;
    sj.supercell = true;
    sj.n1 = n[0], sj.n2 = n[1], sj.n3 = n[2];
    sj.random_box = 0.0f;
    Calculation c;
    ASSERT_TRUE(Calculate_Pattern_Job(sj, s, c, message, 7)) << message;
    EXPECT_EQ(c.atoms.natoms, 5 * n[0]);  // Sr, Ti and three O per cell
    EXPECT_EQ(std::string(korv::trimmed(c.atoms.atom(1).label)), "Sr_000000");
    if (n[0] == 2) {
      EXPECT_EQ(std::string(korv::trimmed(c.atoms.atom(6).label)), "Sr_010000");
    }
    ASSERT_EQ(c.pattern.npts, plain.pattern.npts);
    float peak = 0;
    for (int i = 1; i <= plain.pattern.npts; ++i) peak = std::max(peak, plain.pattern.ycalc(i));
    for (int i = 1; i <= plain.pattern.npts; i += 7)
      ASSERT_NEAR(c.pattern.ycalc(i), plain.pattern.ycalc(i), 2e-4f * peak) << n[0] << " at " << c.pattern.x(i);
  }
  // Displaced atoms with one seed are the same atoms again.
  Pattern_Job dj = job;
  dj.supercell = true;
  dj.n1 = dj.n2 = dj.n3 = 2;
  dj.random_box = 0.2f;
  Calculation a, b;
  ASSERT_TRUE(Calculate_Pattern_Job(dj, s, a, message, 11));
  ASSERT_TRUE(Calculate_Pattern_Job(dj, s, b, message, 11));
  EXPECT_EQ(a.atoms.atom(17).x(2), b.atoms.atom(17).x(2));
  EXPECT_LE(std::fabs(a.atoms.atom(1).x(1) - 0.25f), 0.1f / 3.9f / 2.0f + 1e-6f);  // within the half box of 0.1 A
}

TEST(Tracegen, JobFileRoundTripAndRefusals) {
  In_Scratch sc;
  Pattern_Job job;
  Job_Structure s;
  ASSERT_TRUE(template_job(job, s));
  job.step = 0.025f;
  job.radiation = 0;
  job.reflection_list = true;
  job.supercell = true;
  job.n1 = 2, job.n2 = 3, job.n3 = 1;
  job.atom_list = true;
  job.random_box = 0.35f;
  korv::set_text(s.atoms.atom(1).label, "Sr_long_label");
  std::string why;
  ASSERT_TRUE(Write_Lines("again.klf", Job_File_Lines(job, s), why)) << why;
  Pattern_Job r;
  Set_Default_Job(r);
  r.file_name = "again.klf";
  r.file_code = "again";
  Job_Structure rs;
  std::string message;
  ASSERT_TRUE(Read_Job_File(r, rs, message)) << message;
  EXPECT_FLOAT_EQ(r.step, 0.025f);
  EXPECT_EQ(r.radiation, 0);
  EXPECT_TRUE(r.reflection_list && r.supercell && r.atom_list);
  EXPECT_EQ(r.n2, 3);
  EXPECT_FLOAT_EQ(r.random_box, 0.35f);
  EXPECT_EQ(r.pattern_file, job.pattern_file);
  EXPECT_EQ(std::string(korv::trimmed(rs.atoms.atom(1).label)), "Sr_long_label");
  // Numbers are read up to column 80: a value that ends there is read, one
  // past it is not (the wavelength's default; SupCel's last item missing).
  const struct {
    std::string line;
    float lambda;
    bool supercell;
  } columns[] = {
      {"Lambda" + std::string(71, ' ') + "2.5", 2.5f, false},          // columns 78-80
      {"Lambda" + std::string(72, ' ') + "2.5", 2.0f, false},          // columns 79-81: "2."
      {"Lambda" + std::string(74, ' ') + "2.5", 1.56f, false},         // columns 81-83
      {"SupCel" + std::string(67, ' ') + "2 2 2 Y", 3.0f, true},      // columns 74-80
      {"SupCel" + std::string(68, ' ') + "2 2 2 Y", 3.0f, false},     // the Y in column 81
  };
  for (const auto& c : columns) {
    korv::test::write_file("c.klf", "Cell 3.9 3.9 3.9 90 90 90\nSpgr P m -3 m\n" + c.line + "\nAtom Sr Sr 0.5 0.5 0.5 0.4 1\n");
    Pattern_Job cj;
    Set_Default_Job(cj);
    cj.lambda = 3.0f;
    cj.file_name = "c.klf";
    ASSERT_TRUE(Read_Job_File(cj, rs, message)) << message;
    EXPECT_FLOAT_EQ(cj.lambda, c.lambda) << c.line.size();
    EXPECT_EQ(cj.supercell, c.supercell) << c.line.size();
  }
  // keywords: one blank after Title, a value that is no number, a line after the atoms
  korv::test::write_file("k.klf", "Title x y\nCell 3.9 3.9 3.9 90 90 90\nSpgr P m -3 m\nLambda   abc\n"
                                  "Atom Sr Sr 0.5 0.5 0.5 0.4 1\nBackgd 99\n");
  Pattern_Job k;
  Set_Default_Job(k);
  k.title = "kept";
  k.background = 5.0f;
  k.lambda = 2.0f;
  k.file_name = "k.klf";
  ASSERT_TRUE(Read_Job_File(k, rs, message)) << message;
  EXPECT_EQ(k.title, "kept");
  EXPECT_FLOAT_EQ(k.lambda, 1.56f);
  EXPECT_FLOAT_EQ(k.background, 5.0f);
  k.file_name = "k.xyz";
  EXPECT_FALSE(Read_Job_File(k, rs, message));
  EXPECT_EQ(message, "Extention file unknown!");
  // a file that is not there is named, with or without its extension
  for (const auto& [name, said] : std::vector<std::pair<std::string, std::string>>{
           {"none.klf", "The file none.klf does not exist"},
           {"none.cif", "The file none.cif does not exist"},
           {"none", "Extention file unknown! The file none.cif (or none.klf) does not exist"}}) {
    k.file_name = name;
    EXPECT_FALSE(Read_Job_File(k, rs, message)) << name;
    EXPECT_EQ(message, said);
  }
  // refusals before a calculation
  struct Bad {
    const char* what;
    void (*change)(Pattern_Job&);
  };
  for (const Bad& b : std::vector<Bad>{{"step 0", [](Pattern_Job& j) { j.step = 0; }},
                                       {"2theta max a step below 2theta min",
                                        [](Pattern_Job& j) { j.tth_max = j.tth_min - j.step; }},
                                       {"size 0", [](Pattern_Job& j) { j.gaussian_size = 0; }},
                                       {"HG^2 < 0", [](Pattern_Job& j) { j.u = 0, j.v = 0, j.w = -1; }},
                                       {"supercell 0", [](Pattern_Job& j) { j.supercell = true, j.n1 = 0; }},
                                       // bounds on the work
                                       {"step 1e-6", [](Pattern_Job& j) { j.step = 1e-6f; }},
                                       {"step 1e-30", [](Pattern_Job& j) { j.step = 1e-30f; }},
                                       {"supercell 2^31 - 1 cubed",
                                        [](Pattern_Job& j) { j.supercell = true, j.n1 = j.n2 = j.n3 = 2147483647; }},
                                       {"wavelength 0.001", [](Pattern_Job& j) { j.lambda = 0.001f; }}}) {
    Pattern_Job j = job;
    j.supercell = false;
    b.change(j);
    EXPECT_FALSE(Check_Pattern_Job(j, s, message)) << b.what;
  }
  // large jobs that the memory holds: 2.78e6 points, about 1.3e7 nodes
  // (4/3 pi (2 sin 70 / 0.05)^3 59.55 A^3), a supercell of 25^3 cells of at
  // most 3 x 48 atoms (2.25e6)
  for (const Bad& b : std::vector<Bad>{{"2theta min -10", [](Pattern_Job& j) { j.tth_min = -10.0f; }},
                                       {"2theta 180", [](Pattern_Job& j) { j.tth_max = 180; }},
                                       {"2theta 200", [](Pattern_Job& j) { j.tth_max = 200; }},
                                       {"one point", [](Pattern_Job& j) { j.tth_max = j.tth_min; }},
                                       {"step 5e-5", [](Pattern_Job& j) { j.step = 5e-5f; }},
                                       {"wavelength 0.05", [](Pattern_Job& j) { j.lambda = 0.05f; }},
                                       {"supercell 25 cubed",
                                        [](Pattern_Job& j) { j.supercell = true, j.n1 = j.n2 = j.n3 = 25; }}}) {
    Pattern_Job j = job;
    j.supercell = false;
    b.change(j);
    EXPECT_TRUE(Check_Pattern_Job(j, s, message)) << b.what << ": " << message;
  }
}

// The user's job read and saved: its comments and the anisotropic line stay
// where they were, every line of the job is written in the program's
// layout ("Cell " with 3F10.4 and 3F10.2, ...), the UVWX, Backgd and
// Size_LG lines the file lacked among them; a full disk leaves the file as
// it was.
TEST(Tracegen, SavingKeepsTheUsersLinesOrNothingAtAll) {
  In_Scratch sc;
  const std::string mine =
      "! SrTiO3, my own\nTitle  my perovskite\nCell 3.905 3.905 3.905 90 90 90\nSpgr P m -3 m\n"
      "Jobtype Neutrons\nLambda 1.56\n# the range\nPattern 10 0.05 120\n"
      "Atom Sr Sr 0.5 0.5 0.5 0.44 1\nAtom Ti Ti 0 0 0 0.34 1\nBeta 0.001 0.001 0.001 0 0 0\n"
      "Atom O O 0.5 0 0 0.53 3\n";
  korv::test::write_file("mine.klf", mine);
  Pattern_Job job;
  Set_Default_Job(job);
  job.file_name = "mine.klf";
  job.file_code = "mine";
  Job_Structure s;
  std::string message;
  ASSERT_TRUE(Read_Job_File(job, s, message)) << message;
  std::string why;
  ASSERT_TRUE(Save_Job_File(job, s, why)) << why;
  const std::string layout =
      "! SrTiO3, my own\nTitle  my perovskite\n"
      "Cell     3.9050    3.9050    3.9050     90.00     90.00     90.00\nSpgr P m -3 m\nJobtype   Neutrons\n"
      "Lambda      1.56000\nUVWX         0.02000       -0.02000        0.12000        0.00150\n# the range\n"
      "Pattern      10.0000      0.0500    120.0000\nBackgd       20.000\nSize_LG    4900.00   4900.00\n"
      "Atom Sr        Sr        0.5000        0.5000        0.5000      0.4400      1.0000\n"
      "Atom Ti        Ti        0.0000        0.0000        0.0000      0.3400      1.0000\n"
      "Beta 0.001 0.001 0.001 0 0 0\n"
      "Atom O          O        0.5000        0.0000        0.0000      0.5300      3.0000\n";
  EXPECT_EQ(korv::test::read_file("mine.klf"), layout);
  job.lambda = 2.4f;
  ASSERT_TRUE(Save_Job_File(job, s, why)) << why;
  std::string expected = layout;
  expected.replace(expected.find("Lambda      1.56000"), 19, "Lambda      2.40000");
  EXPECT_EQ(korv::test::read_file("mine.klf"), expected);
  job.title = "changed";
  korv::io::set_write_fault(30);
  const bool saved = Save_Job_File(job, s, why);
  korv::io::set_write_fault(-1);
  EXPECT_FALSE(saved);
  EXPECT_NE(why.find("cannot write mine.klf: No space left on device"), std::string::npos) << why;
  EXPECT_EQ(korv::test::folder_files("."), (std::map<std::string, std::string>{{"mine.klf", expected}}));
  // A job without a file writes no pattern-file line; one whose file held
  // such a line (the template) writes it again.
  Pattern_Job fresh;
  Set_Default_Job(fresh);
  fresh.pattern_file = "fresh_tracegen.dat";
  for (const std::string& line : Job_File_Lines(fresh, s)) EXPECT_NE(line.rfind("POWfile", 0), 0u) << line;
  Pattern_Job templ;
  Job_Structure ts;
  ASSERT_TRUE(template_job(templ, ts));
  const std::vector<std::string> lines = Job_File_Lines(templ, ts);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "POWfile " + std::string(korv::trimmed(templ.pattern_file))), lines.end());
}

// The job's keyword lines are saved before the first atom line, where the
// reader takes them: a keyword line of the file standing after the atoms
// (never read) stays as the user wrote it, and the values saved come back.
TEST(Tracegen, SavedKeywordsStandWhereTheyAreRead) {
  In_Scratch sc;
  const std::string atom = "Atom Sr Sr 0.5 0.5 0.5 0.4 1\n";
  const struct {
    const char* what;
    std::string file;
    std::string kept;  // a line of the file that is never read, kept as it is
  } cases[] = {
      {"a Backgd line after the atom, no Size_LG line",
       "Title  e5\nCell 3.9 3.9 3.9 90 90 90\nSpgr P m -3 m\nPattern 10 0.05 120\n" + atom + "Backgd 55.0\n",
       "Backgd 55.0"},
      {"the cell after the atoms, no keyword at all", atom + "Cell 3.9 3.9 3.9 90 90 90\nSpgr P m -3 m\n", ""},
      {"a title line of one blank, a lambda after the atoms",
       "Title one blank\nCell 3.9 3.9 3.9 90 90 90\nSpgr P m -3 m\n" + atom + "Lambda 2.0\nAtom Ti Ti 0 0 0 0.3 1\n",
       "Lambda 2.0"},
  };
  for (const auto& c : cases) {
    korv::test::write_file("e5.klf", c.file);
    Pattern_Job job;
    Set_Default_Job(job);
    job.file_name = "e5.klf";
    job.file_code = "e5";
    Job_Structure s;
    std::string message;
    ASSERT_TRUE(Read_Job_File(job, s, message)) << c.what << ": " << message;
    job.title = "saved title";
    job.radiation = 0;
    job.lambda = 1.2345f;
    job.background = 33.0f;
    job.lorentzian_size = 1000.0f;
    job.tth_max = 100.0f;
    job.reflection_list = true;
    job.supercell = true;
    job.n1 = 2, job.n2 = 1, job.n3 = 3;
    job.random_box = 0.25f;
    std::string why;
    ASSERT_TRUE(Save_Job_File(job, s, why)) << c.what << ": " << why;
    const std::string text = korv::test::read_file("e5.klf");
    if (!c.kept.empty()) {
      EXPECT_NE(text.find(c.kept + "\n"), std::string::npos) << c.what << "\n" << text;
    }
    Pattern_Job r;
    Set_Default_Job(r);
    r.file_name = "e5.klf";
    Job_Structure rs;
    ASSERT_TRUE(Read_Job_File(r, rs, message)) << c.what << ": " << message;
    EXPECT_EQ(r.title, "saved title") << c.what << "\n" << text;
    EXPECT_EQ(r.radiation, 0) << c.what;
    EXPECT_FLOAT_EQ(r.lambda, 1.2345f) << c.what << "\n" << text;
    EXPECT_FLOAT_EQ(r.background, 33.0f) << c.what << "\n" << text;
    EXPECT_FLOAT_EQ(r.lorentzian_size, 1000.0f) << c.what << "\n" << text;
    EXPECT_FLOAT_EQ(r.tth_max, 100.0f) << c.what;
    EXPECT_TRUE(r.reflection_list && r.supercell) << c.what << "\n" << text;
    EXPECT_EQ(r.n3, 3) << c.what;
    EXPECT_FLOAT_EQ(r.random_box, 0.25f) << c.what;
    EXPECT_EQ(rs.atoms.natoms, s.atoms.natoms) << c.what;
  }
}

// Codes and extensions by the file part; a result named like the job file
// is refused before anything is written.
TEST(Tracegen, NamesOfJobsAndOutputsNamedLikeTheJob) {
  const std::vector<std::pair<std::string, std::string>> codes = {
      {"a.b.klf", "a.b"}, {"abc", "abc"}, {"my run.v2/job", "my run.v2/job"}, {"my run.v2/job.klf", "my run.v2/job"}};
  for (const auto& [name, code] : codes) EXPECT_EQ(Code_Of(name), code) << name;
  In_Scratch sc;
  Pattern_Job job;
  Job_Structure s;
  ASSERT_TRUE(template_job(job, s));
  // A job named without its extension in a folder with a dot.
  fs::create_directory("run.v2");
  fs::copy_file("SrTiO3_Template.klf", "run.v2/srtio3.klf");
  Pattern_Job f;
  Set_Default_Job(f);
  f.file_name = "run.v2/srtio3";
  Job_Structure fstruct;
  std::string message;
  ASSERT_TRUE(Read_Job_File(f, fstruct, message)) << message;
  EXPECT_EQ(f.file_name, "run.v2/srtio3.klf");
  EXPECT_EQ(f.file_type, "KLF");
  // The pattern file named like the job, then like the listing.
  const std::string text = korv::test::read_file("SrTiO3_Template.klf");
  for (const std::string& pattern : {std::string("SrTiO3_Template.klf"), std::string("./SrTiO3_Template.powder")}) {
    Pattern_Job j = job;
    j.pattern_file = pattern;
    Calculation c;
    const auto before = korv::test::folder_files(".");
    EXPECT_FALSE(Calculate_Pattern_Job(j, s, c, message, 1)) << pattern;
    EXPECT_NE(message.find("refused, nothing written"), std::string::npos) << message;
    EXPECT_EQ(korv::test::folder_files("."), before) << pattern;
  }
  EXPECT_EQ(korv::test::read_file("SrTiO3_Template.klf"), text);
}

// The pattern file and the listing on a full disk: an older one stays as it
// was, the calculation says which was not written.
TEST(Tracegen, ResultsWrittenWholeOrNotAtAll) {
  In_Scratch sc;
  Pattern_Job job;
  Job_Structure s;
  ASSERT_TRUE(template_job(job, s));
  job.tth_min = 20.0f, job.tth_max = 24.0f;  // a short pattern, a listing with its reflections
  job.reflection_list = true;
  const std::string pattern = job.pattern_file, listing = job.file_code + ".powder";
  Calculation c;
  std::string message;
  ASSERT_TRUE(Calculate_Pattern_Job(job, s, c, message, 1)) << message;
  const size_t pattern_size = korv::test::read_file(pattern).size(), listing_size = korv::test::read_file(listing).size();
  ASSERT_LT(pattern_size + 100, listing_size);
  const struct {
    long long limit;
    const char* said;
    bool new_pattern;
  } cases[] = {{static_cast<long long>(pattern_size) / 2, "The pattern was not written: cannot write", false},
               {static_cast<long long>(pattern_size) + 50, "The listing SrTiO3_Template.powder cannot be written", true}};
  for (const auto& k : cases) {
    korv::test::write_file(pattern, "older pattern\n");
    korv::test::write_file(listing, "older listing\n");
    korv::io::set_write_fault(k.limit);
    const bool done = Calculate_Pattern_Job(job, s, c, message, 1);
    korv::io::set_write_fault(-1);
    EXPECT_FALSE(done) << k.said;
    EXPECT_NE(message.find(k.said), std::string::npos) << message;
    EXPECT_EQ(korv::test::read_file(listing), "older listing\n");
    EXPECT_EQ(korv::test::read_file(pattern).size(), k.new_pattern ? pattern_size : 14u) << k.said;
  }
  // With room again (the last message still held): both written.
  ASSERT_TRUE(Calculate_Pattern_Job(job, s, c, message, 1)) << message;
  EXPECT_EQ(korv::test::read_file(pattern).size(), pattern_size);
  EXPECT_EQ(korv::test::read_file(listing).size(), listing_size);
}

}  // namespace tracegen_test
