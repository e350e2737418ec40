// CIF report of a run: the variants of its sections, the cell and type rules
// across phases, the names of the files, and a read-back by gemmi of the
// LaMnO3 (Pnma) block against the Wyckoff multiplicities of the tables.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_output_listed_groups.h"
#include "refine_output_test_job.h"
#include "refine_scatterers.h"
#include "korv_test_shell.h"

namespace refine::output_test {
namespace refine_export_cif_report_test {

using CifReport = Output_Test;

std::vector<std::string> file_lines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> l;
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

int count_of(const std::vector<std::string>& l, const std::string& key) {
  return static_cast<int>(std::count_if(l.begin(), l.end(), [&](const std::string& s) { return s.rfind(key, 0) == 0; }));
}

std::string line_of(const std::vector<std::string>& l, const std::string& key, int nth = 1) {
  for (const auto& s : l)
    if (s.rfind(key, 0) == 0 && --nth == 0) return s;
  return "";
}

struct Site {
  const char* label;
  const char* typ;
  float x, y, z, biso, occ;
  int nt = 0;
};

// One pattern, phases with group, cell and atoms; the scattering types come
// from the library's tables (X-rays for jtyp 0, neutrons for 1).
void Make_Phases(const std::vector<std::pair<const char*, korv::Vec<float, 6>>>& groups,
                 const std::vector<std::vector<Site>>& sites, int jtyp = 0) {
  const int nph = static_cast<int>(groups.size());
  Make_Job(1, nph, 11, 10.0f, 0.05f, 1.0f, {});
  int nat = 0;
  for (const auto& s : sites) nat += static_cast<int>(s.size());
  Job.Atoms = korv::Array1<Refine_Atom_Type>(nat);
  Run_Arrays.Param.VALX = korv::Array1<float>(0, 20, 0.0f);
  Run_Arrays.Param.SVALX = korv::Array1<float>(0, 20, 0.0f);
  Run_Arrays.Param.N_Refined = 20;
  int a = 0;
  for (int k = 1; k <= nph; ++k) {
    Refine_Phase_Type& ph = Job.Phases(k);
    const auto& [symbol, c] = groups[static_cast<size_t>(k - 1)];
    korv::set_text(ph.Space_Group_Symbol, symbol);
    ph.SpG = korv::test::space_group(symbol);
    korv::set_crystal_cell(korv::Vec3f{{c(1), c(2), c(3)}}, korv::Vec3f{{c(4), c(5), c(6)}}, ph.Cell);
    for (int j = 1; j <= 6; ++j) Job.Patterns(1).Phase(k).Cell_Par(j) = c(j);
    Job.Patterns(1).Phase(k).Cell_Volume(1) = ph.Cell.cell_vol;
    Job.Patterns(1).Phase(k).Jtyp = jtyp;
    ph.Nat = static_cast<int>(sites[static_cast<size_t>(k - 1)].size());
    for (const Site& s : sites[static_cast<size_t>(k - 1)]) {
      Refine_Atom_Type& at = Job.Atoms(++a);
      korv::set_text(at.Label, s.label);
      korv::set_text(at.Typ, s.typ);
      at.Values(1) = s.x, at.Values(2) = s.y, at.Values(3) = s.z, at.Values(4) = s.biso, at.Values(5) = s.occ;
      at.N_t = s.nt;
    }
  }
  Job.Options.Nph = nph;
  korv::Set_Element_Table();
  korv::Set_Xray_Form_Table();
  korv::Set_Anomalous_Table();
  Create_Species_Tables();
  korv::io::open_unit_memory(7);
  Begin_Pattern_Species(1);
  for (int k = 1; k <= nph; ++k) Set_Scattering_Coefficients(1, k, Job.Phases(k).Nat, 0, 1, jtyp == 0 ? 0 : 1);
}

// LaMnO3, Pnma: La and O1 on 4c, Mn on 4b, O2 on 8d (occupancies as
// fractions of the general position, 8).
const korv::Vec<float, 6> LaMnO3_Cell{{5.7327f, 7.67381f, 5.53544f, 90.0f, 90.0f, 90.0f}};
const std::vector<Site> LaMnO3_Sites = {{"La1", "LA", 0.04820f, 0.25f, -0.00784f, 0.17055f, 0.5f},
                                        {"Mn2", "MN", 0.0f, 0.0f, 0.5f, 0.18160f, 0.5f},
                                        {"O3", "O", 0.48775f, 0.25f, 0.07436f, 0.26372f, 0.5f},
                                        {"O4", "O", 0.30530f, 0.03865f, 0.72484f, 0.29688f, 1.0f}};

// The variants of sections 6 to 9: powder or single crystal, and the
// radiation lines with the measured and processed ranges.
TEST_F(CifReport, SectionsOfEachVariant) {
  struct Case {
    const char* what;
    int cry, intens, jtyp, ilo, uni;
    std::vector<std::string> present, absent;
  } cases[] = {
      {"laboratory X-rays", 0, 0, 0, 0, 0,
       {"# 6. POWDER SPECIMEN AND CRYSTAL DATA", "_diffrn_radiation_type     'X-ray' ",
        // the measured-pattern values appended, left-adjusted, behind their 34-character labels
        "_pd_meas_number_of_points         11", "_pd_meas_2theta_range_min         10.00000",
        "_pd_meas_2theta_range_max         10.50000", "_pd_proc_2theta_range_min                9.9500",
        "_pd_proc_2theta_range_max               10.4500", "_pd_proc_ls_prof_R_factor                5.2500",
        "_pd_proc_ls_prof_echi2                2.5000", "_refine_ls_number_parameters                20",
        "_computing_structure_refinement      PRAVELIN"},
       {"_diffrn_radiation_wavelength", "_computing_cell_refinement", "# 6. CRYSTAL DATA"}},
      {"synchrotron", 0, 0, 0, 3, 0,
       {"_diffrn_source          'Synchrotron' ", "_diffrn_radiation_wavelength           1.54056",
        "_pd_proc_wavelength                    1.540560"},
       {"_diffrn_source_target"}},
      {"reactor neutrons", 0, 0, 1, 0, 0,
       {"_diffrn_radiation_type   'Constant Wavelength Neutron Diffraction' ", "    _atom_type_scat_length_neutron",
        "_diffrn_radiation_wavelength           1.54056"},
       {"    _atom_type_scat_Cromer_Mann_a1"}},
      {"time of flight", 0, 0, 1, 0, 1,
       {"_diffrn_radiation_type   'TOF Neutron Diffraction' ", "_pd_instr_dist_src/spec           ?",
        "_pd_meas_2theta_fixed             145.0000"},
       {"_diffrn_radiation_wavelength", "_pd_proc_2theta_range_min", "_pd_proc_wavelength"}},
      {"electrons", 0, 0, 4, 0, 0,
       {"_diffrn_radiation_type           'Electrons' ", "    _atom_type_scat_Cromer_Mann_a1"}, {}},
      {"integrated intensities", 0, 1, 0, 0, 0,
       {"# 6. CRYSTAL DATA", "_refine_ls_R_factor_all              ?", "_computing_cell_refinement           ?",
        "_computing_data_reduction            'INTEGRAX (KORV-v.1)'", "?   ?   ?"},
       {"_pd_meas_number_of_points", "_pd_spec_size_axial", "_pd_proc_ls_prof_R_factor"}},
      {"single crystal", 1, 0, 1, 0, 0, {"# 6. CRYSTAL DATA", "_exptl_crystal_F_000                 ?"},
       {"_pd_instr_location", "_pd_meas_scan_method"}},
  };
  for (const Case& c : cases) {
    Make_Phases({{"P n m a", LaMnO3_Cell}}, {LaMnO3_Sites}, c.jtyp);
    Job.Options.Cry = c.cry;
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Int = c.intens, pat.Ilo = c.ilo, pat.Uni = c.uni;
    pat.Pattern_Values(1) = 0.05f;  // zero shift
    pat.TwoThetaBank = 145.0f;
    pat.Rp_All = 5.25f, pat.Chi2_Bragg = 2.5f;
    const std::string name = std::string("variant_") + std::to_string(&c - cases) + ".cif";
    Write_CIF_Report(name, 1, 1);
    const auto l = file_lines(name);
    ASSERT_FALSE(l.empty()) << c.what;
    for (const auto& p : c.present) EXPECT_EQ(std::count(l.begin(), l.end(), p), 1) << c.what << ": " << p;
    for (const auto& a : c.absent) EXPECT_EQ(count_of(l, a), 0) << c.what << ": " << a;
    // Header, global block, one phase block, the closing character set.
    EXPECT_EQ(l[1], "###      Pravelin-generated CIF output file  (version: December 2016)      ###");
    EXPECT_EQ(count_of(l, " data_global"), 1);
    EXPECT_EQ(count_of(l, "data_"), 1) << c.what;
    EXPECT_EQ(l.back(), "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
    EXPECT_EQ(l.back().size(), 35u);
    // Every quoted value on a data line is closed.
    for (const auto& s : l)
      if (s.rfind("_", 0) == 0) {
        const std::string v = s.substr(0, s.find('#'));
        EXPECT_EQ(std::count(v.begin(), v.end(), '\'') % 2, 0) << c.what << ": " << s;
      }
  }
}

// The title loses its first four characters only for the key "COMM" in
// capitals (the key the control file's reader takes): "Commensurate" is a
// title's own word.
TEST_F(CifReport, TitleLosesOnlyTheCommKey) {
  const struct {
    const char *title, *line;
  } rows[] = {
      {"COMM LaMnO3 at 50 K", "; ' LaMnO3 at 50 K'"},  // from the fifth character on
      {"Commensurate LaMnO3", "; 'Commensurate LaMnO3'"},
      {"comm lower case", "; 'comm lower case'"},
      {"LaMnO3 at 50 K", "; 'LaMnO3 at 50 K'"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.title);
    Make_Phases({{"P n m a", LaMnO3_Cell}}, {LaMnO3_Sites}, 0);
    Job.Options.Title = r.title;
    Write_CIF_Report("title.cif", 1, 1);
    const auto l = file_lines("title.cif");
    const auto at = std::find(l.begin(), l.end(), "_publ_section_title");
    ASSERT_NE(at, l.end());
    ASSERT_NE(at + 1, l.end());
    EXPECT_EQ(*(at + 1), r.line);
  }
}

// The powder block's preferred-orientation item is a text field of the
// template for the user, whatever model the pattern refines.
TEST_F(CifReport, PreferredOrientationIsLeftToTheUser) {
  struct Case {
    int nor;
    float g1;
    int refined;  // parameter number of G1, 0 when fixed
  } cases[] = {{0, 0.0f, 0}, {1, 1.0f, 0}, {1, 0.85f, 3}, {0, -0.25f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nor * 10 + c.refined);
    Make_Phases({{"P n m a", LaMnO3_Cell}}, {LaMnO3_Sites}, 1);
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Nor = c.nor;
    Pattern_Phase_Type& pp = pat.Phase(1);
    pp.Pref_Dir(3, 1) = 1.0f;
    pp.Params.Values(12) = c.g1;
    pp.Params.Numbers(12) = c.refined;
    if (c.refined != 0) {
      Run_Arrays.Param.VALX(c.refined) = c.g1;
      Run_Arrays.Param.SVALX(c.refined) = 0.012f;
    }
    const std::string name = "po_" + std::to_string(&c - cases) + ".cif";
    Write_CIF_Report(name, 1, 1);
    const auto l = file_lines(name);
    const auto at = std::find(l.begin(), l.end(), "_pd_proc_ls_pref_orient_corr");
    ASSERT_NE(at, l.end());
    ASSERT_GE(l.end() - at, 4);
    EXPECT_EQ(std::vector<std::string>(at, at + 4),
              (std::vector<std::string>{"_pd_proc_ls_pref_orient_corr", "; ?", ";", " "}));
  }
}

// Loops of a CIF text whose tags are followed by no value (the next line
// that is neither blank nor a comment is a tag, a loop, a block or the end).
// A line without its leading and trailing blanks.
std::string both_trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::vector<std::string> loops_without_values(const std::vector<std::string>& l) {
  std::vector<std::string> bad;
  for (size_t i = 0; i < l.size(); ++i) {
    if (both_trimmed(l[i]) != "loop_") continue;
    size_t j = i + 1;
    std::string first_tag;
    bool item = false;  // a tag with its value: the loop has ended
    for (; j < l.size(); ++j) {
      const std::string t(both_trimmed(l[j]));
      if (t.empty() || t[0] == '#') continue;
      if (t[0] != '_') break;
      const auto w = words(t.substr(0, t.find('#')));
      if (w.size() > 1) {
        item = true;
        break;
      }
      if (first_tag.empty()) first_tag = w[0];
    }
    const std::string t = j < l.size() ? std::string(both_trimmed(l[j])) : std::string();
    if (item || t.empty() || t.rfind("loop_", 0) == 0 || t.rfind("data_", 0) == 0) bad.push_back(first_tag);
  }
  return bad;
}

// Scattering types: X-ray rows sum a1..a4 + c to Z (International Tables
// Vol. C, 6.1.1.4), neutron rows give the coherent lengths (Sears 1992:
// La 8.24, Mn -3.73, O 5.803 fm); a type shared by two phases is listed
// once.  A hexagonal cell writes b with the text of a and its angles
// without deviations; block names stay unique and never bare.
TEST_F(CifReport, TypesCellAndBlocksAcrossPhases) {
  const korv::Vec<float, 6> hex{{3.0f, 3.0f, 5.0f, 90, 90, 120}};
  for (int jtyp : {0, 1}) {
    Make_Phases({{"P n m a", LaMnO3_Cell}, {"P 63/m m c", hex}, {"P n m a", LaMnO3_Cell}},
                {LaMnO3_Sites, {{"Mn1", "MN", 1.0f / 3, 2.0f / 3, 0.25f, 0.5f, 1.0f / 12}, {"O1", "O", 0, 0, 0, 0.5f, 1.0f / 12}},
                 {{"La1", "LA", 0.0482f, 0.25f, 0.0f, 0.5f, 0.5f}}},
                jtyp);
    korv::set_text(Job.Phases(1).Phase_Name, "LaMnO3 room temperature");
    korv::set_text(Job.Phases(2).Phase_Name, " ");
    korv::set_text(Job.Phases(3).Phase_Name, "LaMnO3");
    Job.Phases(2).Laue_Number = 12;
    Phase_Pattern_Params& pp = Job.Patterns(1).Phase(2).Params;
    for (int j = 1; j <= 6; ++j) pp.Numbers(5 + j) = j;
    for (int j = 1; j <= 6; ++j) Run_Arrays.Param.VALX(j) = hex(j), Run_Arrays.Param.SVALX(j) = 0.002f;
    Run_Arrays.Param.VALX(6) = 119.5f;  // a refined gamma is not written
    const std::string name = "types_" + std::to_string(jtyp) + ".cif";
    Write_CIF_Report(name, 3, 1);
    const auto l = file_lines(name);
    // the first word of the name with the blank that ends it; renamed blocks have none
    EXPECT_EQ(line_of(l, "data_", 1), "data_LaMnO3 ");
    EXPECT_EQ(line_of(l, "data_", 2), "data_phase_2");
    EXPECT_EQ(line_of(l, "data_", 3), "data_LaMnO3_3");
    // Block 3 has only La, listed in block 1: no type loop there.
    EXPECT_EQ(loops_without_values(l), std::vector<std::string>{}) << "jtyp " << jtyp;
    EXPECT_EQ(line_of(l, "_cell_length_a", 2), "_cell_length_a                       3.000(2)");
    EXPECT_EQ(line_of(l, "_cell_length_b", 2), "_cell_length_b                       3.000(2)");
    EXPECT_EQ(line_of(l, "_cell_angle_gamma", 2), "_cell_angle_gamma                    120.000");
    // Type rows: La, Mn, O once each, all in the first block's loop.
    struct Expect {
      const char* sym;
      double z, b;
    } ex[] = {{"La", 57, 0.824}, {"Mn", 25, -0.373}, {"O", 8, 0.5803}};
    const size_t second = static_cast<size_t>(
        std::find(l.begin(), l.end(), line_of(l, "data_", 2)) - l.begin());
    for (const Expect& e : ex) {
      int rows = 0;
      for (size_t i = 0; i < l.size(); ++i) {
        const auto w = words(l[i]);
        if (w.empty() || w[0] != e.sym || l[i].rfind(e.sym, 0) != 0) continue;
        ++rows;
        EXPECT_LT(i, second) << e.sym;
        if (jtyp == 0) {
          ASSERT_EQ(w.size(), 7u) << l[i];
          const auto w2 = words(l[i + 1]);
          ASSERT_EQ(w2.size(), 5u) << l[i + 1];
          const double sum = std::stod(w[1]) + std::stod(w[3]) + std::stod(w[5]) + std::stod(w2[0]) + std::stod(w2[2]);
          EXPECT_NEAR(sum, e.z, 0.05) << e.sym;
        } else {
          ASSERT_EQ(w.size(), 3u) << l[i];
          EXPECT_NEAR(std::stod(w[1]), e.b, 0.005) << e.sym;
        }
      }
      EXPECT_EQ(rows, 1) << e.sym << " jtyp " << jtyp;
    }
  }
}

// The data_ line: the first word of the phase name (leading blanks skipped)
// and the blank that ends it; a name that needed renaming is written as built.
TEST_F(CifReport, DataLineOfTheBlock) {
  struct Case {
    std::string name, line;
  };
  const std::vector<Case> cases = {
      {"LaMnO3 room temperature", "data_LaMnO3 "},
      {"   Fe2O3 hematite", "data_Fe2O3 "},
      {"LaMnO3", "data_LaMnO3 "},
      {"La/Mn O3", "data_La/Mn "},
      {"La(Mn)O3'x", "data_La(Mn)O3'x "},
      {"Fe\xC3\xA9O3 x", "data_Fe_O3"},
      {std::string(164, 'A'), "data_" + std::string(164, 'A')},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make_Phases({{"P n m a", LaMnO3_Cell}}, {LaMnO3_Sites}, 0);
    korv::set_text(Job.Phases(1).Phase_Name, c.name);
    const std::string name = "data_line_" + std::to_string(++n) + ".cif";
    Write_CIF_Report(name, 1, 1);
    EXPECT_EQ(line_of(file_lines(name), "data_", 1), c.line);
  }
}

// A block whose types were all listed in an earlier one writes no type
// loop (an empty loop is not CIF); the sites of a magnetic phase (Jbt 1)
// are typed by the element of their magnetic form-factor name.
TEST_F(CifReport, NoEmptyLoopsAndMagneticSiteTypes) {
  for (int jtyp : {0, 1}) {
    Make_Phases({{"P n m a", LaMnO3_Cell}, {"P n m a", LaMnO3_Cell}},
                {LaMnO3_Sites, {{"Mn", "MN", 0.0f, 0.0f, 0.5f, 0.18f, 0.5f, 1}}}, jtyp);
    // The run gives the magnetic atom its form-factor name once its
    // nuclear species is set.
    korv::set_text(Job.Atoms(5).Typ, "MMN3");
    korv::set_text(Job.Phases(1).Phase_Name, "LaMnO3");
    korv::set_text(Job.Phases(2).Phase_Name, "LaMnO3 magnetic");
    Job.Phases(2).Jbt = 1;
    const std::string name = "magnetic_types_" + std::to_string(jtyp) + ".cif";
    Write_CIF_Report(name, 2, 1);
    const auto l = file_lines(name);
    EXPECT_EQ(loops_without_values(l), std::vector<std::string>{}) << "jtyp " << jtyp;
    EXPECT_EQ(line_of(l, "data_", 2), "data_LaMnO3_2");
    // The site row of the magnetic block ends with its type symbol.
    const size_t second = static_cast<size_t>(std::find(l.begin(), l.end(), "data_LaMnO3_2") - l.begin());
    std::string row;
    for (size_t i = second; i < l.size() && row.empty(); ++i)
      if (l[i].rfind(" Mn ", 0) == 0) row = l[i];
    ASSERT_FALSE(row.empty()) << "jtyp " << jtyp;
    EXPECT_EQ(words(row).back(), "Mn") << row;
  }
}

// Displacement rows: N_t 5 is "Uani" with its aniso row; a model outside
// 0..5 keeps every column; occupancies are Occ 8 / m with the deviation of
// the refined Occ scaled alike.
TEST_F(CifReport, AtomRowsKeepTheirColumns) {
  Make_Phases({{"P n m a", LaMnO3_Cell}},
              {{{"La1", "LA", 0.0482f, 0.25f, -0.00784f, 0.17f, 0.5f, 5}, {"Mn2", "MN", 0, 0, 0.5f, 0.18f, 0.5f, 7},
                {"O4", "O", 0.3053f, 0.03865f, 0.72484f, 0.29688f, 1.0f}}});
  Job.Atoms(1).Values(13) = 0.002f, Job.Atoms(1).Values(14) = 0.001f, Job.Atoms(1).Values(15) = 0.003f;
  Job.Atoms(2).Numbers(5) = 4, Run_Arrays.Param.SVALX(4) = 0.01f;
  Write_CIF_Report("rows.cif", 1, 1);
  const auto l = file_lines("rows.cif");
  const auto la = words(line_of(l, " La1"));
  ASSERT_EQ(la.size(), 8u);
  EXPECT_EQ(la[6], "Uani");
  // Ueq of a diagonal beta in an orthorhombic cell: mean of beta_ii a_i^2 / (2 pi^2).
  const double ueq = (0.002 * 5.7327 * 5.7327 + 0.001 * 7.67381 * 7.67381 + 0.003 * 5.53544 * 5.53544) /
                     (3 * 2 * M_PI * M_PI);
  EXPECT_NEAR(std::stod(la[4]), ueq, 1e-4);
  const auto mn = words(line_of(l, " Mn2"));
  ASSERT_EQ(mn.size(), 8u);
  EXPECT_EQ(mn[4], "?");
  EXPECT_EQ(mn[5], "1.00(2)");  // 0.5(1) x 8 / 4
  EXPECT_EQ(mn[6], ".");
  EXPECT_EQ(words(line_of(l, " O4"))[5], "1.00000");
  EXPECT_EQ(count_of(l, "    _atom_site_aniso_label"), 1);
  EXPECT_EQ(words(line_of(l, " La1", 2)).size(), 8u);
}

// The files the run writes and the hook of the final output: the report
// the VESTA file imports exists, the profile CIF goes to its own writer.
TEST_F(CifReport, FileNamesOfTheRun) {
  struct Case {
    int cry, npatt, rpa, intens;
    std::vector<std::string> names;
  } cases[] = {
      {1, 1, -1, 0, {"job.cif"}},
      {0, 1, -1, 0, {"job.cif", "run1_prof.cif"}},
      {0, 1, -1, 1, {"job.cif"}},
      {0, 1, -4, 0, {"run1.cif", "run1_prof.cif"}},
      {0, 2, -1, 0, {"run1_prof.cif", "job_1.cif", "run2_prof.cif", "job_2.cif"}},
      {0, 12, -5, 1, {}},
  };
  for (const Case& c : cases) {
    Make_Job(c.npatt, 1, 4, 10.0f, 0.1f, 1.0f, {});
    Job.Options.Cry = c.cry, Job.Options.Rpa = c.rpa;
    for (int p = 1; p <= c.npatt; ++p) {
      Job.Patterns(p).Int = c.intens;
      korv::set_text(Job.Patterns(p).Data_File_Name, "run" + std::to_string(p) + ".dat");
    }
    std::vector<std::string> got;
    for (const auto& f : CIF_Report_Files()) got.push_back(f.name);
    if (c.npatt == 12) {
      ASSERT_EQ(got.size(), 12u);
      EXPECT_EQ(got[9], "run10_10.cif");
      EXPECT_EQ(got[11], "run12_12.cif");
    } else {
      EXPECT_EQ(got, c.names) << c.cry << " " << c.npatt << " " << c.rpa;
    }
  }
  Make_Phases({{"P n m a", LaMnO3_Cell}}, {LaMnO3_Sites});
  Job.Options.Rpa = -1;
  korv::set_text(Job.Patterns(1).Data_File_Name, "lamno3.dat");
  ASSERT_TRUE(Run_Export("Write_CIF_Report"));
  EXPECT_EQ(Vesta_Structure_Name(false, 0), "job.cif");
  EXPECT_EQ(count_of(file_lines("job.cif"), " La1"), 1);
  EXPECT_TRUE(Final_Output_Stub_Calls.empty());
  EXPECT_EQ(count_of(file_lines("lamno3_prof.cif"), "data_lamno3"), 1);
}

// Profile CIF: points on the boundaries of an excluded region are left out
// (numbers keep counting), x is 2theta - Zero or the d-spacing of a
// time-of-flight point, Kalpha2 reflections never appear, reflections
// outside the range go when regions are excluded, and a satellite of
// k = (1/2, 0, 0) has real indices.
TEST_F(CifReport, ProfilePointsAndReflections) {
  const std::vector<Peak> peaks = {{1, 1, 0, 1, 10.2f, 0.1f, 5.0f}, {1, 1, 0, 1, 10.22f, 0.1f, 2.5f, 2},
                                   {1, 0, 0, 1, 10.4f, 0.1f, 1.0f}, {2, 0, 0, 1, 30.0f, 0.1f, 1.0f}};
  Make_Job(1, 1, 11, 10.0f, 0.05f, 1.0f, peaks);
  Refine_Pattern_Type& pat = Job.Patterns(1);
  korv::set_text(pat.Data_File_Name, "data/lamno3.dat");
  pat.Pattern_Values(1) = 0.05f;
  pat.Job = 0;
  pat.Nex = 1, pat.LowT(1) = 10.1f, pat.HighT(1) = 10.15f;
  Job.Phases(1).Nvk = 1;
  Job.Phases(1).Kvec_Values(1, 1) = 0.5f;
  Run_Arrays.IHKL(3, 1) = 1;
  Write_Profile_CIF("lamno3_prof.cif", 1);
  auto l = file_lines("lamno3_prof.cif");
  // The block is named by the whole data-file code, its folder included.
  EXPECT_EQ(line_of(l, "data_"), "data_data/lamno3");
  EXPECT_EQ(line_of(l, "_pd_block_id"), "_pd_block_id    data/lamno3");
  EXPECT_EQ(line_of(l, "_diffrn_radiation_probe"), "_diffrn_radiation_probe                x-rays ");
  EXPECT_EQ(line_of(l, "_pd_proc_2theta_range_min"), "_pd_proc_2theta_range_min       9.950000");
  // Points 3 and 4 (10.10, 10.15) lie in the region [10.10, 10.15].
  std::vector<int> ids;
  for (const auto& s : l) {
    const auto w = words(s);
    if (w.size() == 5 && s.size() > 6 && std::isdigit(static_cast<unsigned char>(s[5]))) {
      ids.push_back(std::stoi(w[0]));
      EXPECT_NEAR(std::stod(w[1]), 10.0 + 0.05 * (ids.back() - 1) - 0.05, 1e-4) << s;
    }
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 5, 6, 7, 8, 9, 10, 11}));
  // Each point is a record of 132 characters, trailing blanks kept; the
  // device-type item has "?" after one blank, padded like the template.
  for (const auto& s : l)
    if (s.size() > 6 && std::isdigit(static_cast<unsigned char>(s[5])) && words(s).size() == 5) {
      EXPECT_EQ(s.size(), 132u) << s;
    }
  EXPECT_EQ(line_of(l, "_diffrn_measurement_device_type"), korv::fixed_text("_diffrn_measurement_device_type ?", 92));
  EXPECT_EQ(line_of(l, "_pd_proc_number_of_points"), "_pd_proc_number_of_points      9");
  // Reflections: the first (10.2), the satellite 1+1/2 0 0; not Kalpha2, not 30 degrees.
  EXPECT_EQ(words(line_of(l, "   1   1   0")).size(), 10u);
  EXPECT_EQ(words(line_of(l, "   1.50   0.00   0.00")).size(), 10u);
  EXPECT_EQ(count_of(l, "   1   1   0"), 1);
  EXPECT_EQ(count_of(l, "   2   0   0"), 0);
  // Without excluded regions every wavelength-1 reflection is listed.
  pat.Nex = 0;
  Write_Profile_CIF("all_prof.cif", 1);
  EXPECT_EQ(count_of(file_lines("all_prof.cif"), "   2   0   0"), 1);
  // Time of flight: no probe, no wavelength, no bare range names; x is d.
  pat.Job = -1, pat.Uni = 1;
  pat.Pattern_Values(2) = 2.0f;  // Dtt1
  Write_Profile_CIF("tof_prof.cif", 1);
  l = file_lines("tof_prof.cif");
  EXPECT_EQ(count_of(l, "_diffrn_radiation_probe"), 0);
  EXPECT_EQ(count_of(l, "_diffrn_radiation_wavelength"), 0);
  EXPECT_EQ(count_of(l, "_pd_proc_d_spacing"), 1);
  EXPECT_EQ(words(line_of(l, "     1   "))[1], "4.9750");  // (10 - 0.05) / 2
  // No pattern: the anonymous block.
  Write_Profile_CIF("none_prof.cif", 0);
  EXPECT_EQ(line_of(file_lines("none_prof.cif"), "_pd_block_id"), "_pd_block_id      ?");
}

// The profile file stays open after its block: written again under the same
// name it gets a second block after the first, whole, while a file opened
// on its unit in between (another profile, the CIF report) closes it and
// the next block under its name starts it anew.  Each block is whole on
// disc when the writer returns.
TEST_F(CifReport, ProfileWrittenAgainUnderItsNameIsAppended) {
  Make_Job(1, 1, 11, 10.0f, 0.05f, 1.0f, {{1, 1, 0, 1, 10.2f, 0.1f, 5.0f}});
  korv::set_text(Job.Patterns(1).Data_File_Name, "lamno3.dat");
  auto text_of = [](const std::string& name) {
    std::string t;
    EXPECT_EQ(korv::io::read_file_text(name, t), korv::io::io_ok) << name;
    return t;
  };
  Write_Profile_CIF("one_prof.cif", 1);
  const std::string block = text_of("one_prof.cif");
  Write_Profile_CIF("zero_prof.cif", 0);
  const std::string bare = text_of("zero_prof.cif");
  ASSERT_NE(block.find("data_lamno3\n"), std::string::npos);
  ASSERT_NE(bare.find("data_profile\n"), std::string::npos);
  korv::io::close_unit(61);
  struct Call {
    const char* name;
    int pattern;  // -1: the CIF report
  };
  struct Case {
    const char* what;
    std::vector<Call> calls;
    std::string want;  // of p_prof.cif at the end
  };
  const std::vector<Case> cases = {
      {"twice", {{"p_prof.cif", 1}, {"p_prof.cif", 1}}, block + block},
      {"three times", {{"p_prof.cif", 1}, {"p_prof.cif", 1}, {"p_prof.cif", 1}}, block + block + block},
      {"pattern 0 after pattern 1", {{"p_prof.cif", 1}, {"p_prof.cif", 0}}, block + bare},
      {"another profile between", {{"p_prof.cif", 1}, {"q_prof.cif", 1}, {"p_prof.cif", 1}}, block},
      {"the report between", {{"p_prof.cif", 1}, {"p.cif", -1}, {"p_prof.cif", 1}}, block},
      {"the report before", {{"p.cif", -1}, {"p_prof.cif", 1}, {"p_prof.cif", 1}}, block + block},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("p_prof.cif");
    for (size_t i = 0; i < c.calls.size(); ++i) {
      const Call& call = c.calls[i];
      if (call.pattern < 0)
        Write_CIF_Report(call.name, 1, 1);
      else
        Write_Profile_CIF(call.name, call.pattern);
    }
    EXPECT_EQ(text_of("p_prof.cif"), c.want);
    korv::io::close_unit(61);
  }
}

// Oracle: gemmi reads every variant, and the LaMnO3 block gives the cell,
// the four sites with full occupancy and the multiplicities 4, 4, 4, 8 of
// sites 4c, 4b, 4c, 8d of Pnma (International Tables A, group 62).
const char* Report_Oracle_Script = R"(import sys
try:
    import gemmi
except ImportError:
    sys.exit(77)
for path in sys.argv[1:]:
    doc = gemmi.cif.read(path)
    for b in doc:
        if b.find_value('_pd_block_id') is not None and b.find_value('_cell_length_a') is None:
            print('profile', path, b.name, len(b.find_values('_pd_proc_point_id')), len(b.find_values('_refln_index_h')))
            continue
        if b.find_value('_cell_length_a') is None:
            print('global', path, b.name)
            continue
        st = gemmi.make_small_structure_from_block(b)
        st.setup_cell_images()
        ops = gemmi.find_spacegroup_by_name(st.spacegroup_hm).operations()
        n = len(list(ops))
        c = st.cell
        types = set(gemmi.cif.as_string(t) for t in b.find_values('_atom_type_symbol'))
        print('block', path, b.name, c.a, c.b, c.c, c.alpha, c.beta, c.gamma, n, len(st.sites))
        for s in st.sites:
            m = n // (1 + c.is_special_position(s.fract, 0.5))
            print('site', s.label, s.type_symbol, m, s.occ, int(s.type_symbol in types))
)";

