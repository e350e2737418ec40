// The console program on a single-crystal job: LaMnO3 (Pnma) neutron F^2 of
// the published structure (computed once by cctbx, testdata/SOURCES.md)
// refined from a perturbed start (x +- 0.01, B + 30 %, scale x 2) by pv2k
// itself, the equivalents of the data merged into the Fourier file, and
// the moment of a ferromagnet refined from its flipping ratios.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_lamno3.h"

namespace pv2k_single_crystal_test {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

using korv::test::lamno3::published_atoms;

// Runs pv2k job job in a fresh directory named after the test; returns its
// exit status.
int run_pv2k(const std::string& dir, const std::string& pcr, const std::string& data) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  korv::test::write_file(dir + "/job.pcr", pcr);
  korv::test::write_file(dir + "/job.int", data);
  const std::string cmd = "cd \"" + dir + "\" && \"" + std::string(PV2K_EXE) + "\" job job < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// x, y, z, B of each atom line of the control file the run rewrote.
std::map<std::string, std::vector<double>> atoms_of(const std::string& pcr) {
  std::map<std::string, std::vector<double>> atoms;
  for (const std::string& l : korv::test::split_lines(pcr)) {
    std::istringstream in(l);
    std::string label, typ;
    double x, y, z, b;
    if (!(in >> label >> typ >> x >> y >> z >> b)) continue;
    if (label == "La1" || label == "Mn2" || label == "O3" || label == "O4") atoms[label] = {x, y, z, b};
  }
  return atoms;
}

// Sc1 of the rewritten control file: the line after the "Sc1" heading.
double scale_of(const std::string& pcr) {
  const std::vector<std::string> lines = korv::test::split_lines(pcr);
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].find("!   Sc1") == 0) return std::stod(lines[i + 1]);
  return 0.0;
}

// The output flags line (Ipr .. Ana) of a bundled control file
// replaced by flags; false when the line is not there.
bool with_output_flags(std::string& pcr, const std::string& flags) {
  const std::string bundled = "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   1   0";
  const auto f = pcr.find(bundled);
  if (f == std::string::npos) return false;
  pcr.replace(f, bundled.size(), flags);
  return true;
}

TEST(Pv2kSingleCrystal, PerturbedStartRefinesToThePublishedStructure) {
  const std::string dir = "PerturbedStart";
  ASSERT_EQ(run_pv2k(dir, korv::test::read_file(fixture("lamno3_sx_perturbed.pcr")),
                     korv::test::read_file(fixture("lamno3_sx.int"))),
            0);
  const std::string screen = korv::test::read_file(dir + "/screen.txt");
  EXPECT_NE(screen.find("Convergence reached"), std::string::npos) << screen;
  // each cycle says it computes the integrated intensities, not a profile
  const size_t cycle1 = screen.find("===================>>> CYCLE:       1");
  ASSERT_NE(cycle1, std::string::npos) << screen;
  EXPECT_LT(screen.find("Calculation of Integrated intensities/Flipping ratios + Normal Matrix & vector...", cycle1),
            screen.find("Solving L.S. equations...", cycle1))
      << screen;
  EXPECT_EQ(screen.find("Calculation of Yi for all points"), std::string::npos);
  const std::string pcr = korv::test::read_file(dir + "/job.pcr");
  const std::map<std::string, std::vector<double>> got = atoms_of(pcr);
  ASSERT_EQ(got.size(), 4u) << pcr;
  for (const auto& [label, want] : published_atoms()) {
    const std::vector<double>& v = got.at(label);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], want[i], 1.0e-5) << label << " coordinate " << i + 1;
    EXPECT_NEAR(v[3], want[3], 2.0e-3 * want[3]) << label << " B";
  }
  EXPECT_NEAR(scale_of(pcr), 100.0, 0.1);
  // the final pass: agreement near zero in the summary, the listing written
  const std::string sum = korv::test::read_file(dir + "/job.sum");
  const auto at = sum.find(" =>    RF2 -factor : ");
  ASSERT_NE(at, std::string::npos) << sum;
  EXPECT_LT(std::stod(sum.substr(at + 21, 10)), 0.01);
  EXPECT_NE(korv::test::read_file(dir + "/job.out").find("   h   k   l ivk   cod      F2obs"), std::string::npos);
  // the summary counts the reflections read, of one wavelength (it said
  // "0/2": the count of a powder phase and the doublet's suffix)
  int read = 0;
  const std::vector<std::string> data = korv::test::split_lines(korv::test::read_file(fixture("lamno3_sx.int")));
  for (size_t i = 3; i < data.size(); ++i) {
    std::istringstream in(data[i]);
    int h, k, l;
    double f2, s;
    if (in >> h >> k >> l >> f2 >> s) ++read;
  }
  ASSERT_GT(read, 50);
  char line[64];
  std::snprintf(line, sizeof line, " =>  No. of reflections for pattern#:   1:%6d  \n", read);
  EXPECT_NE(sum.find(line), std::string::npos) << sum.substr(0, 3000);
}

