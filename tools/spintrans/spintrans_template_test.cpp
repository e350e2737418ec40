// The control-file template: the settings file, the phase-title marker, the
// atom and operator lines, and the file read back by the control-file
// reader of the refinement program.
#include "spintrans_template.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_test_files.h"

namespace spintrans_template_test {

using namespace spintrans;

// Values too wide for the control file's fields (Y = 2^32 in an F11.6
// field, a wavelength of 100 A in F9.6) are taken as read.
TEST(SpintransSettings, ValuesBeyondTheirFieldsAreTakenAsRead) {
  const Pcr_Settings s = Read_Pcr_Settings_Text("lambda 2.4522\n\nuvwxy 0.1 -0.2 0.3 0.01 4294967296\nthrange 5 0.05 1e9\n");
  EXPECT_FLOAT_EQ(s.lambda, 2.4522f);
  EXPECT_FLOAT_EQ(s.u, 0.1f);
  EXPECT_FLOAT_EQ(s.y, 4294967296.0f);
  EXPECT_FLOAT_EQ(s.thmin, 5.0f);
  EXPECT_FLOAT_EQ(s.thmax, 1e9f);
  EXPECT_TRUE(s.warnings.empty());
  EXPECT_FLOAT_EQ(Read_Pcr_Settings_Text("lambda 99.5\n").lambda, 99.5f);
  EXPECT_FLOAT_EQ(Read_Pcr_Settings_Text("lambda 100\n").lambda, 100.0f);
  EXPECT_FLOAT_EQ(Read_Pcr_Settings_Text("lambda 1000\n").lambda, 1000.0f);
  EXPECT_TRUE(Read_Pcr_Settings_Text("lambda 1000\n").warnings.empty());
}

// An endless device as inst_pcr.inf (a link to /dev/zero in the working
// folder): refused before it is opened, the settings of no file and the
// reason.
TEST(SpintransSettings, AnEndlessDeviceGivesTheDefaults) {
  korv::test::Scratch_Dir dir("spintrans_endless");
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  std::filesystem::create_symlink("/dev/zero", "inst_pcr.inf");
  const Pcr_Settings s = Read_Inst_Pcr_Settings();
  std::filesystem::current_path(here);
  EXPECT_FLOAT_EQ(s.u, Pcr_Settings{}.u);
  EXPECT_FLOAT_EQ(s.thmax, Pcr_Settings{}.thmax);
  EXPECT_EQ(s.warnings,
            std::vector<std::string>{"cannot be read (a device, not a regular file): the default settings are taken"});
}

TEST(SpintransSettings, KeysValuesAndFallBacks) {
  struct Case {
    const char* text;
    Pcr_Settings want;
  };
  Pcr_Settings lam;
  lam.lambda = 2.4522f;
  Pcr_Settings range;
  range.thmin = 5.0f;
  range.step = 0.05f;
  range.thmax = 150.0f;
  Pcr_Settings uvw;
  uvw.u = 0.1f;
  uvw.v = -0.2f;
  uvw.w = 0.3f;
  uvw.x = 0.01f;
  uvw.y = 0.02f;
  Pcr_Settings later = lam;
  later.lambda = 1.9f;
  const std::vector<Case> cases = {
      {"", Pcr_Settings{}},
      {"LAMBDA 2.4522\n", lam},                       // keys in any case
      {"   Lambda   2.4522   ! D20\n", lam},          // left-adjusted, words after the numbers
      {"thrange 5 0.05\n", Pcr_Settings{}},           // two numbers: all three defaults
      {"thrange 5, 0.05, 150\n", range},              // commas between the numbers
      {"thrange 5 0.05 150\nthrange 5 x 150\n", Pcr_Settings{}},  // a later unreadable line: defaults
      {"uvwxy 0.1 -0.2 0.3 0.01 0.02\n", uvw},
      {"uvwxy 0.1 -0.2 0.3 0.01\n", Pcr_Settings{}},
      {"lambda 2.4522\nlambda 1.9\n", later},         // the later line wins
      {"lambda\n", Pcr_Settings{}},
      {"lambdas 2.0\nwavelength 2.0\n", Pcr_Settings{}},  // other keys ignored
      {"lambda 2.4522\r\nzero 0.1\r\n", lam},
  };
  for (const Case& c : cases) {
    const Pcr_Settings s = Read_Pcr_Settings_Text(c.text);
    EXPECT_FLOAT_EQ(s.lambda, c.want.lambda) << c.text;
    EXPECT_FLOAT_EQ(s.thmin, c.want.thmin) << c.text;
    EXPECT_FLOAT_EQ(s.step, c.want.step) << c.text;
    EXPECT_FLOAT_EQ(s.thmax, c.want.thmax) << c.text;
    EXPECT_FLOAT_EQ(s.u, c.want.u) << c.text;
    EXPECT_FLOAT_EQ(s.v, c.want.v) << c.text;
    EXPECT_FLOAT_EQ(s.w, c.want.w) << c.text;
    EXPECT_FLOAT_EQ(s.x, c.want.x) << c.text;
    EXPECT_FLOAT_EQ(s.y, c.want.y) << c.text;
  }
}

// A small hand-made structure: a cubic cell of 4 A, one group with a
// centring and an anti-centring, operators with both time reversals.
struct Fixture {
  korv::Cell_Type cell;
  korv::Magnetic_Space_Group_Type group;
  korv::Magnetic_Atom_List_Type atoms;
};

Fixture fixture(int natoms, bool all_magnetic, int centrings, int anti) {
  Fixture f;
  f.cell.cell_len = korv::Vec3f{{4.0f, 4.0f, 4.0f}};
  f.cell.cell_ang = korv::Vec3f{{90.0f, 90.0f, 90.0f}};
  korv::Magnetic_Space_Group_Type& g = f.group;
  korv::set_text(g.bns_symbol, "P m' m m");
  korv::set_text(g.bns_number, "47.251");
  korv::set_text(g.to_standard, "a,b,c;0,0,0");
  korv::set_text(g.from_parent, "a,b,c;0,0,0");
  korv::set_text(g.parent_symbol, "P m m m");
  g.parent_number = 47;
  g.centre_kind = 2;
  g.centring_count = centrings;
  g.centring_vectors = korv::Array2<float>(3, std::max(1, centrings));
  if (centrings > 1) g.centring_vectors(1, 2) = g.centring_vectors(2, 2) = 0.5f;
  g.anti_translation_count = anti;
  g.anti_translations = korv::Array2<float>(3, std::max(1, anti));
  if (anti > 0) g.anti_translations(3, 1) = 0.5f;
  g.reduced_op_count = 2;
  g.multiplicity = 2;
  g.op_symbols = korv::Array1<std::string>(2, korv::blank_text(40));
  korv::set_text(g.op_symbols(1), "x,y,z");
  korv::set_text(g.op_symbols(2), "-x,y,z");
  g.mag_ops = korv::Array1<korv::Magnetic_Oper_Type>(2);
  g.mag_ops(1).phase = 1.0f;
  g.mag_ops(2).phase = -1.0f;
  f.atoms.natoms = natoms;
  f.atoms.atom = korv::Array1<korv::Magnetic_Atom_Type>(std::max(1, natoms));
  for (int i = 1; i <= natoms; ++i) {
    korv::Magnetic_Atom_Type& a = f.atoms.atom(i);
    const bool magnetic = all_magnetic || i == 1;
    korv::set_text(a.label, i == 1 ? "Dy_long1" : "O2");
    korv::set_text(a.scatt_symbol, i == 1 ? "Dy3+" : "O2-");
    a.x = korv::Vec3f{{0.125f, 0.25f, 0.5f}};
    a.occ = 0.5f;
    a.biso = 0.3f;
    a.moment = magnetic ? 99.0f : 0.0f;
    if (magnetic) {
      a.skr(1, 1) = 1.5f;
      a.skr(3, 1) = -2.25f;
    }
  }
  return f;
}

std::vector<std::string> written(const Fixture& f, const Pcr_Settings& s = {}) {
  return korv::test::unit_lines(31, [&](int u) { Write_Magnetic_PCR_Template("dir_stem", u, f.cell, f.group, f.atoms, s); });
}

// The line that follows the one beginning with head (empty when absent).
std::string after(const std::vector<std::string>& lines, const std::string& head, int skip = 1) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(head, 0) == 0 && i + skip < lines.size()) return lines[i + skip];
  return {};
}

