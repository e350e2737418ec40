// fourier's files as users meet them: failed starts and inputs named like
// outputs next to an earlier run's results, full disks and killed writes,
// and control files named through folders with dots, blanks and non-ASCII
// letters, whose reflection file lies in such a folder too.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace fourier_files_test {

namespace fs = std::filesystem;
using korv::test::folder_files;
using korv::test::read_file;
using korv::test::run_program;
using korv::test::write_file;

std::string example(const std::string& name) { return read_file(std::string(FOURIER_EXAMPLES) + "/" + name); }

// The example's control file reading its reflections from `reflections`.
std::string control_reading(const std::string& reflections) {
  std::string c = example("nacl.inp");
  const std::string line = "File fou nacl.fou";
  c.replace(c.find(line), line.size(), "File fou \"" + reflections + "\"");  // a name with blanks between quotes
  return c;
}

// What the example writes, each with an earlier run's text.
const std::vector<std::string> outputs = {"nacl.fout", "nacl.pks", "nacl.pdb", "nacl.vts", "nacl.pgrid"};
void older_results(const fs::path& dir) {
  for (const std::string& f : outputs) write_file((dir / f).string(), "earlier " + f + "\n");
}

// The Files Information section names the listing being written, whether
// or not an older one lay there, beside the control and reflection files.
TEST(FourierFiles, FilesSectionNamesTheListing) {
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "an older listing there" : "a fresh folder");
    const korv::test::Scratch_Dir dir("fourier files section");
    write_file((dir.path / "nacl.inp").string(), example("nacl.inp"));
    write_file((dir.path / "nacl.fou").string(), example("nacl.fou"));
    if (older) write_file((dir.path / "nacl.fout").string(), "earlier nacl.fout\n");
    const korv::test::Program_Run r = run_program(FOURIER_EXE, {"nacl"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string listing = read_file((dir.path / "nacl.fout").string());
    const size_t head = listing.find(" !----     Files Information\n");
    ASSERT_NE(head, std::string::npos) << listing;
    const std::string section = listing.substr(head, listing.find("Cell parameters Information", head) - head);
    for (const char* line : {"\n         Input Data:  nacl.inp\n", "\n        Output Data:  nacl.fout\n",
                             "\n        HKL- F Data:  nacl.fou\n"})
      EXPECT_NE(section.find(line), std::string::npos) << line << section;
  }
}

TEST(FourierFiles, FailedStartsLeaveTheFolderAsItWas) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    void (*job)(const fs::path&);
    int status;
    const char* said;
  } cases[] = {
      // nothing typed at the prompt: the run ends, says nothing more, fails nothing
      {"no argument, nothing typed", {}, [](const fs::path&) {}, 0, "Input Data File (.inp)"},
      {"--help", {"--help"}, [](const fs::path&) {}, 0, "Usage: fourier"},
      {"a missing code", {"nacl"}, [](const fs::path&) {}, 1, "Input Control File does not exist: nacl.inp"},
      {"the listing named like the control file", {"nacl.inp", "nacl.inp"},
       [](const fs::path& d) { write_file((d / "nacl.inp").string(), example("nacl.inp")); }, 1,
       "nacl.inp is named like a file the run writes: refused, nothing written"},
      {"reflections named like the listing", {"nacl"},
       [](const fs::path& d) {
         write_file((d / "nacl.inp").string(), control_reading("nacl.fout"));
         write_file((d / "nacl.fout").string(), example("nacl.fou"));
       },
       1, "nacl.fout is named like a file the run writes: refused, nothing written"},
      {"reflections named like the peak file", {"nacl"},
       [](const fs::path& d) {
         write_file((d / "nacl.inp").string(), control_reading("nacl.pks"));
         write_file((d / "nacl.pks").string(), example("nacl.fou"));
       },
       1, "nacl.pks is named like a file the run writes: refused, nothing written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Scratch_Dir dir("fourier_starts");
    older_results(dir.path);
    c.job(dir.path);
    const korv::test::Program_Run r = korv::test::expect_folder_kept(FOURIER_EXE, c.args, dir.path, c.status, c.said);
    EXPECT_EQ(r.output.find("finished OK"), std::string::npos) << r.output;
    if (c.args.empty()) {
      EXPECT_EQ(r.output.find("nothing done"), std::string::npos) << r.output;
    }
  }
}