// The final listing of a single-crystal run: the observation list (its
// heading, the column line and one row per reflection of the data) comes
// first, then the heading and block of the agreement factors; the summary
// takes the block alone.
TEST(Pv2kSingleCrystal, FinalListingPrecedesTheAgreementFactors) {
  const std::string dir = "FinalListingOrder";
  ASSERT_EQ(run_pv2k(dir, korv::test::read_file(fixture("lamno3_sx_perturbed.pcr")),
                     korv::test::read_file(fixture("lamno3_sx.int"))),
            0);
  int read = 0;
  const std::vector<std::string> data = korv::test::split_lines(korv::test::read_file(fixture("lamno3_sx.int")));
  for (size_t i = 3; i < data.size(); ++i) {
    std::istringstream in(data[i]);
    int h, k, l;
    double f2, s;
    if (in >> h >> k >> l >> f2 >> s) ++read;
  }
  ASSERT_GT(read, 50);
  const std::string heading = "     R-Factors and Chi2 for Integrated Intensity Pattern #  1";
  const std::string dashes = "     -----------------------------------------------------";
  const std::vector<std::string> out = korv::test::split_lines(korv::test::read_file(dir + "/job.out"));
  const auto at = std::find(out.begin(), out.end(), " => F2cal= scale*Corr*F2");
  ASSERT_NE(at, out.end());
  const size_t i = static_cast<size_t>(at - out.begin());
  ASSERT_LT(i + 5 + read, out.size());
  EXPECT_EQ(out[i + 1].rfind("   h   k   l ivk   cod      F2obs         F2cal      F2cal(mag)", 0), 0u);
  for (int r = 0; r < read; ++r) {
    std::istringstream in(out[i + 2 + r]);
    int h, k, l, ivk, cod;
    EXPECT_TRUE(in >> h >> k >> l >> ivk >> cod) << "row " << r + 1 << ": " << out[i + 2 + r];
  }
  EXPECT_EQ(out[i + 2 + read], "");
  EXPECT_EQ(out[i + 3 + read], dashes);
  EXPECT_EQ(out[i + 4 + read], heading);
  EXPECT_EQ(out[i + 5 + read], dashes);
  EXPECT_EQ(out[i + 6 + read], " => Phase:  1");
  EXPECT_EQ(std::count(out.begin(), out.end(), heading), 1);
  const std::string sum = korv::test::read_file(dir + "/job.sum");
  EXPECT_NE(sum.find(heading + "\n" + dashes + "\n => Phase:  1\n"), std::string::npos) << sum;
  EXPECT_EQ(sum.find(" => F2cal="), std::string::npos);
}

// The Fourier file of a single-crystal run (Fou 1, or 2 with its sign
// negative) opens each phase with its number and name, as that of a powder
// run does, before one record (h k l first) per observation.
TEST(Pv2kSingleCrystal, FourierFileHeadsThePhase) {
  int read = 0;
  for (const std::string& l : korv::test::split_lines(korv::test::read_file(fixture("lamno3_sx.int")))) {
    std::istringstream in(l);
    int h, k, m;
    double f2, s;
    if (in >> h >> k >> m >> f2 >> s) ++read;
  }
  ASSERT_GT(read, 50);
  for (const char* fou : {" 1", "-2"}) {
    SCOPED_TRACE(std::string("Fou ") + fou);
    std::string pcr = korv::test::read_file(fixture("lamno3_sx_perturbed.pcr"));
    ASSERT_TRUE(with_output_flags(pcr, std::string("   0   0   1   0   1   0   0   0   0   0   0   0   0   0  ") + fou +
                                           "   1   0"));
    const std::string dir = std::string("FourierHead") + (fou[0] == '-' ? "Minus2" : "1");
    ASSERT_EQ(run_pv2k(dir, pcr, korv::test::read_file(fixture("lamno3_sx.int"))), 0)
        << korv::test::read_file(dir + "/screen.txt");
    const std::vector<std::string> lines = korv::test::split_lines(korv::test::read_file(dir + "/job.fou"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(0, lines[0].find_last_not_of(' ') + 1), " Phase No.:   1 LaMnO3 Pnma");
    int records = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
      std::istringstream in(lines[i]);
      int h, k, m;
      if (in >> h >> k >> m) ++records;
    }
    EXPECT_EQ(records, read);
  }
}

