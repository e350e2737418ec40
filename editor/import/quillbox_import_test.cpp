// The structure importers on real and hand-made structure files: cells,
// groups, positions, occupancies (multiplicity over the general one),
// displacement parameters (B = 8 pi^2 U, beta_ij = 2 pi^2 a*_i a*_j U_ij;
// International Tables Vol. C, 8.1.4), refusals that leave the job as it
// was, and the built program importing a CIF and saving it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "korv_structure_files.h"
#include "korv_test_fifo.h"
#include "korv_text.h"
#include "quillbox_import.h"
#include "korv_test_shell.h"
#include "quillbox_test_session.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_import_test {

using test::count_of;
using test::Editor_Scratch;

constexpr double pi = 3.14159265358979323846;

void copy_import(const Editor_Scratch& s, const std::string& name) {
  std::filesystem::copy_file(std::string(QUILLBOX_IMPORT_TESTDATA) + "/" + name, s.dir / name,
                             std::filesystem::copy_options::overwrite_existing);
}

std::string text(const std::string& t) { return std::string(korv::trimmed(t)); }
const refine::Refine_Atom_Type& atom(int i) { return refine::Job.Atoms(i); }
float cell(int i) { return refine::Job.Patterns(1).Phase(1).Cell_Par(i); }

// Runs the importer inside the program (the menu command, the file chosen).
std::string import_run(Editor_Scratch& s, int command, const std::string& file, const std::string& more = "",
                       const std::vector<std::string>& args = {}) {
  Install_Importers();
  // the simple-calculation template that follows is cancelled
  return s.run("menu " + std::to_string(command) + "\nfile " + (s.dir / file).string() + "\n" + more +
                   "button 2\nclose\nanswer no\n",
               args);
}

