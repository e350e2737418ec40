// Simple CIF of the phases: read back by the library's CIF reader, rows and
// values checked against hand calculations.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_string_utilities.h"
#include "korv_structure_files.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_output_listed_groups.h"
#include "refine_output_test_job.h"

namespace refine::output_test {
namespace refine_export_cif_test {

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

// The line beginning with key, or "".
std::string line_of(const std::vector<std::string>& l, const std::string& key, int nth = 1) {
  for (const auto& s : l)
    if (s.rfind(key, 0) == 0 && --nth == 0) return s;
  return "";
}

// Value and deviation of a CIF number text, read by the library's reader.
void number(const std::string& text, float& v, float& s) {
  korv::Array1<float> val(2, 0.0f), sd(2, 0.0f);
  int ic = 0;
  korv::getnum_std(text, val, sd, ic);
  ASSERT_EQ(ic, 1) << text;
  v = val(1), s = sd(1);
}

struct Site {
  const char* label;
  const char* typ;
  float x, y, z, biso, occ;
  int nt = 0;
};

// Phases of one pattern, each with its group, cell and atoms; the refined
// parameters have room for 20.
void Make_Phases(const std::vector<std::pair<const char*, korv::Vec<float, 6>>>& groups,
                 const std::vector<std::vector<Site>>& sites) {
  const int nph = static_cast<int>(groups.size());
  Make_Job(1, nph, 10, 10.0f, 0.1f, 1.0f, {});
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
}

const korv::Vec<float, 6> LaMnO3_Cell{{5.7327f, 7.67381f, 5.53544f, 90.0f, 90.0f, 90.0f}};
const std::vector<Site> LaMnO3_Sites = {{"La1", "LA", 0.04820f, 0.25f, -0.00784f, 0.17055f, 0.5f},
                                        {"Mn2", "MN", 0.0f, 0.0f, 0.5f, 0.18160f, 0.5f},
                                        {"O3", "O", 0.48775f, 0.25f, 0.07436f, 0.26372f, 0.5f},
                                        {"O4", "O", 0.30530f, 0.03865f, 0.72484f, 0.29688f, 1.0f}};

using SimpleCif = Output_Test;

// Two phases written and each block read back: the model's cell, group and atoms.
TEST_F(SimpleCif, EveryBlockReadsBackAsTheModel) {
  Make_Phases({{"P n m a", LaMnO3_Cell}, {"F m -3 m", korv::Vec<float, 6>{{5.64f, 5.64f, 5.64f, 90, 90, 90}}}},
              {LaMnO3_Sites, {{"Na", "NA+", 0, 0, 0, 1.2f, 1.0f / 48.0f}, {"Cl", "CL-", 0.5f, 0.5f, 0.5f, 1.0f, 1.0f / 48.0f}}});
  korv::set_text(Job.Phases(1).Phase_Name, "LaMnO3 at 50 K");
  korv::set_text(Job.Phases(2).Phase_Name, "NaCl");
  Write_Simple_CIF("job_parent.cif", 2, 1);
  korv::File_Lines_Type fl;
  korv::Load_File_Lines("job_parent.cif", fl);
  ASSERT_FALSE(korv::StructFiles_Error_Flag);
  struct Expect {
    int block, number, multiplicity, natoms;
    korv::Vec<float, 6> cell;
    std::vector<Site> sites;
  } expect[] = {{1, 62, 8, 4, LaMnO3_Cell, LaMnO3_Sites},
                {2, 225, 192, 2, korv::Vec<float, 6>{{5.64f, 5.64f, 5.64f, 90, 90, 90}},
                 {{"Na", "Na", 0, 0, 0, 1.2f, 1.0f / 48.0f}, {"Cl", "Cl", 0.5f, 0.5f, 0.5f, 1.0f, 1.0f / 48.0f}}}};
  for (const Expect& e : expect) {
    korv::Cell_Type cell;
    korv::Space_Group_Type g;
    korv::Atom_List_Type atoms;
    korv::Init_Err_Structure_Files();  // the reader leaves the pair to its caller
    Read_CIF_Structure(fl.line, fl.nlines, cell, g, atoms, std::nullopt, e.block);
    ASSERT_FALSE(korv::StructFiles_Error_Flag) << e.block << korv::StructFiles_Error_Message;
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(cell.cell_len(i), e.cell(i), 1e-4f);
    EXPECT_EQ(g.Spg_Number, e.number);
    EXPECT_EQ(g.Multiplicity, e.multiplicity);
    ASSERT_EQ(atoms.natoms, e.natoms);
    for (int j = 1; j <= e.natoms; ++j) {
      const Site& s = e.sites[static_cast<size_t>(j - 1)];
      const korv::Atom_Type& a = atoms.atom(j);
      EXPECT_EQ(korv::trimmed(a.label), s.label);
      // Unrefined values are written alone in 8 characters (setnum_std).
      EXPECT_NEAR(a.x(1), s.x, 5e-5f);
      EXPECT_NEAR(a.x(2), s.y, 5e-5f);
      EXPECT_NEAR(a.x(3), s.z, 5e-5f);
      EXPECT_NEAR(a.biso, s.biso, 5e-4f) << s.label;  // B = 8 pi^2 U of five decimals
      EXPECT_NEAR(a.occ, s.occ, 1e-4f) << s.label;    // back to the site factor m/M
    }
  }
  const auto l = file_lines("job_parent.cif");
  // The first word with the blank that ends it, a trailing one included.
  EXPECT_EQ(line_of(l, "data_"), "data_LaMnO3 ");
  EXPECT_EQ(line_of(l, "data_", 2), "data_NaCl ");
  // Chemical occupancy 1 on 4c and 8d of Pnma (m/M = 1/2 and 1).
  EXPECT_EQ(words(line_of(l, " La1")), (std::vector<std::string>{"La1", "0.04820", "0.25000", "-0.0078", "0.00216",
                                                                 "1.00000", "Uiso", "La"}));
}

// A group given by its full list of operators is "unknown" by name; its
// cell setting is the crystal system of its operators (International Tables
// A, Table 2.1.2.1): one phase per system, the list in reverse order.
TEST_F(SimpleCif, FixedOperatorListsWriteTheirCrystalSystem) {
  struct Case {
    const char* symbol;
    const char* system;
  } cases[] = {{"P -1", "Triclinic"},        {"C 1 m 1", "Monoclinic"}, {"I 2 2 2", "Orthorhombic"},
               {"P -4 21 m", "Tetragonal"},  {"R -3 m", "Trigonal"},    {"P 63/m m c", "Hexagonal"},
               {"F d -3 m", "Cubic"},        {"P 2 3", "Cubic"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    Make_Phases({{c.symbol, korv::Vec<float, 6>{{5, 5, 5, 90, 90, 90}}}}, {{{"A", "FE", 0.1f, 0.2f, 0.3f, 1, 1}}});
    const korv::Space_Group_Type by_symbol = Job.Phases(1).SpG;
    korv::Array1<std::string> ops(by_symbol.Multiplicity);
    for (int i = 1; i <= ops.size(); ++i) ops(i) = by_symbol.SymopSymb(by_symbol.Multiplicity + 1 - i);
    // The identity first, the rest as they come.
    std::swap(ops(1), ops(ops.size()));
    korv::Set_SpaceGroup(" ", Job.Phases(1).SpG, &ops, ops.size(), std::string_view("FIX"));
    ASSERT_FALSE(korv::Symm_Error_Flag) << korv::Symm_Error_Message;
    Write_Simple_CIF("job_fixed.cif", 1, 1);
    const auto l = file_lines("job_fixed.cif");
    EXPECT_EQ(words(line_of(l, "_symmetry_cell_setting")), (std::vector<std::string>{"_symmetry_cell_setting", c.system}));
    EXPECT_EQ(words(line_of(l, "_symmetry_space_group_name_H-M")),
              (std::vector<std::string>{"_symmetry_space_group_name_H-M", "'unknown'"}));
  }
}

// Deviations through the refinement codes; the hexagonal and calculation rules of the cell.
TEST_F(SimpleCif, DeviationsAndCellRules) {
  struct Case {
    int laue, job;
    float a, sa, b, sb, sgamma;
  } cases[] = {
      {12, 0, 5.0345f, 0.0003f, 5.0345f, 0.0003f, 0.0f},  // b is a copy of a, gamma stored
      {12, 2, 5.0340f, 0.0f, 5.0340f, 0.0f, 0.0f},        // a calculation: stored values
      {6, 0, 5.0345f, 0.0003f, 5.0340f, 0.0f, 0.0012f},   // b from its own (absent) code
  };
  for (const Case& c : cases) {
    Make_Phases({{"P 6/m m m", korv::Vec<float, 6>{{5.0340f, 5.0340f, 13.7473f, 90, 90, 120}}}},
                {{{"Fe1", "FE3+", 0.12341f, 0.0f, 0.0f, 0.5f, 0.25f}}});
    Job.Phases(1).Laue_Number = c.laue;
    Job.Patterns(1).Job = c.job;
    Pattern_Phase_Type& pp = Job.Patterns(1).Phase(1);
    pp.Params.Numbers(6) = 1;   // a
    pp.Params.Numbers(11) = 2;  // gamma
    Run_Arrays.Param.VALX(1) = 5.0345f, Run_Arrays.Param.SVALX(1) = 0.0003f;
    Run_Arrays.Param.VALX(2) = 120.0f, Run_Arrays.Param.SVALX(2) = 0.0012f;
    Refine_Atom_Type& a = Job.Atoms(1);
    a.Numbers(1) = 3;
    Run_Arrays.Param.SVALX(3) = 0.00034f;
    Write_Simple_CIF("s.cif", 1, 1);
    const auto l = file_lines("s.cif");
    const std::string la = line_of(l, "_cell_length_a"), lb = line_of(l, "_cell_length_b");
    const std::string lg = line_of(l, "_cell_angle_gamma");
    ASSERT_EQ(la.size() > 37 && lb.size() > 37 && lg.size() > 37, true);
    EXPECT_EQ(la.substr(0, 37), korv::fixed_text("_cell_length_a", 37));
    float v = 0, sd = 0;
    number(la.substr(37), v, sd);
    EXPECT_NEAR(v, c.a, 1e-4f) << c.laue << " " << c.job;
    EXPECT_NEAR(sd, c.sa, 1e-6f) << c.laue << " " << c.job;
    number(lb.substr(37), v, sd);
    EXPECT_NEAR(v, c.b, 1e-4f);
    EXPECT_NEAR(sd, c.sb, 1e-6f);
    if (c.laue == 12) {
      EXPECT_EQ(lb.substr(37), la.substr(37));
    }
    number(lg.substr(37), v, sd);
    EXPECT_NEAR(v, 120.0f, 1e-4f);
    EXPECT_NEAR(sd, c.sgamma, 1e-6f) << c.laue;
    const auto w = words(line_of(l, " Fe1"));
    ASSERT_EQ(w.size(), 8u);
    EXPECT_EQ(w[1], "0.1234(3)");
    number(w[5], v, sd);
    EXPECT_NEAR(v, 1.0f, 1e-5f);  // (x,0,0) is 6j of P6/mmm: 0.25 / (6/24)
    EXPECT_EQ(w[5].find('('), std::string::npos);
    EXPECT_EQ(w[7], "Fe3+");
  }
}

// Displacement models of the rows: every row keeps its eight values, every
// "Uani" atom has its anisotropic row.  The U of an anisotropic atom is the
// mean of its diagonal, (U11 + U22 + U33)/3, also in a monoclinic cell with
// U13 (where the metric equivalent would be 0.0157).
TEST_F(SimpleCif, DisplacementModelsAndMonoclinicUeq) {
  const float a = 6.0f, b = 7.0f, c = 8.0f, beta = 100.0f;
  Make_Phases({{"P 1 21/c 1", korv::Vec<float, 6>{{a, b, c, 90, beta, 90}}}},
              {{{"C1", "C", 0.1f, 0.2f, 0.3f, 0.8f, 1.0f, 2},
                {"C2", "C", 0.2f, 0.3f, 0.1f, 0.8f, 1.0f, 4},
                {"C3", "C", 0.3f, 0.1f, 0.2f, 0.8f, 1.0f, 5},
                {"C4", "C", 0.4f, 0.2f, 0.1f, 0.8f, 1.0f, 6}}});
  const double sb = std::sin(beta * M_PI / 180.0), cb = std::cos(beta * M_PI / 180.0);
  const double as = 1.0 / (a * sb), bs = 1.0 / b, cs = 1.0 / (c * sb);
  const double U[6] = {0.010, 0.020, 0.015, 0.0, 0.004, 0.0};  // U11 U22 U33 U12 U13 U23
  const double S[6] = {0.001, 0.002, 0.0015, 0.0, 0.0004, 0.0};
  const double k[6] = {as * as, bs * bs, cs * cs, as * bs, as * cs, bs * cs};
  const double two_pi2 = 2.0 * M_PI * M_PI;
  for (int at : {1, 3}) {
    Refine_Atom_Type& x = Job.Atoms(at);
    for (int i = 0; i < 6; ++i) {
      x.Values(13 + i) = static_cast<float>(two_pi2 * k[i] * U[i]);
      if (S[i] > 0) {
        x.Numbers(13 + i) = 10 + i;
        Run_Arrays.Param.SVALX(10 + i) = static_cast<float>(two_pi2 * k[i] * S[i]);
      }
    }
  }
  Write_Simple_CIF("m.cif", 1, 1);
  const auto l = file_lines("m.cif");
  const double s2 = sb * sb;
  const double ueq = (U[0] + U[1] + U[2]) / 3.0;
  const double metric = (U[0] / s2 + U[1] + U[2] / s2 + 2.0 * U[4] * cb / s2) / 3.0;
  ASSERT_GT(std::fabs(metric - ueq), 2e-4);  // the two tell apart here
  // its deviation (sigma U11 + sigma U22 + sigma U33) / 3
  const double sueq = (S[0] + S[1] + S[2]) / 3.0;
  struct Row {
    const char* label;
    const char* adp;
    bool aniso_row;
  } rows[] = {{" C1", "Uani", true}, {" C2", "Uiso", false}, {" C3", "Uani", true}, {" C4", ".", false}};
  for (const Row& r : rows) {
    const auto w = words(line_of(l, r.label));
    ASSERT_EQ(w.size(), 8u) << r.label;
    EXPECT_EQ(w[6], r.adp) << r.label;
    EXPECT_EQ(w[7], "C");
    int n = 0;
    for (const auto& s : l)
      if (s.rfind(r.label, 0) == 0) ++n;
    EXPECT_EQ(n, r.aniso_row ? 2 : 1) << r.label;
  }
  float v = 0, sd = 0;
  number(words(line_of(l, " C1"))[4], v, sd);
  EXPECT_NEAR(v, ueq, 1e-4);
  EXPECT_NEAR(sd, sueq, 1.5e-4);
  number(words(line_of(l, " C2"))[4], v, sd);
  EXPECT_NEAR(v, 0.8 / (8.0 * M_PI * M_PI), 1e-5);
  EXPECT_EQ(words(line_of(l, " C4"))[4], "?");
  // The anisotropic row of C1 gives back the U_ij.
  const auto w = words(line_of(l, " C1", 2));
  ASSERT_EQ(w.size(), 8u);
  const int order[6] = {0, 1, 2, 3, 4, 5};
  for (int i = 0; i < 6; ++i) {
    number(w[static_cast<size_t>(1 + i)], v, sd);
    EXPECT_NEAR(v, U[order[i]], 1e-5) << i;
  }
  // Read back: B of C1 is 8 pi^2 Ueq.
  korv::File_Lines_Type fl;
  korv::Load_File_Lines("m.cif", fl);
  korv::Cell_Type cell;
  korv::Space_Group_Type g;
  korv::Atom_List_Type atoms;
  korv::Init_Err_Structure_Files();  // the reader leaves the pair to its caller
  Read_CIF_Structure(fl.line, fl.nlines, cell, g, atoms);
  ASSERT_FALSE(korv::StructFiles_Error_Flag) << korv::StructFiles_Error_Message;
  EXPECT_EQ(atoms.natoms, 4);
  EXPECT_EQ(g.Spg_Number, 14);
}

// Block names are whole, valid and unique (every printable non-blank ASCII
// character kept, CIF 1.1); type symbols of form-factor models and magnetic
// atoms.
TEST_F(SimpleCif, BlockNamesAndTypeSymbols) {
  std::set<std::string> used;
  struct Case {
    const char* name;
    int k;
    const char* want;
  } cases[] = {{"Hematite  ", 1, "Hematite"}, {"Hematite alpha", 2, "Hematite_2"}, {"", 3, "phase_3"},
               {"Fe2O3'#1 x", 4, "Fe2O3'#1"}, {"Hematite", 12, "Hematite_12"},
               {"La(Mn)O3'x", 6, "La(Mn)O3'x"}, {"[Co;Ni]$\"/~{}", 7, "[Co;Ni]$\"/~{}"},
               {"Fe\tO", 8, "Fe_O"}, {"Fe\xC3\xA9O3", 9, "Fe_O3"}, {"\xE2\x82\xAC\xC3\xA9", 10, "__"}};
  for (const Case& c : cases)
    EXPECT_EQ(Cif_Block_Name(korv::fixed_text(c.name, 164), c.k, used), c.want) << c.name;
  EXPECT_EQ(Cif_Block_Name(std::string(164, 'A'), 5, used), std::string(164, 'A'));
  struct Type_Case {
    const char* typ;
    const char* label;
    int nt;
    bool magnetic;
    const char* want;
  } types[] = {{"FE3+", "Fe1", 0, false, "Fe3+"}, {"QUAD", "O1", 0, false, "O"}, {"DIPO", "MN2", 0, false, "Mn"},
               {"MFE3", "Fe1", 1, true, "Fe"}, {"CL-", "Cl1", 0, false, "Cl-"}, {"O", "O4", 0, false, "O"},
               {"", "Cu12", 0, false, "Cu"}};
  for (const Type_Case& t : types) {
    Refine_Atom_Type a;
    korv::set_text(a.Typ, t.typ);
    korv::set_text(a.Label, t.label);
    a.N_t = t.nt;
    EXPECT_EQ(Cif_Type_Symbol(a, t.magnetic), korv::fixed_text(t.want, 6)) << t.typ;  // 6 characters
  }
}

// The final output's call writes the parent CIF of every phase.
TEST_F(SimpleCif, WrittenThroughTheFinalOutputHook) {
  Make_Phases({{"P n m a", LaMnO3_Cell}, {"P n m a", LaMnO3_Cell}}, {LaMnO3_Sites, LaMnO3_Sites});
  korv::set_text(Job.Phases(1).Phase_Name, "LaMnO3");
  korv::set_text(Job.Phases(2).Phase_Name, "LaMnO3");
  Output_Hooks.Neighbour("Write_Simple_CIF job_parent.cif");
  const auto l = file_lines("job_parent.cif");
  // A renamed block has no blank after its name.
  EXPECT_EQ(line_of(l, "data_"), "data_LaMnO3 ");
  EXPECT_EQ(line_of(l, "data_", 2), "data_LaMnO3_2");
  EXPECT_TRUE(Final_Output_Stub_Calls.empty());
}

// Oracle: gemmi reads every block (cell, sites, the operators of the
// symbol from its own tables) and cctbx adptbx gives Ueq of the U_cif of a
// monoclinic cell with U13 != 0, its deviation propagated through the same
// linear map.  Skipped when Debian's python3 lacks either.
const char* Cif_Oracle_Script = R"(import sys
try:
    import gemmi
    from cctbx import adptbx, uctbx
except ImportError:
    sys.exit(77)
def num(t):
    v, s = t, '0'
    if '(' in t:
        v, s = t[:-1].split('(')
        dec = len(v.split('.')[1]) if '.' in v else 0
        s = str(int(s) * 10.0 ** -dec)
    return float(v), float(s)
for path in sys.argv[1:]:
    doc = gemmi.cif.read(path)
    if len(doc) == 1:
        first = gemmi.read_small_structure(path)
        print('first', first.name, len(first.sites))
    for b in doc:
        st = gemmi.make_small_structure_from_block(b)
        ops = set(gemmi.Op(gemmi.cif.as_string(t)).wrap().triplet() for t in b.find_values('_symmetry_equiv_pos_as_xyz'))
        sg = gemmi.find_spacegroup_by_name(st.spacegroup_hm)
        tab = set(op.wrap().triplet() for op in sg.operations())
        c = st.cell
        print('block', b.name, c.a, c.b, c.c, c.alpha, c.beta, c.gamma, sg.number, int(ops == tab), len(ops))
        for site in st.sites:
            print('site', site.label, site.element.name, site.fract.x, site.fract.y, site.fract.z, site.occ)
        uc = uctbx.unit_cell((c.a, c.b, c.c, c.alpha, c.beta, c.gamma))
        tags = ['_atom_site_aniso_label'] + ['_atom_site_aniso_U_' + k for k in ('11', '22', '33', '12', '13', '23')]
        for row in b.find(tags):
            u = [num(row[i]) for i in range(1, 7)]
            ueq = lambda x: adptbx.u_star_as_u_iso(uc, adptbx.u_cif_as_u_star(uc, x))
            coef = [ueq(tuple(1.0 if j == i else 0.0 for j in range(6))) for i in range(6)]
            sig = sum((coef[i] * u[i][1]) ** 2 for i in range(6)) ** 0.5
            print('ueq', row[0], ueq(tuple(x[0] for x in u)), sig, (u[0][0] + u[1][0] + u[2][0]) / 3.0)
)";

TEST_F(SimpleCif, GemmiAndCctbxReadTheWrittenFiles) {
  Make_Phases({{"P n m a", LaMnO3_Cell}, {"F m -3 m", korv::Vec<float, 6>{{5.64f, 5.64f, 5.64f, 90, 90, 90}}}},
              {LaMnO3_Sites, {{"Na", "NA+", 0, 0, 0, 1.2f, 1.0f / 48.0f}, {"Cl", "CL-", 0.5f, 0.5f, 0.5f, 1.0f, 1.0f / 48.0f}}});
  korv::set_text(Job.Phases(1).Phase_Name, "LaMnO3 at 50 K");
  korv::set_text(Job.Phases(2).Phase_Name, "NaCl");
  Write_Simple_CIF("two.cif", 2, 1);
  // P 21/c, beta = 100 degrees, anisotropic C1 with U13 != 0.
  const float a = 6.0f, b = 7.0f, c = 8.0f, beta = 100.0f;
  Make_Phases({{"P 1 21/c 1", korv::Vec<float, 6>{{a, b, c, 90, beta, 90}}}},
              {{{"C1", "C", 0.1f, 0.2f, 0.3f, 0.8f, 1.0f, 2}, {"O2", "O", 0.2f, 0.3f, 0.1f, 0.8f, 1.0f, 0}}});
  korv::set_text(Job.Phases(1).Phase_Name, "Mono");
  const double sb = std::sin(beta * M_PI / 180.0);
  const double k[6] = {1.0 / (a * a * sb * sb), 1.0 / (b * b), 1.0 / (c * c * sb * sb), 0, 1.0 / (a * c * sb * sb), 0};
  const double U[6] = {0.010, 0.020, 0.015, 0.0, 0.004, 0.0}, S[6] = {0.001, 0.002, 0.0015, 0.0, 0.0004, 0.0};
  for (int i = 0; i < 6; ++i) {
    Job.Atoms(1).Values(13 + i) = static_cast<float>(2.0 * M_PI * M_PI * k[i] * U[i]);
    if (S[i] > 0) {
      Job.Atoms(1).Numbers(13 + i) = 10 + i;
      Run_Arrays.Param.SVALX(10 + i) = static_cast<float>(2.0 * M_PI * M_PI * k[i] * S[i]);
    }
  }
  Write_Simple_CIF("mono.cif", 1, 1);
  {
    std::ofstream py("cif_oracle.py");
    py << Cif_Oracle_Script;
  }
  const int rc = std::system("/usr/bin/python3 cif_oracle.py two.cif mono.cif > cif_oracle.out 2> cif_oracle.err");
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127)
    GTEST_SKIP() << "python3 with gemmi and cctbx not present";
  const auto err = file_lines("cif_oracle.err");
  ASSERT_EQ(WEXITSTATUS(rc), 0) << (err.empty() ? "" : err.back());
  std::vector<std::vector<std::string>> out;
  for (const auto& l : file_lines("cif_oracle.out")) out.push_back(words(l));
  struct Block {
    const char* name;
    korv::Vec<float, 6> cell;
    int number, nops;
    std::vector<Site> sites;
  } blocks[] = {{"LaMnO3", LaMnO3_Cell, 62, 8, LaMnO3_Sites},
                {"NaCl", korv::Vec<float, 6>{{5.64f, 5.64f, 5.64f, 90, 90, 90}}, 225, 192,
                 {{"Na", "Na", 0, 0, 0, 1.2f, 1.0f}, {"Cl", "Cl", 0.5f, 0.5f, 0.5f, 1.0f, 1.0f}}},
                {"Mono", korv::Vec<float, 6>{{a, b, c, 90, beta, 90}}, 14, 4,
                 {{"C1", "C", 0.1f, 0.2f, 0.3f, 0, 1.0f}, {"O2", "O", 0.2f, 0.3f, 0.1f, 0, 1.0f}}}};
  size_t at = 0;
  auto next = [&](const char* kind) -> const std::vector<std::string>& {
    static const std::vector<std::string> none;
    if (at >= out.size() || out[at].empty() || out[at][0] != kind) return none;
    return out[at++];
  };
  int nblock = 0;
  for (const Block& bl : blocks) {
    if (nblock == 2) {  // the one-block file read whole
      const auto& f = next("first");
      ASSERT_EQ(f.size(), 3u) << nblock;
      EXPECT_EQ(f[1], bl.name);
      EXPECT_EQ(std::stoul(f[2]), bl.sites.size());
    }
    ++nblock;
    const auto& w = next("block");
    ASSERT_EQ(w.size(), 11u) << bl.name;
    EXPECT_EQ(w[1], bl.name);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(std::stod(w[static_cast<size_t>(2 + i)]), bl.cell(i + 1), 1e-4) << bl.name;
    EXPECT_EQ(std::stoi(w[8]), bl.number) << bl.name;
    EXPECT_EQ(w[9], "1") << bl.name << ": the operators are those of the symbol";
    EXPECT_EQ(std::stoi(w[10]), bl.nops) << bl.name;
    for (const Site& s : bl.sites) {
      const auto& x = next("site");
      ASSERT_EQ(x.size(), 7u) << bl.name;
      EXPECT_EQ(x[1], s.label);
      EXPECT_EQ(korv::u_case(x[2]), korv::u_case(s.typ));  // the element of the type symbol
      EXPECT_NEAR(std::stod(x[3]), s.x, 5e-5);
      EXPECT_NEAR(std::stod(x[4]), s.y, 5e-5);
      EXPECT_NEAR(std::stod(x[5]), s.z, 5e-5);
      // Chemical occupancies (La on 4c of Pnma is 1, not m/M).
      EXPECT_NEAR(std::stod(x[6]), bl.name == std::string("LaMnO3") ? 1.0 : s.occ, 1e-4) << s.label;
    }
  }
  const auto& u = next("ueq");
  ASSERT_EQ(u.size(), 5u);
  EXPECT_EQ(u[1], "C1");
  EXPECT_EQ(at, out.size());
  const auto l = file_lines("mono.cif");
  float v = 0, sd = 0;
  number(words(line_of(l, " C1"))[4], v, sd);
  // Written to four decimals: the mean of the diagonal of the U_ij the
  // oracle reads from the anisotropic loop (not its metric equivalent, which
  // differs here by 2e-4); the deviation is the mean of those of U11, U22
  // and U33 in the anisotropic loop.
  EXPECT_NEAR(v, std::stod(u[4]), 5.1e-5);
  EXPECT_GT(std::fabs(std::stod(u[2]) - std::stod(u[4])), 1e-4);
  std::vector<std::string> aniso;
  for (const auto& t : l)
    if (t.rfind(" C1", 0) == 0 && words(t).size() == 8 && words(t)[6] != "Uani") aniso = words(t);
  ASSERT_EQ(aniso.size(), 8u);
  float s11 = 0, s22 = 0, s33 = 0, x = 0;
  number(aniso[1], x, s11);
  number(aniso[2], x, s22);
  number(aniso[3], x, s33);
  EXPECT_NEAR(sd, (s11 + s22 + s33) / 3.0, 5.1e-5);
}

// A phase given by its operators stands for its whole group: with Cen 2
// beside the list, or the centring of its symbol left out of it, the
// operator loop holds every operator of the group (International Tables A)
// once, and the occupancies are taken back to chemical ones with the
// multiplicities of that group.  Fluorapatite (shared data
// real/fluorapatite), P 63/m: F on 2a, Ca1 on 4f, O7 on 12i, occupancies
// m/12; P -1 with Na on 1a (m/G = 1/2); C 1 2/m 1 with Mg on 2a (2/8).
TEST_F(SimpleCif, PhaseGivenByItsOperatorsHasTheWholeGroup) {
  using namespace listed_groups;
  Expect_Whole_Group_In_CIF([&](const Whole_Group_Case& c) {
    Make_Phases({{c.symbol, c.cell}}, {Sites_As<Site>(c.sites)});
    Set_Listed_Group(Job.Phases(1), c.symbol, c.listed, c.cen);
    Write_Simple_CIF("job_listed.cif", 1, 1);
    return file_lines("job_listed.cif");
  });
}

}  // namespace refine_export_cif_test

}  // namespace refine::output_test