// The CIF of a single-crystal run (Rpa -1) is the template of a crystal
// report: its reflection and refinement items are the user's to fill ("?"),
// and it names the data-reduction program beside the refinement program.
TEST(Pv2kSingleCrystal, CifLeavesTheRefinementItemsToTheUser) {
  std::string pcr = korv::test::read_file(fixture("lamno3_sx_perturbed.pcr"));
  ASSERT_TRUE(with_output_flags(pcr, "   0   0   1   0   1   0   0   0   0   0   0  -1   0   0   0   1   0"));
  const auto ncy = pcr.find("\n 30 0.01");
  ASSERT_NE(ncy, std::string::npos);
  pcr.replace(ncy, 4, "\n  1");
  const std::string dir = "CifAgreement";
  run_pv2k(dir, pcr, korv::test::read_file(fixture("lamno3_sx.int")));
  std::map<std::string, std::string> items;
  int refine_items = 0;
  for (const std::string& l : korv::test::read_lines(dir + "/job.cif")) {
    std::istringstream in(l);
    std::string name, value;
    if (!(in >> name >> value)) continue;
    if (name.rfind("_refine_ls_", 0) == 0 || name.rfind("_reflns_", 0) == 0) {
      ++refine_items;
      EXPECT_EQ(value, "?") << l;
    }
    items[name] = value;
  }
  // the 3 reflection items and the 26 least-squares items of the report
  EXPECT_EQ(refine_items, 29);
  EXPECT_EQ(items["_computing_data_reduction"], "'INTEGRAX");
  EXPECT_EQ(items["_computing_structure_refinement"], "PRAVELIN");
  EXPECT_EQ(items.count("_pd_proc_ls_prof_R_factor"), 0u);
}

// Each observation given twice, once as its Friedel mate (-h -k -l): with
// Fou 5 the Fourier file is merged back to one line per unique reflection
// and the data-reduction file counts every pair.
TEST(Pv2kSingleCrystal, FourierFileOfEquivalentsIsMerged) {
  std::string pcr = korv::test::read_file(fixture("lamno3_sx_perturbed.pcr"));
  ASSERT_TRUE(with_output_flags(pcr, "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   5   1   0"));
  std::vector<std::string> lines = korv::test::split_lines(korv::test::read_file(fixture("lamno3_sx.int")));
  ASSERT_GT(lines.size(), 3u);
  std::string data;
  int n = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    data += lines[i] + "\n";
    if (i < 3) continue;
    std::istringstream in(lines[i].substr(0, 12));
    int h, k, l;
    in >> h >> k >> l;
    char mate[40];
    std::snprintf(mate, sizeof mate, "%4d%4d%4d", -h, -k, -l);
    data += std::string(mate) + lines[i].substr(12) + "\n";
    ++n;
  }
  const std::string dir = "Equivalents";
  ASSERT_EQ(run_pv2k(dir, pcr, data), 0);
  const std::vector<std::string> fou = korv::test::read_lines(dir + "/job.fou");
  EXPECT_EQ(static_cast<int>(fou.size()), n);
  const std::string mrg = korv::test::read_file(dir + "/job.mrg");
  auto i6 = [](int v) {
    std::string s = std::to_string(v);
    return std::string(6 - std::min<size_t>(6, s.size()), ' ') + s;
  };
  EXPECT_NE(mrg.find(" => Number of reflections read               : " + i6(2 * n)), std::string::npos) << mrg;
  EXPECT_NE(mrg.find(" => Number of valid independent   reflections: " + i6(n)), std::string::npos);
  EXPECT_NE(mrg.find(" => Number of equivalent          reflections: " + i6(2 * n)), std::string::npos);
  EXPECT_NE(mrg.find(" => R-internal for equivalent reflections (%):   0.00"), std::string::npos);
}