// A control file without a directive runs like any other: its listing has
// the banner, the missing cell and the closing of a failed run; the maps
// and exports of an earlier run stay.
TEST(FourierFiles, AControlFileWithoutDirectivesEndsInItsListing) {
  for (const char* text : {"", "! a job to come\n\n   ! later\n"}) {
    SCOPED_TRACE(text);
    const korv::test::Scratch_Dir dir("fourier no directive");
    older_results(dir.path);
    write_file((dir.path / "nacl.inp").string(), text);
    const korv::test::Program_Run r = run_program(FOURIER_EXE, {"nacl"}, dir.path);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output, "");
    const std::string listing = read_file((dir.path / "nacl.fout").string());
    const std::string border = " !" + std::string(75, '*') + "!\n";
    EXPECT_EQ(listing.rfind(border + " !****  FOURIER MAPS CALCULATION PROGRAM ", 0), 0u) << listing;
    const size_t cell = listing.find("\n => Message Error: You must provide cell parameters\n");
    const size_t second = listing.find(border + " !****  FOURIER MAPS", cell);
    const size_t end = listing.find("\n       Fourier Program finished in Error\n", second);
    EXPECT_NE(cell, std::string::npos) << listing;
    EXPECT_NE(second, std::string::npos) << listing;
    EXPECT_NE(end, std::string::npos) << listing;
    for (const char* f : {"nacl.pks", "nacl.pdb", "nacl.vts", "nacl.pgrid"})
      EXPECT_EQ(read_file((dir.path / f).string()), std::string("earlier ") + f + "\n") << f;
  }
}

// A control file that is there but cannot be read as one is named after
// the words of a failed open, with the reason.
TEST(FourierFiles, AControlFileThatIsNoFileIsNamedWithItsReason) {
  const korv::test::Scratch_Dir dir("fourier not a file");
  korv::test::Fifo_Watch fifo(dir.path / "pipe.inp");
  ASSERT_TRUE(fifo.made());
  fs::create_directory(dir.path / "folder.inp");
  const std::pair<const char*, const char*> cases[] = {
      {"folder.inp", "Opening the Input Control File: folder.inp (a folder, not a regular file)"},
      {"pipe.inp", "Opening the Input Control File: pipe.inp (a FIFO, not a regular file)"},
  };
  for (const auto& [name, said] : cases) {
    SCOPED_TRACE(name);
    const korv::test::Program_Run r = run_program(FOURIER_EXE, {name}, dir.path);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(std::string(" => Message Error: ") + said + "\n"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir.path / (std::string(name).substr(0, std::string(name).find('.')) + ".fout")));
  }
  EXPECT_FALSE(fifo.opened());
}

// Inputs that are no regular files (a FIFO, a folder, an endless device):
// refused with their names, the FIFO never opened, nothing written.
TEST(FourierFiles, InputsThatAreNoFilesAreRefused) {
  const korv::test::Scratch_Dir dir("fourier_not_files");
  korv::test::expect_not_files_refused(FOURIER_EXE, dir.path, ".inp",
                                       [](const std::string& name) { return std::vector<std::string>{name}; });
}