TEST_F(CifReport, GemmiReadsTheLaMnO3Report) {
  std::vector<std::string> files;
  for (int jtyp : {0, 1}) {
    for (int ilo : {0, 3}) {
      Make_Phases({{"P n m a", LaMnO3_Cell}}, {LaMnO3_Sites}, jtyp);
      korv::set_text(Job.Phases(1).Phase_Name, "LaMnO3");
      Job.Patterns(1).Ilo = ilo;
      files.push_back("lamno3_" + std::to_string(jtyp) + std::to_string(ilo) + ".cif");
      Write_CIF_Report(files.back(), 1, 1);
    }
  }
  Job.Options.Cry = 1;
  files.push_back("lamno3_sx.cif");
  Write_CIF_Report(files.back(), 1, 1);
  Make_Job(1, 1, 11, 10.0f, 0.05f, 1.0f, {{1, 1, 0, 1, 10.2f, 0.1f, 5.0f}, {2, 0, 0, 1, 10.4f, 0.1f, 1.0f}});
  korv::set_text(Job.Patterns(1).Data_File_Name, "lamno3.dat");
  Write_Profile_CIF("lamno3_prof.cif", 1);
  {
    std::ofstream py("report_oracle.py");
    py << Report_Oracle_Script;
  }
  std::string cmd = "/usr/bin/python3 report_oracle.py lamno3_prof.cif";
  for (const auto& f : files) cmd += " " + korv::test::shell_quoted(f);
  const int rc = std::system((cmd + " > report_oracle.out 2> report_oracle.err").c_str());
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127)
    GTEST_SKIP() << "python3 with gemmi not present";
  const auto err = file_lines("report_oracle.err");
  ASSERT_EQ(WEXITSTATUS(rc), 0) << (err.empty() ? "" : err.back());
  int blocks = 0, globals = 0, profiles = 0;
  size_t site = 0;
  const int mult[] = {4, 4, 4, 8};
  for (const auto& l : file_lines("report_oracle.out")) {
    const auto w = words(l);
    if (w[0] == "profile") {
      ++profiles;
      EXPECT_EQ(w[2], "lamno3");
      EXPECT_EQ(w[3], "11");
      EXPECT_EQ(w[4], "2");
    } else if (w[0] == "global") {
      ++globals;
      EXPECT_EQ(w[2], "global");
    } else if (w[0] == "block") {
      ++blocks;
      site = 0;
      EXPECT_EQ(w[2], "LaMnO3");
      for (int j = 1; j <= 6; ++j) EXPECT_NEAR(std::stod(w[2 + j]), LaMnO3_Cell(j), 1e-4) << w[1];
      EXPECT_EQ(w[9], "8");
      EXPECT_EQ(w[10], "4");
    } else {
      ASSERT_LT(site, 4u);
      EXPECT_EQ(w[1], LaMnO3_Sites[site].label);
      EXPECT_EQ(std::stoi(w[3]), mult[site]) << w[1];
      EXPECT_NEAR(std::stod(w[4]), 1.0, 1e-4) << w[1];
      EXPECT_EQ(w[5], "1") << w[1] << " has no type row";
      ++site;
    }
  }
  EXPECT_EQ(blocks, static_cast<int>(files.size()));
  EXPECT_EQ(globals, static_cast<int>(files.size()));
  EXPECT_EQ(profiles, 1);
}

// A phase given by its operators stands for its whole group: with Cen 2
// beside the list, or the centring of its symbol left out of it, the
// operator loop holds every operator of the group (International Tables A)
// once, and the occupancies are taken back to chemical ones with the
// multiplicities of that group.  Fluorapatite (shared data
// real/fluorapatite), P 63/m: F on 2a, Ca1 on 4f, O7 on 12i, occupancies
// m/12; P -1 with Na on 1a (m/G = 1/2); C 1 2/m 1 with Mg on 2a (2/8).
TEST_F(CifReport, PhaseGivenByItsOperatorsHasTheWholeGroup) {
  using namespace listed_groups;
  Expect_Whole_Group_In_CIF([&](const Whole_Group_Case& c) {
    Make_Phases({{c.symbol, c.cell}}, {Sites_As<Site>(c.sites)});
    Set_Listed_Group(Job.Phases(1), c.symbol, c.listed, c.cen);
    Write_CIF_Report("job_listed.cif", 1, 1);
    return file_lines("job_listed.cif");
  });
}

}  // namespace refine_export_cif_report_test

}  // namespace refine::output_test