// The cycles list the agreement factors of the integrated pattern after
// each cycle's results (Opt 0): one block per cycle, RF2 falling from the
// perturbed start to the converged value of the final block.  With Sho 1
// only the listed passes (those with a " => CYCLE No.: " line) head the
// block with the pattern's line in the listing; the screen shows the
// heading every cycle.
TEST(Pv2kSingleCrystal, EveryCycleListsTheIntegratedRFactors) {
  std::string pcr = korv::test::read_file(fixture("lamno3_sx_perturbed.pcr"));
  const std::string job = "   1   7   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   1   0";
  const auto j = pcr.find(job);
  ASSERT_NE(j, std::string::npos);
  pcr.replace(j, job.size(), "   1   7   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0");
  const std::string dir = "EveryCycle";
  ASSERT_EQ(run_pv2k(dir, pcr, korv::test::read_file(fixture("lamno3_sx.int"))), 0);
  const std::string out = korv::test::read_file(dir + "/job.out");
  std::vector<double> rf2;
  int cycles = 0;
  // the blocks of the cycles, before the final block's heading
  const size_t final_block = out.find("R-Factors and Chi2 for Integrated Intensity Pattern #  1");
  ASSERT_NE(final_block, std::string::npos) << out;
  for (size_t at = out.find(" => Phase:  1\n =>    RF2 -factor : "); at < final_block;
       at = out.find(" => Phase:  1\n =>    RF2 -factor : ", at + 1))
    rf2.push_back(std::stod(out.substr(at + 35, 10)));
  auto count = [&out](const std::string& t) {
    int n = 0;
    for (size_t at = out.find(t); at != std::string::npos; at = out.find(t, at + 1)) ++n;
    return n;
  };
  const int listed = count(" => CYCLE No.: ");
  EXPECT_GE(listed, 1);
  EXPECT_EQ(count(" => ---------> Pattern#  1"), listed) << out;
  const std::string screen = korv::test::read_file(dir + "/screen.txt");
  ASSERT_NE(screen.find("Convergence reached"), std::string::npos) << screen;
  for (size_t at = screen.find(">>> CYCLE:"); at != std::string::npos; at = screen.find(">>> CYCLE:", at + 1)) ++cycles;
  // one block per cycle and one for the pass after convergence
  ASSERT_GE(cycles, 2) << screen;
  EXPECT_EQ(static_cast<int>(rf2.size()), cycles + 1) << out;
  EXPECT_GT(rf2.front(), 1.0);
  for (size_t i = 1; i + 1 < rf2.size(); ++i) EXPECT_LT(rf2[i], rf2[i - 1]) << "cycle " << i + 1;
  EXPECT_LT(rf2.back(), 0.01);
  EXPECT_LT(listed, cycles);
  // the screen shows each block too, under its heading
  EXPECT_NE(screen.find(" =>    Chi2(Intens): "), std::string::npos) << screen;
  int shown = 0;
  for (size_t at = screen.find(" => ---------> Pattern#"); at != std::string::npos;
       at = screen.find(" => ---------> Pattern#", at + 1))
    ++shown;
  EXPECT_EQ(shown, cycles + 1) << screen;
}

// The windowed program plots an integrated pattern as one point per
// counted observation (x = sin(theta)/lambda): on the recording backend the
// plot of the LaMnO3 job holds every reflection of the data file (all are
// observed) and its y range reaches the largest F^2 of the file.
TEST(Pv2kSingleCrystal, WindowedPlotShowsTheObservations) {
  const std::string dir = "WindowedPlot";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string data = korv::test::read_file(fixture("lamno3_sx.int"));
  korv::test::write_file(dir + "/job.pcr", korv::test::read_file(fixture("lamno3_sx_perturbed.pcr")));
  korv::test::write_file(dir + "/job.int", data);
  korv::test::write_file(dir + "/script.txt", "close\n");
  int n = 0;
  double largest = 0.0;
  const std::vector<std::string> lines = korv::test::split_lines(data);
  for (size_t i = 3; i < lines.size(); ++i) {
    if (lines[i].find_first_not_of(' ') == std::string::npos) continue;
    ++n;
    largest = std::max(largest, std::stod(lines[i].substr(12, 12)));
  }
  ASSERT_GT(n, 10);
  // HOME: the program keeps its last directory there
  const std::string cmd = "cd \"" + dir + "\" && HOME=\"$PWD\" \"" + std::string(WPV2K_EXE) +
                          "\" --record script.txt log.txt job job < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << korv::test::read_file(dir + "/screen.txt");
  const std::string log = korv::test::read_file(dir + "/log.txt");
  const std::string note = "note plot " + std::to_string(n) + " points, x ";
  const auto at = log.find(note);
  ASSERT_NE(at, std::string::npos) << log;
  const auto y = log.find(", y ", at);
  ASSERT_NE(y, std::string::npos);
  float y1 = -1.0f, y2 = -1.0f;
  ASSERT_EQ(std::sscanf(log.c_str() + y + 4, "%f to %f", &y1, &y2), 2) << log.substr(at, 200);
  EXPECT_EQ(y1, 0.0f);
  EXPECT_NEAR(y2, largest, 0.1);
  EXPECT_NE(log.find("\"sin(Theta)/Lambda\""), std::string::npos);
}