TEST(FourierFiles, AFailedWriteKeepsTheOlderFiles) {
  const korv::test::Scratch_Dir dir("fourier_full");
  write_file((dir.path / "nacl.inp").string(), example("nacl.inp"));
  write_file((dir.path / "nacl.fou").string(), example("nacl.fou"));
  older_results(dir.path);
  const auto before = folder_files(dir.path);
  // Nothing fits: the peak file fails first, the run stops in error and
  // leaves every file as it was.
  korv::test::Program_Run r = run_program(FOURIER_EXE, {"nacl"}, dir.path, {korv::test::write_fault(0)});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("Writing the Peaks Information File: nacl.pks (cannot write nacl.pks: No space left on device)"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Writing the Output File: nacl.fout"), std::string::npos) << r.output;
  EXPECT_EQ(folder_files(dir.path), before);
  // 1 kB: the peak file (0.3 kB) and the PDB file (0.8 kB) fit, the listing
  // (14 kB) does not: it stays as it was, and the status says so.
  r = run_program(FOURIER_EXE, {"nacl"}, dir.path, {korv::test::write_fault(1000)});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("Writing the Output File: nacl.fout (cannot write nacl.fout: No space left on device; it is "
                          "as it was before the run)"),
            std::string::npos)
      << r.output;
  const auto after = folder_files(dir.path);
  EXPECT_EQ(after.at("nacl.fout"), before.at("nacl.fout"));
  EXPECT_NE(after.at("nacl.pks").find("Pk_1"), std::string::npos);
  EXPECT_EQ(after.size(), before.size());  // no temporary file left
}

TEST(FourierFiles, AKilledRunLeavesTheOldOrTheWholeNewFile) {
  const korv::test::Scratch_Dir dir("fourier_killed");
  write_file((dir.path / "nacl.inp").string(), example("nacl.inp"));
  write_file((dir.path / "nacl.fou").string(), example("nacl.fou"));
  ASSERT_EQ(run_program(FOURIER_EXE, {"nacl"}, dir.path).status, 0);
  const std::string peaks = read_file((dir.path / "nacl.pks").string());
  const std::string closing = " !****" + std::string(67, ' ') + "****!\n !" + std::string(75, '*') + "!\n";
  for (const long long limit : {0LL, 100LL, 5000LL}) {
    SCOPED_TRACE(limit);
    older_results(dir.path);
    const korv::test::Program_Run r =
        run_program(FOURIER_EXE, {"nacl"}, dir.path, {korv::test::write_fault(limit, true)});
    EXPECT_EQ(r.status, 128 + 9) << r.output;
    const std::string listing = read_file((dir.path / "nacl.fout").string());
    const std::string pks = read_file((dir.path / "nacl.pks").string());
    EXPECT_TRUE(listing == "earlier nacl.fout\n" ||
                (listing.size() > closing.size() && listing.compare(listing.size() - closing.size(),
                                                                    closing.size(), closing) == 0))
        << listing.size();
    EXPECT_TRUE(pks == "earlier nacl.pks\n" || pks == peaks) << pks.size();
  }
}