bool has(const std::vector<std::string>& lines, const std::string& l) {
  for (const auto& x : lines)
    if (x == l) return true;
  return false;
}

TEST(SpintransTemplate, SettingsFillTheWavelengthRangeAndProfileLines) {
  const Fixture f = fixture(1, true, 1, 0);
  const std::vector<std::string> d = written(f);
  EXPECT_EQ(d[0], "COMM PCR-template automatically generated by Spintrans for: dir_stem");
  EXPECT_EQ(after(d, "! Lambda1"), " 1.560000 1.560000   0.00000   30.000 15.0000 0.00000  0.0000  180.00   0.0000   0.0000");
  EXPECT_EQ(after(d, "!NCY"), "  1  0.02  1.00  1.00  1.00  1.00      2.0000      0.0200    130.0000    0.000  0.000");
  EXPECT_EQ(after(d, "!       U"), "   0.176002  -0.197806   0.091452   0.000000   0.030076   0.000000   0.000000    0");
  Pcr_Settings s = Read_Pcr_Settings_Text("LAMBDA 2.4522\nthrange 5 0.05\nuvwxy 1 2 3 4 5\n");
  const std::vector<std::string> e = written(f, s);
  EXPECT_EQ(after(e, "! Lambda1").substr(0, 18), " 2.452200 2.452200");
  EXPECT_EQ(after(e, "!NCY"), after(d, "!NCY"));
  EXPECT_EQ(after(e, "!       U").substr(0, 55), "   1.000000   2.000000   3.000000   4.000000   5.000000");
  // The background, excluded regions and final range stay fixed.
  EXPECT_EQ(e.back(), "   2.000         130.000       1");
  EXPECT_EQ(after(e, "! Excluded"), "         0.00         2.00");
  EXPECT_EQ(after(e, "!  Scale"), "  1.0000       0.00000   0.00000   0.00000   0.00000   0.00000       0");
  EXPECT_EQ(after(e, "!     a "), "   4.000000   4.000000   4.000000  90.000000  90.000000  90.000000         #");
  EXPECT_EQ(d.size(), e.size());
  // Values too wide for their fields written whole, and a blank between
  // two numbers that fill their fields: never stars, never one number run
  // into another.
  const std::vector<std::string> w = written(f, Read_Pcr_Settings_Text("lambda 100\nthrange 5 0.05 1e9\nuvwxy 1 2 3 4 4294967296\n"));
  EXPECT_EQ(after(w, "! Lambda1"),
            "100.000000 100.000000   0.00000   30.000 15.0000 0.00000  0.0000  180.00   0.0000   0.0000");
  EXPECT_EQ(after(w, "!NCY"), "  1  0.02  1.00  1.00  1.00  1.00      5.0000      0.0500 1000000000.0000    0.000  0.000");
  EXPECT_EQ(after(w, "!       U"),
            "   1.000000   2.000000   3.000000   4.000000 4294967296.000000   0.000000   0.000000    0");
  EXPECT_EQ(after(written(f, Read_Pcr_Settings_Text("lambda 99.5\n")), "! Lambda1").substr(0, 19), "99.500000 99.500000");
}