// Ni0 <j0> and <j2> of International Tables C, Table 4.4.5.1, and the
// radial integral <j> at s^2.
constexpr double Ni_j0[7] = {-0.0172, 35.7392, 0.3174, 14.2689, 0.7136, 4.5661, -0.0143};
constexpr double Ni_j2[7] = {1.0302, 12.252, 1.4669, 4.745, 0.4521, 1.744, 0.0036};
constexpr double Ni_a = 3.524;
double radial_integral(const double* c, double s2) {
  return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) + c[6];
}

// The flipping ratios of the nickel job: moment weights W1 0.6 (<j0>) and
// W2 0.2 (<j2>), b = 1.03, P+ 0.95, P- 0.90, by the closed form.
std::string nickel_flipping_ratios() {
  const double b = 1.03, P_Plus = 0.95, P_Minus = 0.90;
  struct Refl {
    int h, k, l;
    double q2;
  };
  const Refl refl[] = {{1, 1, 1, 1.0}, {2, 0, 0, 0.8}, {2, 2, 0, 1.0}, {3, 1, 1, 0.6},  {2, 2, 2, 1.0},
                       {4, 0, 0, 0.9}, {3, 3, 1, 0.7}, {4, 2, 0, 1.0}, {3, 3, 3, 0.85}, {5, 1, 1, 0.95}};
  std::string data = "Ni ferromagnet, flipping ratios by the closed form\n(3i4,2f10.5,i4,5f8.4)\n"
                     "  0.8400  2  0  0.9500  0.9000  0  0  0\n";
  for (const Refl& r : refl) {
    const double s2 = (r.h * r.h + r.k * r.k + r.l * r.l) / (4.0 * Ni_a * Ni_a);
    const double g = 0.269542 * (0.6 * radial_integral(Ni_j0, s2) + 0.2 * s2 * radial_integral(Ni_j2, s2)) / b;
    const double K = 1.0 + r.q2 * g * g;
    char line[120];
    std::snprintf(line, sizeof line, "%4d%4d%4d%10.5f%10.5f%4d%8.4f%8.4f%8.4f%8.4f%8.4f\n", r.h, r.k, r.l,
                  (K + 2.0 * P_Plus * r.q2 * g) / (K - 2.0 * P_Minus * r.q2 * g), 0.005, 1, r.q2, 0.0, 0.0, 0.0, 0.0);
    data += line;
  }
  return data;
}

// Flipping ratios of nickel (Fm-3m), one MPOL atom at the origin: for one
// atom the nuclear and magnetic structure factors share every factor but
// their amplitudes, so with g = 0.269542 (W1 <j0> + W2 <j2>) / b
//   R = (1 + q^2 g^2 + 2 P+ q^2 g) / (1 + q^2 g^2 - 2 P- q^2 g)
// (Moon, Riste & Koehler, Phys. Rev. 181 (1969) 920).  From W1 0.45, W2 0
// pv2k returns the moment 0.60 and the weight 0.20 the ratios were made with.
TEST(Pv2kSingleCrystal, FlippingRatiosRefineTheMoment) {
  const std::string data = nickel_flipping_ratios();
  const std::string dir = ::testing::TempDir() + "/FlippingRatios";
  ASSERT_EQ(run_pv2k(dir, korv::test::read_file(fixture("ni_flipping_perturbed.pcr")), data), 0);
  const std::string screen = korv::test::read_file(dir + "/screen.txt");
  EXPECT_NE(screen.find("Convergence reached"), std::string::npos) << screen;
  // the value line of the form-factor weights follows the atom's code line
  const std::vector<std::string> lines = korv::test::split_lines(korv::test::read_file(dir + "/job.pcr"));
  size_t i = 0;
  while (i < lines.size() && lines[i].rfind("Ni0", 0) != 0) ++i;
  ASSERT_LT(i + 2, lines.size());
  std::istringstream in(lines[i + 2]);
  double W1 = 0.0, W2 = 0.0;
  ASSERT_TRUE(in >> W1 >> W2) << lines[i + 2];
  EXPECT_NEAR(W1, 0.6, 1e-4);
  EXPECT_NEAR(W2, 0.2, 1e-3);
  const std::string sum = korv::test::read_file(dir + "/job.sum");
  const std::string rflip = " =>    RFlip-factor      = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |Flipobs|}        = ";
  const auto at = sum.find(rflip);
  ASSERT_NE(at, std::string::npos) << sum;
  EXPECT_LT(std::stod(sum.substr(at + rflip.size(), 11)), 0.01);
  fs::remove_all(dir);
}