TEST(FourierFiles, ControlFilesThroughFoldersAsUsersNameThem) {
  const korv::test::Scratch_Dir dir("fourier_paths");
  fs::path deep = dir.path;
  for (int i = 0; i < 6; ++i) deep /= std::string(50, static_cast<char>('a' + i));
  // The reflections in a folder with a blank, a dot and an umlaut, named
  // in the control file by their whole path.
  const fs::path data = dir.path / "data 1.v2 Müller";
  fs::create_directories(data);
  write_file((data / "nacl.fou").string(), example("nacl.fou"));
  const std::string control = control_reading((data / "nacl.fou").string());
  struct Case {
    const char* what;
    fs::path folder;   // where the control file lies
    fs::path run_in;   // where the program starts
    std::string code;  // as typed
  } cases[] = {
      {"a folder with a dot, a blank and an umlaut", dir.path / "maps.v2 Jürgen", dir.path, "maps.v2 Jürgen/nacl"},
      {"a relative code from a sister folder", dir.path / "maps.v3", dir.path / "other", "../maps.v3/nacl.inp"},
      {"an absolute path of over 300 characters", deep, dir.path, (deep / "nacl").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(c.folder);
    fs::create_directories(c.run_in);
    write_file((c.folder / "nacl.inp").string(), control);
    const auto around = folder_files(dir.path);
    const korv::test::Program_Run r = run_program(FOURIER_EXE, {c.code}, c.run_in);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_NE(read_file((c.folder / "nacl.fout").string()).find("Number of Peaks =     3"), std::string::npos);
    for (const std::string& f : outputs) EXPECT_TRUE(fs::is_regular_file(c.folder / f)) << f;
    EXPECT_EQ(folder_files(dir.path).size(), around.size() + outputs.size());
  }
}

// The LaMnO3 example's signed F (the .msf pv2k writes: h k l A B sigma,
// A = F of P n m a with -1 at the origin) read with "Fourier Fobs msf":
// every reflection of phase 1 is used and the map's extremes are those of
// a direct sum of the same F over the sphere (La1 high, Mn2 low: its
// scattering length is negative).  Without msf, the negative F are left
// out with a warning that counts them.
struct Signed_F {
  int h, k, l;
  double F;
};

std::vector<Signed_F> phase_one_reflections(const std::string& msf) {
  std::vector<Signed_F> list;
  bool in_phase = false;
  for (const std::string& line : korv::test::split_lines(msf)) {
    if (line.find("Phase No.:") != std::string::npos) {
      if (in_phase) break;
      in_phase = true;
      continue;
    }
    std::istringstream in(line);
    Signed_F r{};
    if (in_phase && in >> r.h >> r.k >> r.l >> r.F) list.push_back(r);
  }
  return list;
}

// rho(x) = (1/V) sum over all h of F(h) exp(-2 pi i h.x), the unique F
// expanded by the operators (R, t) of P n m a (International Tables A, No.
// 62): F(hR) = F(h) exp(-2 pi i h.t); each distinct hR once.
double direct_sum(const std::vector<Signed_F>& list, double volume, const double x[3]) {
  struct Op {
    int r[3];  // diagonal rotation
    double t[3];
  } ops[8] = {{{1, 1, 1}, {0, 0, 0}},       {{-1, -1, 1}, {0.5, 0, 0.5}},   {{-1, 1, -1}, {0, 0.5, 0}},
              {{1, -1, -1}, {0.5, 0.5, 0.5}}, {{-1, -1, -1}, {0, 0, 0}},      {{1, 1, -1}, {0.5, 0, 0.5}},
              {{1, -1, 1}, {0, 0.5, 0}},     {{-1, 1, 1}, {0.5, 0.5, 0.5}}};
  const double two_pi = 2.0 * std::acos(-1.0);
  double rho = 0.0;
  for (const Signed_F& r : list) {
    const int h[3] = {r.h, r.k, r.l};
    std::set<std::array<int, 3>> seen;
    for (const Op& op : ops) {
      const std::array<int, 3> hr = {h[0] * op.r[0], h[1] * op.r[1], h[2] * op.r[2]};
      if (!seen.insert(hr).second) continue;
      const double ht = h[0] * op.t[0] + h[1] * op.t[1] + h[2] * op.t[2];
      const double hx = hr[0] * x[0] + hr[1] * x[1] + hr[2] * x[2];
      rho += r.F * std::cos(two_pi * (hx + ht));  // Re F(hR) exp(-2 pi i hR.x), F(hR) = F exp(-2 pi i h.t)
    }
  }
  return rho / volume;
}

// A number after a label of fourier's listing.
double number_after(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  EXPECT_NE(at, std::string::npos) << label << "\n" << text;
  return at == std::string::npos ? 0.0 : std::stod(text.substr(at + label.size()));
}

TEST(FourierFiles, SignedStructureFactorsOfTheLaMnO3Example) {
  const std::string control = read_file(std::string(DENSIVIEW_EXAMPLES) + "/lamno3.inp");
  const std::string msf = read_file(std::string(DENSIVIEW_EXAMPLES) + "/lamno3.msf");
  const std::vector<Signed_F> list = phase_one_reflections(msf);
  ASSERT_EQ(list.size(), 292u);
  int negative = 0;
  for (const Signed_F& r : list) negative += r.F < 0.0 ? 1 : 0;
  const double V = 5.7329 * 7.6741 * 5.5357;
  const double la[3] = {0.04803, 0.25, -0.00762}, mn[3] = {0.0, 0.0, 0.5};
  const double rho_la = direct_sum(list, V, la), rho_mn = direct_sum(list, V, mn);
  EXPECT_GT(rho_la, 6.0);
  EXPECT_LT(rho_mn, -3.0);
  {
    const korv::test::Scratch_Dir dir("fourier_lamno3");
    write_file((dir.path / "lamno3.inp").string(), control);
    write_file((dir.path / "lamno3.msf").string(), msf);
    const korv::test::Program_Run r = run_program(FOURIER_EXE, {"lamno3"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string listing = read_file((dir.path / "lamno3.fout").string());
    EXPECT_NEAR(number_after(listing, "Reflections used: "), 292, 0) << listing;
    EXPECT_EQ(listing.find("negative Fo"), std::string::npos) << listing;
    // Mn2 (0 0 1/2) is a grid point; the maximum lies within a grid step of
    // La1 and its highest point
    EXPECT_NEAR(number_after(listing, "Density Min: "), rho_mn, 0.01 * std::abs(rho_mn));
    const double top = number_after(listing, "Density Max: ");
    EXPECT_LE(top, rho_la * 1.01);
    EXPECT_GE(top, rho_la * 0.9);
    // the highest peak is La1 or one of its images (x, 1/4, z of 4c)
    std::istringstream pks(read_file((dir.path / "lamno3.pks").string()));
    std::string line;
    bool first = false;
    while (!first && std::getline(pks, line)) {
      std::istringstream in(line);
      std::string label;
      double x, y, z;
      if (!(in >> label >> x >> y >> z) || label != "Pk_1") continue;
      first = true;
      auto near_mod = [](double a, double b) { return std::abs(std::remainder(a - b, 1.0)) < 0.03; };
      const bool la_image = (near_mod(y, 0.25) || near_mod(y, 0.75)) &&
                            ((near_mod(x, la[0]) && near_mod(z, la[2])) || (near_mod(x, -la[0]) && near_mod(z, -la[2])) ||
                             (near_mod(x, 0.5 - la[0]) && near_mod(z, 0.5 + la[2])) ||
                             (near_mod(x, 0.5 + la[0]) && near_mod(z, 0.5 - la[2])));
      EXPECT_TRUE(la_image) << line;
    }
    EXPECT_TRUE(first) << read_file((dir.path / "lamno3.pks").string());
  }
  // the same file read as moduli: the negative F are left out, and the
  // listing says nothing of them
  {
    const korv::test::Scratch_Dir dir("fourier_lamno3_moduli");
    std::string moduli = control;
    moduli.replace(moduli.find("Fourier Fobs msf"), 16, "Fourier Fobs");
    write_file((dir.path / "lamno3.inp").string(), moduli);
    write_file((dir.path / "lamno3.msf").string(), msf);
    const korv::test::Program_Run r = run_program(FOURIER_EXE, {"lamno3"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string listing = read_file((dir.path / "lamno3.fout").string());
    EXPECT_NEAR(number_after(listing, "Reflections used: "), 292 - negative, 0) << listing;
    EXPECT_EQ(listing.find("negative Fo"), std::string::npos) << listing;
  }
}

}  // namespace fourier_files_test

namespace fourier_files_test {

// The example with its Na atom given cells away (a careless edit or a
// damaged number): a fractional z of -129 is the same site as 0, so the
// run finds the same peaks and lists their distances to the atom (the Cl
// site at a/2 = 2.82 A from Na), the distance listing keeping its F8.4
// fields (stars for -129.0000 and -1000.5); a z whose lattice translations
// no whole number holds is refused, naming the atom line.  The user's control and
// reflection files stay as they were.
TEST(FourierFiles, AnAtomCellsAwayIsListedInTheListingsFields) {
  struct Case {
    const char* atom;
    int status;
    const char* said;  // in the listing
  } cases[] = {
      {"Atom Na1 0 0 -129", 0, "to atom: Na1    0.0000  0.0000********"},
      {"Atom Na1 0 0 999", 0, "to atom: Na1    0.0000  0.0000999.0000"},
      {"Atom Na1 0 0 -1000.5", 0, "to atom: Na1    0.0000  0.0000********"},
      {"Atom Na1 0 0 -2e9", 1, "Coordinates of the atom are wrong"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atom);
    const korv::test::Scratch_Dir dir("fourier_far_atom");
    std::string control = example("nacl.inp");
    const std::string line = "Atom Na1 0 0 0";
    ASSERT_NE(control.find(line), std::string::npos);
    control.replace(control.find(line), line.size(), c.atom);
    write_file((dir.path / "nacl.inp").string(), control);
    write_file((dir.path / "nacl.fou").string(), example("nacl.fou"));
    const korv::test::Program_Run r = run_program(FOURIER_EXE, {"nacl"}, dir.path);
    EXPECT_EQ(r.status, c.status) << r.output;
    const std::string listing = read_file((dir.path / "nacl.fout").string());
    EXPECT_NE(listing.find(c.said), std::string::npos) << listing;
    EXPECT_EQ(read_file((dir.path / "nacl.inp").string()), control);
    EXPECT_EQ(read_file((dir.path / "nacl.fou").string()), example("nacl.fou"));
    if (c.status != 0) continue;
    int pairs = 0;
    for (const std::string& l : korv::test::split_lines(listing)) {
      if (l.rfind(" !", 0) == 0) continue;  // the banner's frame
      // No field of stars ("**" marks a peak without atom) but in the distance
      // listing's lines of the atom itself, whose images lie cells away.
      if (l.find("Na1") == std::string::npos) {
        EXPECT_EQ(l.find("***"), std::string::npos) << l;
      }
      // Peak 1 (Cl), unexplained, is the atom list's Pk_2: numbered on from Na1.
      if (l.find("(Na1  )-(Pk_2 ):   2.8200") != std::string::npos) ++pairs;
    }
    EXPECT_EQ(pairs, 6);  // the octahedron of Cl sites around Na
  }
}

// The map example (Na and Cl, 49 reflections, a 32^3 grid) as a user's copy
// changed by one number or line: a reflection 33 33 33 of the 5.64 A cell,
// beyond sin(theta)/lambda 5 (33 sqrt(3) / (2 x 5.64) = 5.07), is mapped on
// the grid it needs; 8 8 8, the example's last (d = 0.41 A), and a
// reflection just within sin(theta)/lambda 5 (28 28 28: 4.30) are mapped; a
// control line of a million words after "Fourier fobs" is read once (it took
// minutes word by word) and the run ends as usual.  The user's files stay as
// they were.  (An index of 128 would be mapped too, on 512^3 points: its
// gigabytes of map files are no test's to write.)
TEST(FourierFiles, FarReflectionsAreMappedAndLongLinesRead) {
  const std::string control = read_file(std::string(DENSIVIEW_EXAMPLES) + "/nacl.inp");
  const std::string reflections = read_file(std::string(DENSIVIEW_EXAMPLES) + "/nacl.fou");
  const auto changed = [](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  std::string words;
  for (int i = 0; i < 1000000; ++i) words += " 9";
  const struct {
    const char* what;
    std::string inp, fou;
    int status;
    const char* said;
  } cases[] = {
      // reflections beyond sin(theta)/lambda = 5 (d below 0.1 A): mapped on the grid they need
      {"an index of 33", control, changed(reflections, "\n6 6 6 112", "\n33 33 33 112"), 0, "Density Max:"},
      {"as bundled", control, reflections, 0, "Density Max:"},
      {"an index of 28", control, changed(reflections, "\n6 6 6 112", "\n28 28 28 112"), 0, "Density Max:"},
      {"a line of a million words", changed(control, "Fourier fobs", "Fourier fobs" + words), reflections, 0,
       "Density Max:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Scratch_Dir dir("fourier_bounds");
    write_file((dir.path / "nacl.inp").string(), c.inp);
    write_file((dir.path / "nacl.fou").string(), c.fou);
    const korv::test::Program_Run r = run_program(FOURIER_EXE, {"nacl"}, dir.path);
    EXPECT_EQ(r.status, c.status) << r.output;
    // (a run's result is in its listing, a refusal on the screen)
    const std::string said = c.status == 0 ? read_file((dir.path / "nacl.fout").string()) : r.output;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(read_file((dir.path / "nacl.inp").string()), c.inp);
    EXPECT_EQ(read_file((dir.path / "nacl.fou").string()), c.fou);
    for (const char* map : {"nacl.bin", "nacl.vts", "nacl.pgrid"})
      EXPECT_EQ(fs::exists(dir.path / map), c.status == 0) << map;
  }
}

}  // namespace fourier_files_test

namespace fourier_files_test {

// Places the run cannot take, refused with the file or line and the
// reason: a folder where the listing, the peaks or the binary map go, a grid of
// 524288 x 32 x 32 points (6 GB for the FFT and the
// map, the Grid line rounded up to powers of two), bounded with its line.
TEST(FourierFiles, RefusalsNameTheFileOrLineAndTheReason) {
  const struct {
    const char* what;
    void (*job)(const fs::path&);
    const char* said;
  } cases[] = {
      {"a folder for the listing", [](const fs::path& d) { fs::create_directory(d / "nacl.fout"); },
       "Opening the Output File: nacl.fout (cannot write nacl.fout: it is a folder)"},
      {"a folder for the peak file", [](const fs::path& d) { fs::create_directory(d / "nacl.pks"); },
       "Opening the Peaks Information File: nacl.pks (cannot write nacl.pks: it is a folder)"},
      {"a folder for the binary map",
       [](const fs::path& d) {
         std::string c = example("nacl.inp");
         c.replace(c.find("End"), 3, "File bin\nEnd");
         write_file((d / "nacl.inp").string(), c);
         fs::create_directory(d / "nacl.bin");
       },
       "Opening the Binary File: nacl.bin (cannot write nacl.bin: it is a folder)"},
      {"a grid of 25 GB",
       [](const fs::path& d) {
         std::string c = example("nacl.inp");
         c.replace(c.find("End"), 3, "Grid 1000000 64 32\nEnd");
         write_file((d / "nacl.inp").string(), c);
       },
       "The grid 1048576 x 64 x 32 needs more than 8 GigaBytes: reduce the number of divisions (Grid 1000000 64 32)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Scratch_Dir dir("fourier refus\u00e9d. x");
    write_file((dir.path / "nacl.inp").string(), example("nacl.inp"));
    write_file((dir.path / "nacl.fou").string(), example("nacl.fou"));
    c.job(dir.path);
    const auto before = folder_files(dir.path);
    const korv::test::Program_Run r = run_program(FOURIER_EXE, {"nacl"}, dir.path, {korv::test::time_limit(20)});
    EXPECT_EQ(r.status, 1) << r.output;
    // a file that cannot be opened is named on the screen, a refused grid in the listing
    const fs::path listing = dir.path / "nacl.fout";
    const std::string said = r.output + (fs::is_regular_file(listing) ? read_file(listing.string()) : std::string());
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    // the binary map's refusal goes to the listing alone: the screen stays empty
    if (std::string(c.what) == "a folder for the binary map") {
      EXPECT_EQ(r.output.find(c.said), std::string::npos);
    }
    for (const char* map : {"nacl.vts", "nacl.pgrid"}) EXPECT_FALSE(fs::exists(dir.path / map)) << map;
    EXPECT_FALSE(fs::is_regular_file(dir.path / "nacl.bin"));
    if (std::string(c.what) == "a folder for the peak file") {
      EXPECT_TRUE(fs::is_directory(dir.path / "nacl.pks"));
    }
    if (std::string(c.what) == "a folder for the listing") {
      EXPECT_EQ(folder_files(dir.path), before);
    }
  }
}

}  // namespace fourier_files_test