TEST(QuillboxImport, RealCifsGiveCellGroupAtomsAndOccupancies) {
  struct Atom {
    const char* label;
    const char* type;
    float x, y, z, occ, b;
  };
  struct Case {
    const char* file;
    const char* group;
    float a, b, c, gamma;
    std::vector<Atom> atoms;
  } cases[] = {
      // Pnma, general multiplicity 8: 4c sites 0.5, 8d 1.0; B = 8 pi^2 Uiso
      {"lamno3.cif", "P n m a", 5.7327f, 7.67381f, 5.53544f, 90.0f,
       {{"La1", "La", 0.04820f, 0.25f, -0.00784f, 0.5f, static_cast<float>(8 * pi * pi * 0.00216)},
        {"Mn2", "Mn", 0.0f, 0.0f, 0.5f, 0.5f, static_cast<float>(8 * pi * pi * 0.0023)},
        {"O4", "O", 0.30530f, 0.03865f, 0.72484f, 1.0f, static_cast<float>(8 * pi * pi * 0.00376)}}},
      // P 63/m, multiplicity 12: 4f 1/3, 6h 1/2, 2a 1/6, 12i 1
      {"fluorapatite.cif", "P 63/m", 9.371724f, 9.371724f, 6.885867f, 120.0f,
       {{"Ca1", "Ca", 0.333333f, 0.666667f, 0.001913f, 4.0f / 12, static_cast<float>(8 * pi * pi * 0.006079)},
        {"F4", "F", 0.0f, 0.0f, 0.25f, 2.0f / 12, static_cast<float>(8 * pi * pi * 0.013850)},
        {"O7", "O", 0.339510f, 0.258126f, 0.070641f, 1.0f, static_cast<float>(8 * pi * pi * 0.006713)}}},
      // F m -3 m, multiplicity 192: Na on 4a 4/192 = 0.020833; charges dropped from the type
      {"nacl.cif", "F m -3 m", 5.6402f, 5.6402f, 5.6402f, 90.0f,
       {{"Na 1", "Na", 0.0f, 0.0f, 0.0f, 4.0f / 192, static_cast<float>(8 * pi * pi * 0.0120)},
        {"Cl1", "Cl", 0.5f, 0.5f, 0.5f, 4.0f / 192, static_cast<float>(8 * pi * pi * 0.0110)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Editor_Scratch s;
    copy_import(s, c.file);
    const std::string log = import_run(s, 40015, c.file);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    EXPECT_EQ(refine::Job.Options.Nph, 1);
    EXPECT_EQ(refine::Run_Dimensions.NPATT, 1);
    EXPECT_TRUE(refine::Job.Options.Single_Layout);
    EXPECT_EQ(refine::Job.Patterns(1).Phase(1).Contribution, 1);
    EXPECT_EQ(text(refine::Job.Phases(1).Space_Group_Symbol), c.group);
    EXPECT_FLOAT_EQ(cell(1), c.a);
    EXPECT_FLOAT_EQ(cell(2), c.b);
    EXPECT_FLOAT_EQ(cell(3), c.c);
    EXPECT_FLOAT_EQ(cell(6), c.gamma);
    EXPECT_EQ(text(Editor_State.Job_Code), (s.dir / std::filesystem::path(c.file).stem()).string());
    for (const Atom& a : c.atoms) {
      SCOPED_TRACE(a.label);
      int i = 0;
      for (int k = 1; k <= refine::Job.Phases(1).Nat; ++k)
        if (text(atom(k).Label) == a.label) i = k;
      ASSERT_GT(i, 0);
      EXPECT_EQ(text(atom(i).Typ), a.type);
      EXPECT_NEAR(atom(i).Values(1), a.x, 1e-6);
      EXPECT_NEAR(atom(i).Values(2), a.y, 1e-6);
      EXPECT_NEAR(atom(i).Values(3), a.z, 1e-6);
      EXPECT_NEAR(atom(i).Values(4), a.b, 1e-5);
      EXPECT_NEAR(atom(i).Values(5), a.occ, 1e-5);
      EXPECT_EQ(atom(i).N_t, 0);
    }
  }
}

// The occupancy is m x occ / M of the file's number, an occupancy of 0
// included: P m -3 m (M = 48), 1a (m = 1) and 3c (m = 3); one written as ?
// counts as 1.
TEST(QuillboxImport, CifOccupanciesAreMultipliedAsGivenAnEmptySiteIncluded) {
  Editor_Scratch s;
  s.write("empty.cif",
          "data_empty\n_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n_cell_angle_alpha 90\n"
          "_cell_angle_beta 90\n_cell_angle_gamma 90\n_space_group_name_H-M_alt 'P m -3 m'\nloop_\n"
          "_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
          "_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n"
          "Fe1 Fe 0 0 0 0.01 0.0\nO1 O 0.5 0.5 0 0.01 1.0\nK1 K 0.5 0.5 0.5 0.01 ?\nO2 O 0.5 0 0 0.01 0.25\n");
  const std::string log = import_run(s, 40015, "empty.cif");
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  ASSERT_EQ(refine::Job.Phases(1).Nat, 4);
  const float expected[] = {0.0f, 3.0f / 48, 1.0f / 48, 0.25f * 3 / 48};
  for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(atom(i).Values(5), expected[i - 1]) << text(atom(i).Label);
}

TEST(QuillboxImport, AnisotropicCifAtomsGetBetasAndNoBiso) {
  Editor_Scratch s;
  copy_import(s, "p21c_aniso.cif");
  import_run(s, 40015, "p21c_aniso.cif");
  EXPECT_EQ(text(refine::Job.Phases(1).Space_Group_Symbol), "P 1 21/c 1");
  int i = 0;
  for (int k = 1; k <= refine::Job.Phases(1).Nat; ++k)
    if (text(atom(k).Label) == "C1011") i = k;
  ASSERT_GT(i, 0);
  EXPECT_EQ(atom(i).N_t, 2);
  EXPECT_EQ(atom(i).Values(4), 0.0f);
  // monoclinic, b unique: a* = 1/(a sin beta), b* = 1/b, c* = 1/(c sin beta)
  const double sb = std::sin(105.0 * pi / 180.0);
  const double as = 1.0 / (7.0 * sb), bs = 1.0 / 9.0, cs = 1.0 / (11.0 * sb);
  const double f = 2 * pi * pi;
  const double expected[6] = {f * as * as * 0.02, f * bs * bs * 0.03, f * cs * cs * 0.04,
                              f * as * bs * 0.001, f * as * cs * 0.005, f * bs * cs * -0.002};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(atom(i).Values(13 + k), expected[k], 1e-7) << k;
  // the O on the inversion centre 2b of P 1 21/c 1 (multiplicity 4) with occupancy 0.5
  for (int k = 1; k <= refine::Job.Phases(1).Nat; ++k) {
    if (text(atom(k).Label) != "O1") continue;
    EXPECT_NEAR(atom(k).Values(5), 0.5 * 2 / 4, 1e-6);
  }
}

TEST(QuillboxImport, ShelxLatticeAndSymmetryGiveTheGroupAndTheInsWins) {
  Editor_Scratch s;
  copy_import(s, "zns.ins");
  copy_import(s, "zns.res");
  // A failure an earlier read left in the structure-file error pair is not
  // this import's.
  korv::StructFiles_Error_Flag = true;
  korv::set_text(korv::StructFiles_Error_Message, "an earlier failure");
  const std::string log = import_run(s, 40017, "zns.res");
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  // LATT -4 (F, no inversion) with the -4 3 m generators: group 216, order 96
  EXPECT_EQ(text(refine::Job.Phases(1).Space_Group_Symbol), "F -4 3 m");
  EXPECT_EQ(refine::Job.Phases(1).SpG.Multiplicity, 96);
  EXPECT_EQ(text(refine::Job.Phases(1).Phase_Name), "Sphalerite ZnS, F -4 3 m");
  EXPECT_EQ(text(refine::Job.Options.Title), "COMM Sphalerite ZnS, F -4 3 m");
  EXPECT_FLOAT_EQ(cell(1), 5.4093f);
  EXPECT_FLOAT_EQ(refine::Job.Patterns(1).Pattern_Lambda(1), 1.54056f);
  EXPECT_FLOAT_EQ(refine::Job.Patterns(1).Pattern_Lambda(2), 1.54056f);
  ASSERT_EQ(refine::Job.Phases(1).Nat, 2);
  EXPECT_EQ(text(atom(1).Typ), "Zn");
  EXPECT_NEAR(atom(1).Values(5), 4.0 / 96, 1e-5);
  EXPECT_EQ(atom(1).N_t, 2);
  // B = 8 pi^2 U_eq; beta11 = 2 pi^2 a*^2 U11 with a* = 1/a
  EXPECT_NEAR(atom(1).Values(4), 8 * pi * pi * 0.01, 1e-5);
  EXPECT_NEAR(atom(1).Values(13), 2 * pi * pi * 0.01 / (5.4093 * 5.4093), 1e-7);
  EXPECT_NEAR(atom(1).Values(16), 0.0, 1e-9);
  // a negative U gives B 1
  EXPECT_EQ(text(atom(2).Typ), "S");
  EXPECT_FLOAT_EQ(atom(2).Values(4), 1.0f);
}

TEST(QuillboxImport, RefusedFilesLeaveTheJobAsItWas) {
  struct Case {
    const char* name;
    const char* file;
    const char* contents;  // written; nullptr: not written
    const char* message;
  } cases[] = {
      {"missing", "none.cif", nullptr, "The required input file wasn't found"},
      {"empty", "empty.cif", "", "No lines could be read"},
      {"no cell", "nocell.cif", "data_x\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                                "_atom_site_fract_z\nA 0 0 0\n", "cannot be imported"},
      {"no group", "nogroup.cif", "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
                                  "_space_group_name_H-M_alt 'Q 9 9'\nloop_\n_atom_site_label\n"
                                  "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nA 0 0 0\n",
       "cannot be imported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    if (c.contents) s.write(c.file, c.contents);
    const std::string log = import_run(s, 40015, c.file, "answer ok\n", {"lamno3"});
    EXPECT_EQ(count_of(log, c.message), 1) << log;
    EXPECT_EQ(refine::Job.Options.Nph, 2);
    EXPECT_EQ(text(refine::Job.Phases(1).Phase_Name), "LaMnO3 Pnma");
    // the job is named by the chosen file, or by none when it is not there
    EXPECT_EQ(Name_Part(Editor_State.Job_Code), c.contents ? Without_Extension(c.file) : "");
  }
  // 831 atoms: more than a job holds
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  std::string many = "data_x\n_cell_length_a 50\n_cell_length_b 50\n_cell_length_c 50\n"
                     "_space_group_name_H-M_alt 'P 1'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
                     "_atom_site_fract_y\n_atom_site_fract_z\n";
  for (int i = 1; i <= 831; ++i) many += "C" + std::to_string(i) + " 0." + std::to_string(i) + " 0.1 0.1\n";
  s.write("many.cif", many);
  const std::string log = import_run(s, 40015, "many.cif", "answer ok\n", {"lamno3"});
  EXPECT_EQ(count_of(log, "831 atoms: a job holds at most 830"), 1) << log;
  EXPECT_EQ(refine::Job.Options.Nph, 2);
}

// Files to import that are no regular files, or whose first byte does not
// read: refused with the name and the reason, the FIFO never opened, the
// job as it was.
TEST(QuillboxImport, FilesThatDoNotReadAreRefusedWithTheirReason) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const korv::test::Unreadable_Inputs bad(s.dir, ".cif");
  for (const auto& c : bad.inputs) {
    SCOPED_TRACE(c.name);
    const std::string log = import_run(s, 40015, c.name, "answer ok\n", {"lamno3"});
    EXPECT_EQ(count_of(log, c.name + " cannot be read: " + c.reason), 1) << log;
    EXPECT_EQ(refine::Job.Options.Nph, 2);
    // the job is named by the chosen file
    EXPECT_EQ(Name_Part(Editor_State.Job_Code), Without_Extension(c.name));
  }
  EXPECT_FALSE(bad.fifo.opened());
}

TEST(QuillboxImport, KeywordFilesGiveTitleCellSymbolAndAtoms) {
  Editor_Scratch s;
  s.write("rutile.cfl",
          "! rutile, TiO2 (P 42/m n m, a = 4.5937, c = 2.9587 A)\n"
          "TITLE Rutile\n"
          "CELL 4.5937 4.5937 2.9587 90 90 90\n"
          "SPGR P 42/m n m\n"
          "ATOM Ti Ti 0 0 0\n"
          "ATOM O O 0.3048 0.3048 0 0.45\n"
          "ATOM O2 O 0.5 0.5 0.5 0.6 0.5 99\n"
          "ATOM Q Q 0.1 0.2\n");
  // inside the program (the importer shows its boxes there)
  bool read = false, refused = true;
  Job_Dialogs.Output = [&] { read = Import_Keyword_File((s.dir / "rutile.cfl").string()); };
  s.copy("lamno3.pcr");
  s.run("button 1008\nclose\nanswer no\n", {"lamno3"});
  ASSERT_TRUE(read);
  EXPECT_EQ(text(refine::Job.Options.Title), "COMM Rutile");
  EXPECT_EQ(text(refine::Job.Phases(1).Space_Group_Symbol), "P 42/m n m");
  EXPECT_FLOAT_EQ(cell(3), 2.9587f);
  ASSERT_EQ(refine::Job.Phases(1).Nat, 3);  // the line with two numbers is passed over
  const float b[] = {1.0f, 0.45f, 0.6f}, occ[] = {1.0f, 1.0f, 0.5f};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(atom(i).Values(4), b[i - 1]) << i;
    EXPECT_FLOAT_EQ(atom(i).Values(5), occ[i - 1]) << i;
  }
  EXPECT_FLOAT_EQ(atom(2).Values(1), 0.3048f);
  // five numbers on the cell line: the box after the reset; the job is then
  // the new one with the file's title and one phase without atoms
  s.write("bad.cfl", "TITLE x\nCELL 4 4 3 90 90\nATOM Ti Ti 0 0 0\n");
  Job_Dialogs.Output = [&] { refused = !Import_Keyword_File((s.dir / "bad.cfl").string()); };
  const std::string log = s.run("button 1008\nanswer ok\nclose\nanswer no\n", {"lamno3"});
  EXPECT_FALSE(refused);
  EXPECT_EQ(count_of(log, "Cannot read Cell parameters!"), 1) << log;
  EXPECT_EQ(text(refine::Job.Options.Title), "COMM x");
  EXPECT_EQ(refine::Job.Options.Nph, 1);
  EXPECT_EQ(refine::Job.Phases(1).Nat, 0);
}

TEST(QuillboxImport, TheProgramImportsACifAndSavesAJobThatReadsBack) {
  Editor_Scratch s;
  copy_import(s, "lamno3.cif");
  // the template that follows the import is cancelled: the job as imported
  s.write("script.txt", "menu 40015\nfile " + (s.dir / "lamno3.cif").string() + "\nbutton 2\nmenu 40009\nfile " +
                            (s.dir / "job.pcr").string() + "\nclose\n");
  const std::string line = korv::test::shell_quoted(QUILLBOX_EXE) + " --record script.txt session.log";
  ASSERT_EQ(std::system(line.c_str()), 0);
  const std::string log = s.read("session.log");
  EXPECT_EQ(count_of(log, "not part of this build"), 0) << log;
  const std::string pcr = s.read("job.pcr");
  ASSERT_FALSE(pcr.empty()) << log;
  EXPECT_NE(pcr.find("P n m a"), std::string::npos) << pcr;
  EXPECT_NE(pcr.find("La1"), std::string::npos);
  // read back by the editor: the same cell and atoms
  refine::Job = refine::Job_Model_Type{};
  s.run("close\n", {"job"});
  EXPECT_EQ(refine::Job.Phases(1).Nat, 4);
  EXPECT_FLOAT_EQ(cell(2), 7.67381f);
  EXPECT_NEAR(atom(1).Values(5), 0.5, 1e-5);
  // SHELX through the program: the group built from LATT and SYMM is written
  copy_import(s, "zns.ins");
  s.write("script.txt", "menu 40017\nfile " + (s.dir / "zns.ins").string() + "\nbutton 1\nmenu 40009\nfile " +
                            (s.dir / "zns_job.pcr").string() + "\nclose\n");
  ASSERT_EQ(std::system(line.c_str()), 0);
  const std::string zns = s.read("zns_job.pcr");
  EXPECT_NE(zns.find("F -4 3 m"), std::string::npos) << s.read("session.log");
  EXPECT_NE(zns.find("COMM Sphalerite ZnS, F -4 3 m"), std::string::npos);
  // the template's OK made it an X-ray pattern calculation: Job 2 on the job line
  EXPECT_NE(zns.find("\n   2   7   1"), std::string::npos) << zns.substr(0, 600);
}

// An import while a job is open (read from its file, or after File > New)
// makes a job of its own: none of the open job's comment lines, none of its
// COMMANDS blocks, and the imported Hermann-Mauguin symbol on the plain
// space-group line (the open job's first phase is given by a Hall symbol).
TEST(QuillboxImport, AnImportOverAnOpenJobStartsClean) {
  struct Case {
    int command;
    const char* file;
    const char* symbol;
    bool after_new;
  };
  const Case cases[] = {{40015, "lamno3.cif", "P n m a", false},
                        {40015, "lamno3.cif", "P n m a", true},
                        {40017, "zns.ins", "F -4 3 m", false},
                        {40017, "zns.ins", "F -4 3 m", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.after_new ? " after File > New" : ""));
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    copy_import(s, c.file);
    const std::string open = s.read("lamno3.pcr");
    ASSERT_NE(open.find("HALL -P 2ac 2n"), std::string::npos);
    ASSERT_NE(open.find("COMMANDS"), std::string::npos);
    Install_Importers();
    const std::string log = s.run(std::string(c.after_new ? "menu 40006\n" : "") + "menu " +
                                      std::to_string(c.command) + "\nfile " + (s.dir / c.file).string() +
                                      "\nbutton 2\nmenu 40009\nfile " + (s.dir / "job.pcr").string() +
                                      "\nclose\nanswer no\n",
                                  {"lamno3"});
    const std::string pcr = s.read("job.pcr");
    ASSERT_FALSE(pcr.empty()) << log;
    EXPECT_EQ(pcr.find("Phase 1: the nuclear structure"), std::string::npos) << pcr;
    EXPECT_EQ(pcr.find("COMMANDS"), std::string::npos) << pcr;
    EXPECT_EQ(pcr.find("HALL"), std::string::npos) << pcr;
    const size_t at = pcr.find(std::string("\n") + c.symbol + " ");
    ASSERT_NE(at, std::string::npos) << pcr;
    const std::string line = pcr.substr(at + 1, pcr.find('\n', at + 1) - at - 1);
    EXPECT_NE(line.find("<--Space group symbol"), std::string::npos) << line;
    // Profile items stay as the reset leaves them: the open job's scale and
    // W are not carried over, and none is put in of the import's own.
    const refine::Job_Model_Type imported = refine::Job;
    ASSERT_EQ(text(imported.Phases(1).Space_Group_Symbol), c.symbol);
    Reset_To_One_Phase_Job();
    EXPECT_EQ(imported.Patterns(1).Phase(1).Params.Values(1), refine::Job.Patterns(1).Phase(1).Params.Values(1))
        << "scale";
    EXPECT_EQ(imported.Patterns(1).Phase(1).Params.Values(5), refine::Job.Patterns(1).Phase(1).Params.Values(5)) << "W";
  }
}

}  // namespace quillbox_import_test
}  // namespace quillbox