// Fou 4 on the flipping-ratio job: the spin-density synthesis of the
// refined MPOL atom.  Its magnetisation structure factors follow the
// atom's form factor, (0.6 <j0> + 0.2 s^2 <j2>) exp(-B s^2) with B 0.3 and
// the Ni0 radial integrals of International Tables C (one atom at the
// origin of F m -3 m: no phase), reflection by reflection relative to 111.
TEST(Pv2kSingleCrystal, SpinDensityOfTheRefinedMoment) {
  std::string pcr = korv::test::read_file(fixture("ni_flipping_perturbed.pcr"));
  ASSERT_TRUE(with_output_flags(pcr, "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   4   1   0"));
  const std::string dir = ::testing::TempDir() + "/SpinDensity";
  ASSERT_EQ(run_pv2k(dir, pcr, nickel_flipping_ratios()), 0);
  const std::vector<std::string> rows = korv::test::read_lines(dir + "/job_dens.fou");
  ASSERT_GE(rows.size(), 10u);
  auto model = [](int h, int k, int l) {
    const double s2 = (h * h + k * k + l * l) / (4.0 * Ni_a * Ni_a);
    return (0.6 * radial_integral(Ni_j0, s2) + 0.2 * s2 * radial_integral(Ni_j2, s2)) * std::exp(-0.3 * s2);
  };
  double f111 = 0.0;
  int checked = 0;
  for (const std::string& row : rows) {
    std::istringstream in(row);
    int h, k, l;
    double F, Fc, phase;
    ASSERT_TRUE(in >> h >> k >> l >> F >> Fc >> phase) << row;
    if (h == 1 && k == 1 && l == 1) f111 = F;
    if (f111 <= 0.0 || F < 0.05) continue;
    EXPECT_NEAR(F / f111, model(h, k, l) / model(1, 1, 1), 1.0e-3) << row;
    EXPECT_NEAR(phase, 0.0, 1e-3) << row;
    ++checked;
  }
  EXPECT_GT(f111, 0.5);
  EXPECT_GE(checked, 8);
  EXPECT_GT(fs::file_size(dir + "/job_dens.pgrid"), 0u);
  fs::remove_all(dir);
}