TEST(SpintransTemplate, MarkerAtomsAndMomentLines) {
  // Every atom carries a moment: Mag_Only; the label cut to 6 characters,
  // the form-factor label of Dy3+ (a rare earth: JDY3).
  const std::vector<std::string> all = written(fixture(2, true, 1, 0));
  EXPECT_EQ(after(all, "!------", 3), "Nuclear and Magnetic Structure of: dir_stem   VARY mxmymz   Mag_Only");
  EXPECT_EQ(after(all, "!Nat"), "   2   0   0 0.0 0.0 1.0  10   0   2   0   0          0.000   0   7   0");
  EXPECT_EQ(after(all, "!      beta11"),
            "Dy_lon JDY3      1  0    0.12500   0.25000   0.50000   0.30000   0.50000    1    0    # ");
  EXPECT_EQ(after(all, "!      beta11", 2), std::string(22, ' ') + "      0.00      0.00      0.00      0.00      0.00");
  EXPECT_EQ(after(all, "!      beta11", 3), "     1.50000   0.00000  -2.25000   0.00000   0.00000   0.00000   0.00000 <-MagPar");
  EXPECT_EQ(after(all, "!      beta11", 4), "        0.00      0.00      0.00      0.00      0.00      0.00      0.00");
  // magnetic: M + the species text less its charge + the charge (O2- has no
  // "+": charge 2, label MO2-2), in a field of four
  EXPECT_EQ(after(all, "!      beta11", 5).substr(0, 12), "O2     MO2- ");
  // One atom without a moment: blank marker, its type, N_type 0, no moment
  // lines; the ion O2- of a one-letter element is written as the element O.
  const std::vector<std::string> one = written(fixture(2, false, 1, 0));
  EXPECT_EQ(after(one, "!------", 3), "Nuclear and Magnetic Structure of: dir_stem   VARY mxmymz   ");
  EXPECT_EQ(after(one, "!      beta11", 5),
            "O2     O         1  0    0.12500   0.25000   0.50000   0.30000   0.50000    0    0    # ");
  EXPECT_EQ(after(one, "!      beta11", 7), "!-------> Profile Parameters for Pattern #  1");
  // No atoms: Nat 0 and Mag_Only (zero of zero).
  const std::vector<std::string> none = written(fixture(0, true, 1, 0));
  EXPECT_EQ(after(none, "!Nat").substr(0, 4), "   0");
  EXPECT_EQ(after(none, "!------", 3), "Nuclear and Magnetic Structure of: dir_stem   VARY mxmymz   Mag_Only");
  EXPECT_EQ(after(none, "!      beta11"), "!-------> Profile Parameters for Pattern #  1");
}

