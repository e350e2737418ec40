// The front end's control file: the lines it writes, its reader, and the
// console program's reader reading what it writes.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "densiview_input.h"
#include "fourier_input.h"
#include "fourier_job.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"

namespace densiview_input_test {

using namespace densiview;

std::vector<std::string> Lines(const Edit_Job& job) {
  std::vector<std::string> l;
  std::string why;
  EXPECT_TRUE(Fourier_Input_Lines(job, l, why)) << why;
  return l;
}

bool Has_Line(const std::vector<std::string>& l, const std::string& want) {
  for (const std::string& s : l)
    if (s == want) return true;
  return false;
}

Edit_Job Load(const std::string& text) {
  Edit_Job job;
  korv::io::open_unit_text(fourier::Unit_Control, text);
  Load_Fourier_Input(job);
  return job;
}

korv::Atom_Type& Add_Atom(Edit_Job& job, const std::string& label, float x, float y, float z, float occ) {
  korv::Atom_Type& a = fourier::Append_Atom(job.atoms);
  a.label = korv::fixed_text(label, 20);
  a.x = korv::Vec3f{{x, y, z}};
  a.occ = occ;
  return a;
}

TEST(DensiviewInput, WrittenLines) {
  struct Case {
    const char* name;
    std::function<void(Edit_Job&)> set;
    std::string line;   // expected among the lines
    std::string absent; // a line start that must not be written ("" none)
  };
  const std::vector<Case> cases = {
      {"cell", [](Edit_Job& j) { j.cell = {{5.64f, 5.64f, 5.64f, 90, 90, 90}}; },
       " Cell   5.6400  5.6400  5.6400   90.00   90.00   90.00", ""},
      {"atom without occupancy", [](Edit_Job& j) { Add_Atom(j, "o1", 0.25f, 0.25f, 0.25f, 0); },
       " Atom  o1    0.2500  0.2500  0.2500", ""},
      {"atom with occupancy", [](Edit_Job& j) { Add_Atom(j, "o1", 0.25f, 0.25f, 0.25f, 0.5f); },
       " Atom  o1    0.2500  0.2500  0.2500   0.500", ""},
      {"label cut to four", [](Edit_Job& j) { Add_Atom(j, "Oxygen1", 0, 0.5f, 0, 1); },
       " Atom  Oxyg  0.0000  0.5000  0.0000   1.000", ""},
      {"atom file instead of atoms",
       [](Edit_Job& j) {
         Add_Atom(j, "Na", 0, 0, 0, 1);
         j.atom_file = "  My Atoms.atm  ";
       },
       " File atom My Atoms.atm", " Atom"},
      {"columns", [](Edit_Job& j) { j.columns = {{1, 2, 3, 4, 0, 5, 0, 0, 0}}; }, " Form h k l fo sf", ""},
      {"no columns", [](Edit_Job&) {}, " Form h k l fo fc phase", ""},
      {"column 10 left out", [](Edit_Job& j) { j.columns = {{1, 2, 3, 10, 4, 0, 0, 0, 0}}; }, " Form h k l fc", ""},
      {"grid", [](Edit_Job& j) { j.grid = {{48, 48, 96}}; }, " Grid   48  48  96", ""},
      {"grid with a zero", [](Edit_Job& j) { j.grid = {{48, 0, 96}}; }, " F000     0.0000    1.0000", " Grid"},
      {"srange", [](Edit_Job& j) { j.smax = 0.6f; }, " Reflec Srange     0.0000    0.6000", ""},
      {"sigma", [](Edit_Job& j) { j.sigma_factor = 3; }, " Reflec Sigma     3.0000", ""},
      {"no limits", [](Edit_Job&) {}, " File bin ", " Reflec"},
      {"fobs options", [](Edit_Job& j) {
         j.signed_f = j.sf_list = true;
         j.mem = true;
         j.mem_file = "Dens.MEM";
       }, " Fourier fobs msf sflist mem Dens.MEM", ""},
      {"patterson", [](Edit_Job& j) { j.synthesis_type = 5; }, " Fourier patterson fcsq", ""},
      {"bin name", [](Edit_Job& j) { j.bin_file = "Run.Old.bin"; }, " File bin Run.Old.bin", ""},
      {"reflections trimmed", [](Edit_Job& j) { j.reflection_file = "NaCl.fou   "; }, " File fou NaCl.fou", ""},
      {"no reflection file: no fou line", [](Edit_Job&) {}, " End ", " File fou"},
      {"list both", [](Edit_Job& j) {
         j.list_option = 3;
         j.dist_limits = {{0.8f, 3.0f, 3.0f}};
       }, " List dist   0.800  3.000  3.000", ""},
      {"list atoms only", [](Edit_Job& j) { j.list_option = 1; }, " List atom", " List dist"},
      {"peaks", [](Edit_Job& j) { j.n_peaks = 25; }, " Scan     25", ""},
      {"matrix", [](Edit_Job& j) {
         j.tran_given = true;
         j.tran(1, 1) = 1; j.tran(2, 2) = 2; j.tran(3, 3) = 1; j.tran(1, 3) = -0.5f;
       }, "    0.000000    2.000000    0.000000", ""},
      {"kept directive", [](Edit_Job& j) { j.kept_lines = {"Mystery 1 2 3"}; }, " Mystery 1 2 3", ""},
  };
  for (const Case& c : cases) {
    Edit_Job job;
    c.set(job);
    const std::vector<std::string> l = Lines(job);
    EXPECT_TRUE(Has_Line(l, c.line)) << c.name << ": " << c.line;
    if (!c.absent.empty()) {
      for (const std::string& s : l) EXPECT_NE(s.rfind(c.absent, 0), 0u) << c.name << ": " << s;
    }
    EXPECT_EQ(l.back(), " End ") << c.name;
  }
}

TEST(DensiviewInput, LinesTheConsoleCannotReadAreRefused) {
  // The console reads 80 characters of a line: a longer one is refused
  // (here a group symbol of 78 after " Spgr ").
  Edit_Job job;
  job.title = "NaCl";
  job.spg_symbol = "P 1" + std::string(75, ' ') + "x";
  std::vector<std::string> l;
  std::string why;
  EXPECT_FALSE(Fourier_Input_Lines(job, l, why));
  EXPECT_NE(why.find("80 characters"), std::string::npos);
  const std::string file = (std::filesystem::temp_directory_path() / "refused.inp").string();
  EXPECT_FALSE(Write_Fourier_Input(job, file, why));
  EXPECT_FALSE(std::filesystem::exists(file));
  // The title's line holds its keyword and the 80 characters of the title:
  // written whole.
  job.spg_symbol = "F m -3 m";
  job.title = std::string(79, 't') + "!";
  ASSERT_TRUE(Fourier_Input_Lines(job, l, why)) << why;
  EXPECT_NE(std::find(l.begin(), l.end(), " Title  " + job.title), l.end());
  // A file name it reads whole, however long, blanks and all.
  job.title = "NaCl";
  job.cell = {{5.64f, 5.64f, 5.64f, 90, 90, 90}};
  job.spg_symbol = "F m -3 m";
  job.reflection_file = "/a/folder/with/a/rather/long name/for/the/reflections/of/this/job/and.more/nacl.fou";
  ASSERT_TRUE(Write_Fourier_Input(job, file, why)) << why;
  fourier::Fourier_Job c;
  fourier::Init_Fourier_Job(c);
  korv::io::OpenSpec how{korv::io::FileStatus::Old, korv::io::FileAction::Read};
  ASSERT_EQ(korv::io::open_unit(fourier::Unit_Control, file, how), 0);
  korv::io::open_unit_memory(fourier::Unit_Listing);
  fourier::Read_Fourier_Input(c);
  const std::string listing = korv::io::memory_contents(fourier::Unit_Listing);
  korv::io::close_unit(fourier::Unit_Listing);
  korv::io::close_unit(fourier::Unit_Control);
  EXPECT_EQ(c.reflection_file, job.reflection_file);
  EXPECT_NE(listing.find("Opening the HKL - F's Data File: " + job.reflection_file), std::string::npos) << listing;
}

TEST(DensiviewInput, ReaderKeepsCaseAndWhatItDoesNotEdit) {
  const Edit_Job j = Load(
      "Title NaCl at 300 K\n"
      "! a comment\n\n"
      "cell 5.64 5.64 5.64 90 90 90\n"
      "SPGR f m -3 m\n"
      "atom Na1 0 0 0 0.5\n"
      "atom Cl1 0.5 0.5 0.5\n"
      "Fourier Fobs msf\n"
      "tran matr\n1 0 0\n0 1 0\n0 0 2\n"
      "refl sran 0.6 0.1\n"
      "grid 48 48 48\n"
      "form h k l Fobs fcal sf phase\n"
      "File fou NaCl.fou\nFile bin Run.Old\nfile atom Atoms.ATM\n"
      "scan 10\n"
      "list dist 0.8 3.0\nlist atom\n"
      "PEAK check\n"
      "end\n"
      "cell 1 1 1 90 90 90\n");
  EXPECT_FALSE(j.error);
  EXPECT_EQ(j.title, "NaCl at 300 K");
  EXPECT_EQ(j.cell(1), 5.64f);
  EXPECT_EQ(j.spg_symbol, "f m -3 m");
  ASSERT_EQ(j.atoms.natoms, 2);
  EXPECT_EQ(korv::trimmed(j.atoms.atom(1).label), "Na1");
  EXPECT_EQ(j.atoms.atom(1).chem_symbol, "Na");
  EXPECT_EQ(j.atoms.atom(1).occ, 0.5f);
  EXPECT_EQ(j.atoms.atom(2).occ, 0.0f);
  EXPECT_EQ(j.synthesis_type, 1);
  EXPECT_TRUE(j.signed_f);
  EXPECT_TRUE(j.tran_given);
  EXPECT_EQ(j.tran(3, 3), 2.0f);
  EXPECT_EQ(j.smin, 0.1f);
  EXPECT_EQ(j.smax, 0.6f);
  EXPECT_EQ(j.grid(3), 48);
  EXPECT_EQ(Column_Text(j.columns), "h k l fo fc sf ph");
  EXPECT_EQ(j.reflection_file, "NaCl.fou");
  EXPECT_EQ(j.bin_file, "Run.Old");  // has a "."
  EXPECT_TRUE(j.bin_mark);
  EXPECT_EQ(j.atom_file, "Atoms.ATM");
  EXPECT_EQ(j.n_peaks, 10);
  EXPECT_TRUE(j.peak_search);
  EXPECT_EQ(j.list_option, 3);
  EXPECT_EQ(j.dist_limits(3), 3.0f);  // two numbers: the angle limit is the larger
  ASSERT_EQ(j.kept_lines.size(), 1u);
  EXPECT_EQ(j.kept_lines[0], "PEAK check");

  // A file without atoms after one with atoms; "Fourier user"; bin name without a dot.
  const Edit_Job k = Load("Fourier user\nfile bin map\n");
  EXPECT_EQ(k.atoms.natoms, 0);
  EXPECT_EQ(k.synthesis_type, 6);
  EXPECT_EQ(k.bin_file, "map.bin");
  EXPECT_TRUE(Has_Line(Lines(k), " Fourier aabb"));
}

// The options of "Fourier fobs" after any number of other words: a line of
// a million words (a damaged file) is read once, not word by word over its
// rest (which took minutes), and the options behind it still count; the
// name after "mem" keeps its case.
TEST(DensiviewInput, FourierOptionsBehindAMillionWords) {
  std::string words;
  for (int i = 0; i < 1000000; ++i) words += " 9";
  const struct {
    std::string line;
    bool signed_f, sf_list, mem;
    const char* mem_file;
  } cases[] = {
      {"Fourier fobs" + words + " msf", true, false, false, ""},
      {"Fourier fobs" + words + " sflist  msf ", true, true, false, ""},
      {"Fourier fobs" + words + " mem  Map.Den ", false, false, true, "Map.Den"},
      {"Fourier fobs" + words, false, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.substr(c.line.size() - 20));
    const Edit_Job j = Load(c.line + "\nend\n");
    EXPECT_EQ(j.synthesis_type, 1);
    EXPECT_EQ(j.signed_f, c.signed_f);
    EXPECT_EQ(j.sf_list, c.sf_list);
    EXPECT_EQ(j.mem, c.mem);
    EXPECT_EQ(j.mem_file, c.mem_file);
  }
}

TEST(DensiviewInput, FailingDirectivesEndTheReading) {
  struct Case { const char* text; int atoms; };
  const Case cases[] = {
      {"atom Na 0 0 0\natom 12 0 0 0\natom Cl 1 1 1\n", 1},
      {"atom Na 0 0\n", 0},
      {"atom Na 0 0 0\ngrid 4 4\natom Cl 1 1 1\n", 1},
      {"atom Na 0 0 0\nrefl sran 0.5\natom Cl 1 1 1\n", 1},
      {"atom Na 0 0 0\nscan\natom Cl 1 1 1\n", 1},
      {"atom Na 0 0 0\nlist dist 1\natom Cl 1 1 1\n", 1},
      {"atom Na 0 0 0\nform\natom Cl 1 1 1\n", 1},
      {"atom Na 0 0 0\ntran matr\n1 0 0\n0 1\n", 1},
  };
  for (const Case& c : cases) {
    const Edit_Job j = Load(c.text);
    EXPECT_TRUE(j.error) << c.text;
    EXPECT_EQ(j.atoms.natoms, c.atoms) << c.text;
  }
}

// A job as the editor holds it after an msf map was loaded.
Edit_Job Full_Job(const std::string& folder) {
  Edit_Job j;
  j.title = "LaMnO3 at 300 K";
  j.cell = {{5.7461f, 7.6831f, 5.5333f, 90, 90, 90}};
  j.spg_symbol = "P n m a";
  Add_Atom(j, "La", 0.5493f, 0.25f, 0.0057f, 0.5f);
  Add_Atom(j, "Mn", 0, 0, 0.5f, 0.5f);
  Add_Atom(j, "O1", 0.0117f, 0.25f, 0.5721f, 0.5f);
  j.synthesis_type = 1;
  j.signed_f = true;
  j.f000 = 123.5f;
  j.scale = 0.75f;
  j.grid = {{48, 64, 48}};
  j.reflection_file = folder + "/LaMnO3.msf";
  j.columns = {{1, 2, 3, 4, 5, 6, 7, 0, 0}};
  j.smin = 0.05f;
  j.smax = 0.55f;
  j.sigma_factor = 2.0f;
  j.n_peaks = 12;
  j.peak_search = true;
  j.list_option = 3;
  j.dist_limits = {{0.8f, 3.2f, 2.9f}};
  j.bin_file = "Run.Old.bin";
  j.tran_given = true;
  j.tran(1, 2) = 1;
  j.tran(2, 1) = 1;
  j.tran(3, 3) = -1;
  return j;
}

// A user's control file: comments, blank lines, directives the editor does
// not edit, a matrix over three lines, fields in the user's own spacing.
const std::vector<std::string> users_control = {"! NaCl, as measured in May",
                                                "Title NaCl observed map",
                                                "Cell 5.64 5.64 5.64 90 90 90   ! cubic",
                                                "Spgr F m -3 m",
                                                "",
                                                "! the two sites",
                                                "Atom Na1 0 0 0",
                                                "Atom Cl1 0.5 0.5 0.5",
                                                "Fourier fobs",
                                                "Tran matr",
                                                " 1 0 0",
                                                " 0 1 0",
                                                " 0 0 1",
                                                "File fou nacl.fou",
                                                "Form h k l fo fc phase",
                                                "F000 112",
                                                "Refl smax 0.5",
                                                "Refl smin 0.1",
                                                "Wave 1.54   ! for a later program",
                                                "Scan 4",
                                                "File bin nacl.bin",
                                                "End",
                                                "notes after the end"};

// users_control with its lines at .. at + count - 1 replaced by `with`
// (none: removed) and `insert` put before line `before`.
std::vector<std::string> control_edited(int at, int count, const std::vector<std::string>& with, int before = -1,
                                        const std::vector<std::string>& insert = {}) {
  std::vector<std::string> out;
  for (int i = 0; i <= static_cast<int>(users_control.size()); ++i) {
    if (i == before) out.insert(out.end(), insert.begin(), insert.end());
    if (i == static_cast<int>(users_control.size())) break;
    if (i == at) out.insert(out.end(), with.begin(), with.end());
    if (i < at || i >= at + count) out.push_back(users_control[static_cast<size_t>(i)]);
  }
  return out;
}

TEST(DensiviewInput, ASaveRewritesOnlyTheFieldsThatChanged) {
  struct Case {
    const char* what;
    void (*change)(Edit_Job&);
    std::vector<std::string> expected;
  } cases[] = {
      {"nothing changed", [](Edit_Job&) {}, users_control},
      {"the title", [](Edit_Job& j) { j.title = "NaCl at 10 K"; }, control_edited(1, 1, {" Title  NaCl at 10 K"})},
      {"the second atom moved",
       [](Edit_Job& j) { j.atoms.atom(2).x(1) = 0.25f; },
       control_edited(7, 1, {" Atom  Cl1   0.2500  0.5000  0.5000"})},
      {"an atom added",
       [](Edit_Job& j) {
         korv::Atom_Type& a = fourier::Append_Atom(j.atoms);
         a.label = korv::fixed_text("O1", 20);
         a.x = korv::Vec3f{{0.25f, 0.25f, 0.25f}};
       },
       control_edited(-1, 0, {}, 8, {" Atom  O1    0.2500  0.2500  0.2500"})},
      // a field of two lines: the new one in the place of the first
      {"the s range", [](Edit_Job& j) { j.smax = 0.6f; },
       control_edited(16, 2, {" Reflec Srange     0.1000    0.6000"})},
      {"the peaks no longer searched", [](Edit_Job& j) { j.n_peaks = 0; j.peak_search = false; },
       control_edited(19, 1, {})},
      // after the field before it (the matrix), as the editor writes them
      {"a grid asked", [](Edit_Job& j) { j.grid = {{48, 48, 48}}; },
       control_edited(-1, 0, {}, 13, {" Grid   48  48  48"})},
      {"the matrix", [](Edit_Job& j) { j.tran(1, 1) = -1.0f; },
       control_edited(9, 4, {" Tran matr", "   -1.000000    0.000000    0.000000", "    0.000000    1.000000    0.000000",
                          "    0.000000    0.000000    1.000000"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Edit_Job j;
    Load_Fourier_Lines(users_control, j);
    ASSERT_FALSE(j.error);
    c.change(j);
    std::vector<std::string> lines;
    std::string why;
    ASSERT_TRUE(Merged_Fourier_Input_Lines(j, users_control, lines, why)) << why;
    EXPECT_EQ(lines, c.expected);
  }
  // Both readers read the saved file as the job.
  Edit_Job j;
  Load_Fourier_Lines(users_control, j);
  j.title = "changed";
  std::vector<std::string> lines;
  std::string why;
  ASSERT_TRUE(Merged_Fourier_Input_Lines(j, users_control, lines, why)) << why;
  Edit_Job again;
  Load_Fourier_Lines(lines, again);
  EXPECT_EQ(again.title, "changed");
  EXPECT_EQ(again.kept_lines, j.kept_lines);
  EXPECT_NEAR(again.smin, 0.1f, 1e-6f);
}

// A control file without F000 (fourier then takes its own): saved with
// the job unchanged, no F000 line is written in; an F000 the user gives is.
TEST(DensiviewInput, AFieldTheFileLacksIsWrittenOnlyWhenGiven) {
  const std::vector<std::string> control = {"Titl LaMnO3", "Cell 5.7329 7.6741 5.5357 90 90 90", "Spgr -P 2ac 2n",
                                            "Atom La1 0.04803 0.25 -0.00762 1.0", "Fourier Fobs",
                                            "File fou lamno3.msf", "Form h k l fo sfo", "File bin", "End"};
  Edit_Job j;
  Load_Fourier_Lines(control, j);
  ASSERT_FALSE(j.error);
  std::vector<std::string> lines;
  std::string why;
  ASSERT_TRUE(Merged_Fourier_Input_Lines(j, control, lines, why)) << why;
  EXPECT_EQ(lines, control);
  j.f000 = 112.0f;
  ASSERT_TRUE(Merged_Fourier_Input_Lines(j, control, lines, why)) << why;
  std::vector<std::string> expected = control;
  expected.insert(expected.begin() + 5, " F000   112.0000    1.0000");
  EXPECT_EQ(lines, expected);
}

TEST(DensiviewInput, WrittenFileGivesTheSameJobToBothReaders) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string folder = dir.string();
  std::ofstream(dir / "LaMnO3.msf") << "1 0 0 10 10 1 0\n";
  const Edit_Job job = Full_Job(folder);
  const std::string file = (dir / "lamno3.inp").string();
  std::string why;
  ASSERT_TRUE(Write_Fourier_Input(job, file, why)) << why;

  // The console reader.
  fourier::Fourier_Job c;
  fourier::Init_Fourier_Job(c);
  korv::io::OpenSpec how{korv::io::FileStatus::Old, korv::io::FileAction::Read};
  ASSERT_EQ(korv::io::open_unit(fourier::Unit_Control, file, how), 0);
  korv::io::open_unit_memory(fourier::Unit_Listing);
  fourier::Read_Fourier_Input(c);
  EXPECT_FALSE(c.error) << korv::io::memory_contents(fourier::Unit_Listing);
  // The front end's reader.
  Edit_Job f;
  Load_Fourier_Input(f);
  korv::io::close_unit(fourier::Unit_Control);
  korv::io::close_unit(fourier::Unit_Reflections);
  EXPECT_FALSE(f.error);

  EXPECT_EQ(std::string(korv::trimmed(c.title)), "lamno3 at 300 k");  // the console program lower-cases it
  EXPECT_EQ(f.title, job.title);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(c.cell.cell_len(i), job.cell(i), 1e-4);
    EXPECT_NEAR(c.cell.cell_ang(i), job.cell(i + 3), 1e-2);
  }
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(f.cell(i), job.cell(i), 1e-4);
  EXPECT_EQ(korv::trimmed(c.spg_symbol), "P N M A");
  EXPECT_EQ(f.spg_symbol, "P n m a");
  ASSERT_EQ(c.atoms.natoms, 3);
  ASSERT_EQ(f.atoms.natoms, 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(korv::trimmed(c.atoms.atom(i).label), korv::trimmed(job.atoms.atom(i).label));
    EXPECT_EQ(korv::trimmed(f.atoms.atom(i).label), korv::trimmed(job.atoms.atom(i).label));
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(c.atoms.atom(i).x(k), job.atoms.atom(i).x(k), 5e-5);
      EXPECT_EQ(f.atoms.atom(i).x(k), c.atoms.atom(i).x(k));
    }
    EXPECT_EQ(c.atoms.atom(i).occ, 0.5f);
    EXPECT_EQ(f.atoms.atom(i).occ, 0.5f);
  }
  EXPECT_EQ(c.synthesis_type, 1);
  EXPECT_TRUE(c.signed_f);
  EXPECT_TRUE(f.signed_f);
  EXPECT_FALSE(c.mem || f.mem);
  EXPECT_EQ(c.f000, 123.5f);
  EXPECT_EQ(f.f000, 123.5f);
  EXPECT_EQ(c.scale, 0.75f);
  EXPECT_EQ(f.scale, 0.75f);
  EXPECT_EQ(c.grid, job.grid);
  EXPECT_EQ(f.grid, job.grid);
  EXPECT_EQ(c.columns, job.columns);
  EXPECT_EQ(f.columns, job.columns);
  EXPECT_NEAR(c.smin, 0.05f, 1e-7);
  EXPECT_NEAR(c.smax, 0.55f, 1e-7);
  EXPECT_EQ(f.smin, c.smin);
  EXPECT_EQ(f.smax, c.smax);
  EXPECT_EQ(c.sigma_cut, 2.0f);
  EXPECT_EQ(f.sigma_factor, 2.0f);
  EXPECT_EQ(c.peaks_asked, 12);
  EXPECT_EQ(f.n_peaks, 12);
  EXPECT_EQ(c.list_mark, 3);
  EXPECT_EQ(f.list_option, 3);
  EXPECT_NEAR(c.dist_min, 0.8f, 1e-6);
  EXPECT_NEAR(c.dist_max, 3.2f, 1e-6);
  EXPECT_NEAR(c.angle_max, 2.9f, 1e-6);
  EXPECT_EQ(f.dist_limits(3), c.angle_max);
  EXPECT_EQ(c.bin_file, "Run.Old.bin");
  EXPECT_EQ(f.bin_file, "Run.Old.bin");
  EXPECT_EQ(c.reflection_file, job.reflection_file);
  EXPECT_EQ(f.reflection_file, job.reflection_file);
  EXPECT_TRUE(c.tran_given);
  EXPECT_EQ(c.tran, job.tran);
  EXPECT_EQ(f.tran, job.tran);

  // Saved again, the file is the same.
  const std::string again = (dir / "lamno3_again.inp").string();
  ASSERT_TRUE(Write_Fourier_Input(f, again, why));
  std::ifstream a(file), b(again);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
}

}  // namespace densiview_input_test