// The LaMnO3 data refined by a phase of each further type: a rigid body of
// one atom (Jbt 4, its centre refined), two symmetry modes of La1 (Jbt 6,
// the parent moved by -0.01 in x and +0.01 in z; also in a symmetry-mode
// magnetic phase, Jbt -6, of group Pn'ma') and a modulated phase
// without waves (Jbt 15, x and z of La1).  From La1 moved by (-0.01, 0,
// +0.01), and the scale at 150, each returns the published La1: the
// centre at (0.04820, -0.00784), or the mode amplitudes 0.01 a and
// -0.01 c (polarisation vectors 1/a and 1/c), with the scale 100.
TEST(Pv2kSingleCrystal, RigidBodyModeAndModulatedPhasesRefine) {
  const std::string fixed_atoms =
      "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
      "La1    LA      0.03820  0.25000  0.00216  0.17053   0.50000   0   0   0    0\n"
      "                  0.00     0.00     0.00     0.00      0.00\n"
      "Mn2    MN      0.00000  0.00000  0.50000  0.18159   0.50000   0   0   0    0\n"
      "                  0.00     0.00     0.00     0.00      0.00\n"
      "O3     O       0.48775  0.25000  0.07436  0.26370   0.50000   0   0   0    0\n"
      "                  0.00     0.00     0.00     0.00      0.00\n"
      "O4     O       0.30530  0.03865  0.72484  0.29686   1.00000   0   0   0    0\n"
      "                  0.00     0.00     0.00     0.00      0.00\n";
  const std::string mode_amplitudes =
      "! Polarisation Vectors of Symmetry Modes for each atom\n"
      "V_MODES    2\n"
      "   1  La1     GM1+            0.174438  0.000000  0.000000    1.000000\n"
      "   2  La1     GM1+            0.000000  0.000000  0.180654    1.000000\n";
  struct Case {
    int jbt, furth;
    std::string atoms;
    std::string label;  // the line whose numbers are checked
    int line_after, first;  // that many lines after it, from its number first
    double want1, want2;    // the two refined values there (first and first + 2)
  };
  const Case cases[] = {
      {4, 0,
       "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc\n"
       "La1    LA      0.00000  0.00000  0.00000  0.17053  0.50000  1.00000  0.00000  0.00000  0\n"
       "                  0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
       "    0.00000  0.00000  0.00000  0.03820  0.25000  0.00216  0.00000  0.00000     1     0\n"
       "            0.00     0.00     0.00    11.00     0.00    21.00     0.00\n"
       "Mn     MN      0.00000  0.00000  0.50000  0.18159  0.50000  0.00000  0.00000  0.00000  0\n"
       "                  0.00     0.00     0.00     0.00     0.00\n"
       "Oa     O       0.48775  0.25000  0.07436  0.26370  0.50000  0.00000  0.00000  0.00000  0\n"
       "                  0.00     0.00     0.00     0.00     0.00\n"
       "Ob     O       0.30530  0.03865  0.72484  0.29686  1.00000  0.00000  0.00000  0.00000  0\n"
       "                  0.00     0.00     0.00     0.00     0.00\n",
       "La1", 2, 3, 0.04820, -0.00784},
      {6, 2,
       fixed_atoms + mode_amplitudes +
           "! Amplitudes of Symmetry Modes\n"
           "A_MODES    2     1 0 1\n"
           "      A1_GM1+           0.000000     11.000000\n"
           "      A2_GM1+           0.000000     21.000000\n",
       "A_MODES", 1, 1, 0.01 * 5.7327, -0.01 * 5.53544},
      // the same modes in a symmetry-mode magnetic phase of group Pn'ma'
      // (its magnetic mode on Mn2 at 0)
      {-6, 0,
       "!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type    Spc  /Line below:Codes\n"
       "La1    LA        0  0    0.03820   0.25000   0.00216   0.17053   0.50000    0    0    #\n"
       "                            0.00      0.00      0.00      0.00      0.00\n"
       "Mn2    MN        0  0    0.00000   0.00000   0.50000   0.18159   0.50000    0    0    #\n"
       "                            0.00      0.00      0.00      0.00      0.00\n"
       "O3     O         0  0    0.48775   0.25000   0.07436   0.26370   0.50000    0    0    #\n"
       "                            0.00      0.00      0.00      0.00      0.00\n"
       "O4     O         0  0    0.30530   0.03865   0.72484   0.29686   1.00000    0    0    #\n"
       "                            0.00      0.00      0.00      0.00      0.00\n" +
           mode_amplitudes +
           "! Basis Vectors of Magnetic Symmetry Modes for each atom\n"
           "M_MODES    1\n"
           "   1  Mn2     mGM4+           0.087218  0.000000  0.000000    1.000000\n"
           "! Amplitudes of Symmetry Modes\n"
           "A_MODES    2     1 0 1\n"
           "      A1_GM1+           0.000000     11.000000\n"
           "      A2_GM1+           0.000000     21.000000\n"
           "! Amplitudes of Magnetic Symmetry Modes\n"
           "MA_MODES    1     0\n"
           "      MA1_mGM4+            0.000000          0.000000\n",
       "A_MODES", 1, 1, 0.01 * 5.7327, -0.01 * 5.53544},
      {15, 0,
       "!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type Nki\n"
       "La1    LA        0  0   0.03820   0.25000   0.00216   0.17053   0.50000    0    0\n"
       "                          11.00      0.00     21.00      0.00      0.00\n"
       "Mn2    MN        0  0   0.00000   0.00000   0.50000   0.18159   0.50000    0    0\n"
       "                           0.00      0.00      0.00      0.00      0.00\n"
       "O3     O         0  0   0.48775   0.25000   0.07436   0.26370   0.50000    0    0\n"
       "                           0.00      0.00      0.00      0.00      0.00\n"
       "O4     O         0  0   0.30530   0.03865   0.72484   0.29686   1.00000    0    0\n"
       "                           0.00      0.00      0.00      0.00      0.00\n",
       "La1", 0, 2, 0.04820, -0.00784},
  };
  const korv::test::Scratch_Dir scratch("pv2k_sx_phase_types");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jbt);
    std::string pcr = korv::test::read_file(fixture("lamno3_sx_perturbed.pcr"));
    auto replace = [&](const std::string& from, const std::string& to) {
      const auto at = pcr.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      pcr.replace(at, from.size(), to);
    };
    char phase_line[128];
    std::snprintf(phase_line, sizeof phase_line, "   4   0   0 0.0 0.0 1.0 %3d   4 %3d   0 %3d        967.360", c.jbt,
                  c.jbt == -6 ? 1 : 0, c.furth);
    replace("   4   0   0 0.0 0.0 1.0   0   4   0   0   0        967.360", phase_line);
    if (c.jbt == -6)
      replace("HALL -P 2ac 2n\n",
              "Pn'ma'  number: 62.448 <--Magnetic Space Group Symbol\n"
              "Transform to standard: a,b,c;0,0,0\n"
              "Parent Space Group: Pnma  IT_number: 62\n"
              "!Nsym  Cen  N_Clat  N_Ant\n"
              "   4    2     0      0\n"
              "SYMM x,y,z,+1\n"
              "SYMM -x+1/2,-y,z+1/2,-1\n"
              "SYMM -x,y+1/2,-z,+1\n"
              "SYMM x+1/2,-y+1/2,-z+1/2,-1\n"
              "! Time Reversal Operations on Crystal Space Group\n"
              "  1 -1  1 -1  1\n");
    replace("      12    !Number of refined parameters", "       3    !Number of refined parameters");
    const auto a = pcr.find("!Atom   Typ"), b = pcr.find("!-------> Scale");
    ASSERT_TRUE(a != std::string::npos && b != std::string::npos);
    pcr.replace(a, b - a, c.atoms);
    replace(" 200.000       0.000", " 150.000       0.000");
    replace("      121.00        0.00        0.00", "       31.00        0.00        0.00");
    const std::string dir = scratch.path.string() + "/jbt" + std::to_string(c.jbt);
    ASSERT_EQ(run_pv2k(dir, pcr, korv::test::read_file(fixture("lamno3_sx.int"))), 0)
        << korv::test::read_file(dir + "/screen.txt");
    EXPECT_NE(korv::test::read_file(dir + "/screen.txt").find("Convergence reached"), std::string::npos);
    const std::string written = korv::test::read_file(dir + "/job.pcr");
    const std::vector<std::string> lines = korv::test::split_lines(written);
    size_t i = 0;
    while (i < lines.size() && lines[i].rfind(c.label, 0) != 0) ++i;
    ASSERT_LT(i + c.line_after + 2, lines.size()) << written;
    std::vector<double> v;
    for (int k = 0; k <= (std::abs(c.jbt) == 6 ? 1 : 0); ++k) {
      std::istringstream in(lines[i + c.line_after + k]);
      std::string word;
      while (in >> word) {
        char* end = nullptr;
        const double x = std::strtod(word.c_str(), &end);
        if (*end == '\0') v.push_back(x);
      }
    }
    if (std::abs(c.jbt) == 6) {
      // one amplitude line each: the value before its code
      ASSERT_EQ(v.size(), 4u) << written;
      EXPECT_NEAR(v[0], c.want1, 2e-5);
      EXPECT_NEAR(v[2], c.want2, 2e-5);
    } else {
      ASSERT_GT(v.size(), static_cast<size_t>(c.first + 2)) << lines[i + c.line_after];
      EXPECT_NEAR(v[c.first], c.want1, 1e-5) << lines[i + c.line_after];
      EXPECT_NEAR(v[c.first + 2], c.want2, 1e-5) << lines[i + c.line_after];
    }
    EXPECT_NEAR(scale_of(written), 100.0, 0.1);
  }
}

}  // namespace pv2k_single_crystal_test