TEST(SpintransTemplate, GroupLinesCentringsAndTimeReversal) {
  const std::vector<std::string> p = written(fixture(1, true, 1, 0));
  EXPECT_EQ(after(p, "!Nat", 3), "Pm'mm  number:47.251     <--Magnetic Space group symbol (BNS symbol & number)");
  EXPECT_EQ(after(p, "!Nat", 4), "Transform to standard: a,b,c;0,0,0");
  EXPECT_EQ(after(p, "!Nat", 5), "Parent Space Group: Pmmm     IT_number:   47");
  EXPECT_EQ(after(p, "!Nat", 6), "Transform from Parent: a,b,c;0,0,0");
  EXPECT_EQ(after(p, "! Nsym"), "     2     2     0     0");
  EXPECT_FALSE(has(p, "! Centring vectors"));
  EXPECT_FALSE(has(p, "! Anti-Centring vectors"));
  EXPECT_EQ(after(p, "! Symmetry operators"), "  1 x,y,z,+1");
  EXPECT_EQ(after(p, "! Symmetry operators", 2), "  2 -x,y,z,-1");
  const std::vector<std::string> c = written(fixture(1, true, 2, 1));
  EXPECT_EQ(after(c, "! Nsym"), "     2     2     1     1");
  EXPECT_EQ(after(c, "! Centring vectors"), "   0.50000   0.50000   0.00000");
  EXPECT_EQ(after(c, "! Anti-Centring vectors"), "   0.00000   0.00000   0.50000");
  EXPECT_EQ(after(c, "! Anti-Centring vectors", 2), "! Symmetry operators");
}

}  // namespace spintrans_template_test
