// The atom and reflection files, the limits and the grid.
#include <gtest/gtest.h>

#include <cmath>

#include "fourier_data.h"
#include "fourier_test_job.h"

using fourier::Fourier_Job;
using fourier_test::Read_Job;
using fourier_test::Write_File;

namespace fourier_data_test {

// A job over the files: the control file's head, then "file fou" of refl.
std::string Read_Data(const std::string& head, const std::string& refl, Fourier_Job& job,
                      std::string name = "") {
  if (name.empty()) name = fourier_test::Test_File("data.fou");
  Write_File(name, refl);
  std::string listing = Read_Job(head + "file fou " + name + "\n", job);
  if (job.error) return listing;
  fourier::Read_Fourier_Data(job);
  return listing + fourier_test::Take_Listing();
}

const std::string Cubic = "cell 5.64 5.64 5.64 90 90 90\nspgr P 1\nfour fobs\n";

TEST(FourierData, ReflectionFileLines) {
  Fourier_Job job;
  // Title, cell and header lines; a "!" in column 2 is no comment.
  std::string listing = Read_Data(Cubic,
                                  "Title of the file\n"
                                  "! comment\n"
                                  "# comment\n"
                                  "Cell 5.64 5.64 5.64 90 90 90\n"
                                  " ! h k l\n"
                                  "1 0 0 10.0 9.0 180\n"
                                  "2 0 0 20.0 19.0 -90\n"
                                  "0 0 0 1 1 1\n"
                                  "3 0 0 30.0 29.0 0\n",
                                  job);
  EXPECT_FALSE(job.error) << listing;
  ASSERT_EQ(job.reflections.nref, 2);
  EXPECT_FLOAT_EQ(job.reflections(1).fo, 10.0f);
  EXPECT_FLOAT_EQ(job.reflections(1).phase, 180.0f);
  EXPECT_FLOAT_EQ(job.reflections(2).phase, 270.0f);
  EXPECT_FLOAT_EQ(job.reflections(2).s, 2.0f / (2.0f * 5.64f));
  EXPECT_EQ(job.reflections(2).mult, 1);
  EXPECT_FLOAT_EQ(job.reflections(1).free1, 1.0f);

  // A fourth short line is an error.
  Fourier_Job bad;
  listing = Read_Data(Cubic, "t\nu\nv\n1 0 0 1 1 0\nw\n", bad);
  EXPECT_TRUE(bad.error);
  EXPECT_NE(listing.find(" => Message Error: In the Reflections File...\n"), std::string::npos);

  // Only the first phase block: a "Phase" line from the sixth counted line on ends it.
  Fourier_Job phases;
  Read_Data(Cubic,
            "Phase 1\n1 0 0 1 1 0\n2 0 0 1 1 0\n3 0 0 1 1 0\n4 0 0 1 1 0\n"
            "Phase 2\n5 0 0 1 1 0\n",
            phases);
  EXPECT_EQ(phases.reflections.nref, 4);
}

TEST(FourierData, ColumnRules) {
  struct Case {
    const char* form;
    const char* line;
    float fo, fc, phase, a, b;
  };
  const Case cases[] = {
      {"form h k l fo sfo\n", "1 2 3 15.0 0.5", 15.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      // Without a phase column the phase is the angle of (A, B).
      {"form h k l a b fo\n", "1 2 3 0 5 5", 5.0f, 5.0f, 90.0f, 0.0f, 5.0f},
      {"form h k l a b fo\n", "1 2 3 -1 0 1", 1.0f, 1.0f, 180.0f, -1.0f, 0.0f},
      {"form h k l a b fo\n", "1 2 3 3 -4 5", 5.0f, 5.0f, 306.8699f, 3.0f, -4.0f},
      {"form h k l fo fc phase\n", "1 2 3 15.0 14.0 -3590", 15.0f, 14.0f, 10.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + c.line);
    Fourier_Job job;
    Read_Data(Cubic + c.form, std::string(c.line) + "\n", job);
    ASSERT_FALSE(job.error);
    ASSERT_EQ(job.reflections.nref, 1);
    const korv::Reflection_Type& r = job.reflections(1);
    EXPECT_FLOAT_EQ(r.fo, c.fo);
    EXPECT_FLOAT_EQ(r.fc, c.fc);
    EXPECT_NEAR(r.phase, c.phase, 1e-3);
    EXPECT_FLOAT_EQ(r.f_real, c.a);
    EXPECT_FLOAT_EQ(r.f_imag, c.b);
  }
  // A signed F carries its phase.
  Fourier_Job msf;
  Read_Data("cell 5.64 5.64 5.64 90 90 90\nspgr P 1\nfour fobs msf\nform h k l fo\n", "1 0 0 -12.5 0\n", msf);
  ASSERT_EQ(msf.reflections.nref, 1);
  EXPECT_FLOAT_EQ(msf.reflections(1).fo, 12.5f);
  EXPECT_FLOAT_EQ(msf.reflections(1).fc, 12.5f);
  EXPECT_FLOAT_EQ(msf.reflections(1).phase, 180.0f);
  EXPECT_FLOAT_EQ(msf.reflections(1).f_real, -12.5f);
  EXPECT_FLOAT_EQ(msf.reflections(1).f_imag, 0.0f);
}

// Damaged reflection lines are refused at their line before any symmetry
// works on them (the negative of -2^31 is no int; 2^31 read as an int wraps
// to it; 1e39 is beyond a float and would give a map of NaN).
TEST(FourierData, DamagedReflectionLinesAreRefused) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"-2147483648 0 0 1 1 0", "indices beyond 524288 at line 2"},
      {"2147483648 0 0 1 1 0", "indices beyond 524288 at line 2"},
      {"0 3000000000 0 1 1 0", "indices beyond 524288 at line 2"},
      {"1 1 0 1e39 1 0", "a value that is no finite number at line 2"},
      {"1 1 0 10 1e39 0", "a value that is no finite number at line 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Fourier_Job job;
    const std::string listing = Read_Data(Cubic, std::string("1 0 0 1 1 0\n") + c.line + "\n", job);
    EXPECT_TRUE(job.error);
    EXPECT_EQ(listing, std::string(" => Message Error: In the Reflections File: ") + c.message + "\n");
  }
}

TEST(FourierData, MissingItemsAreErrors) {
  struct Case {
    std::string head;
    std::string message;
  };
  const Case cases[] = {
      {"spgr P 1\nfour fobs\n", "You must provide cell parameters"},
      {"cell 5 5 5 90 90 90\nfour fobs\n", "You must provide the symbol of the Space Group"},
      {"cell 5 5 5 90 90 90\nspgr P 1\n", "You need give the type of Fourier synthesis"},
      {"cell 5 5 5 90 90 90\nspgr P 1\nfour fobs\nform k l fo fc\n", "No defined HKL-index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Fourier_Job job;
    std::string listing = Read_Data(c.head, "1 0 0 1 1 0\n", job);
    EXPECT_TRUE(job.error);
    EXPECT_NE(listing.find(" => Message Error: " + c.message + "\n"), std::string::npos) << listing;
  }
  Fourier_Job no_file;
  Read_Job(Cubic, no_file);
  fourier::Read_Fourier_Data(no_file);
  EXPECT_TRUE(no_file.error);
  EXPECT_EQ(fourier_test::Take_Listing(), " => Message Error: You must provide a Reflections File\n");
}

TEST(FourierData, SinThetaOverLambdaLimits) {
  const std::string refl = "1 0 0 1 1 0\n2 0 0 1 1 0\n6 0 0 1 1 0\n";  // s = 1/(2a) per index, a = 5
  const std::string head = "cell 5 5 5 90 90 90\nspgr P 1\nfour fobs\n";
  Fourier_Job own;
  Read_Data(head + "refl sigm 2\n", refl, own);
  EXPECT_FLOAT_EQ(own.smin, 0.1f);
  EXPECT_FLOAT_EQ(own.smax, 0.6f);
  Fourier_Job cut;
  Read_Data(head + "refl smax 0.4\n", refl, cut);
  EXPECT_FLOAT_EQ(cut.smin, 0.1f);
  EXPECT_FLOAT_EQ(cut.smax, 0.4f);
  Fourier_Job wide;
  Read_Data(head + "refl sran 0.0 5\n", refl, wide);
  EXPECT_FLOAT_EQ(wide.smin, 0.1f);
  EXPECT_FLOAT_EQ(wide.smax, 0.6f);
}

TEST(FourierData, GridChoice) {
  EXPECT_EQ(fourier::Round_Up_Grid(3), 8);
  EXPECT_EQ(fourier::Round_Up_Grid(23), 32);
  EXPECT_EQ(fourier::Round_Up_Grid(64), 64);
  EXPECT_EQ(fourier::Default_Grid(5.64f, 7), 32);   // 23 points
  EXPECT_EQ(fourier::Default_Grid(5.64f, 12), 32);  // 2 hmax + 1 = 25
  EXPECT_EQ(fourier::Default_Grid(5.64f, 16), 64);  // 33
  // Sizes beyond the FFT's limit stay beyond it, without overflow.
  EXPECT_GT(fourier::Default_Grid(1.0e9f, 1), fourier::Max_Grid_Points);
  EXPECT_GT(fourier::Default_Grid(5.0f, 1385190581), fourier::Max_Grid_Points);
  Fourier_Job huge;
  std::string huge_listing = Read_Data(Cubic, "1385190581 0 0 1 1 0\n", huge);
  EXPECT_TRUE(huge.error);
  EXPECT_EQ(huge_listing, " => Message Error: In the Reflections File: indices beyond 524288 at line 1\n");

  // A Grid line is rounded up to powers of two without a line of its own in
  // the listing (its FFT block gives the grid used); the modifying message
  // comes only for a grid that is too small.
  struct Given_Grid {
    const char* line;
    int nx, ny, nz;
    const char* said;
  };
  const Given_Grid cases[] = {
      {"grid 15 16 40\n", 16, 16, 64, ""},
      {"grid 40 40 24\n", 64, 64, 32, ""},
      {"grid 64 32 16\n", 64, 32, 16, ""},
  };
  for (const Given_Grid& c : cases) {
    SCOPED_TRACE(c.line);
    Fourier_Job given;
    std::string said = Read_Data(Cubic + c.line, "7 0 0 1 1 0\n", given);
    EXPECT_FALSE(given.error);
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(given.grid(1), c.nx);
    EXPECT_EQ(given.grid(2), c.ny);
    EXPECT_EQ(given.grid(3), c.nz);
  }

  Fourier_Job modified;
  std::string listing = Read_Data(Cubic + "grid 16 16 16\n", "8 0 0 1 1 0\n", modified);
  EXPECT_EQ(listing, " => Modifying your Grid dimensions: Grid > 2 H max\n");
  EXPECT_EQ(modified.grid(1), 32);
  EXPECT_EQ(modified.grid(2), 32);
}

// In a cubic group the equivalents of the listed h >= k >= l reach l = h:
// a grid of 16 along c is too coarse although the listed l stay below 8.
TEST(FourierData, GridCountsTheEquivalentIndices) {
  std::string refl;
  const double a = 10.0;
  int lmax_listed = 0;
  for (int h = 0; h <= 10; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        if (h + k + l == 0 || std::sqrt(h * h + k * k + l * l) / (2 * a) > 0.5) continue;
        refl += std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l) + " 1 1 0\n";
        lmax_listed = std::max(lmax_listed, l);
      }
  ASSERT_LT(2 * lmax_listed, 16);
  Fourier_Job job;
  std::string listing = Read_Data("cell 10 10 10 90 90 90\nspgr P m -3 m\nfour fobs\ngrid 32 32 16\n", refl, job);
  EXPECT_FALSE(job.error);
  EXPECT_EQ(listing, " => Modifying your Grid dimensions: Grid > 2 H max\n");
  EXPECT_EQ(job.hmax_expanded(3), 10);
  EXPECT_EQ(job.grid(3), 64);
}

TEST(FourierData, AtomFile) {
  const std::string head = "cell 5 5 5 90 90 90\nspgr P 2 2 2\nfour fobs\n";
  // The occupancy becomes the site occupancy factor whatever was given.
  Write_File("atoms.atm", "CuSiteLabel1 0 0 0.3 0.9\nO 0.1 0.2 0.3\n");
  Fourier_Job job;
  Read_Data(head + "file atom atoms.atm\n", "1 0 0 1 1 0\n", job);
  ASSERT_FALSE(job.error);
  ASSERT_EQ(job.atoms.natoms, 2);
  EXPECT_EQ(korv::trimmed(job.atoms.atom(1).label), "CuSiteLabe");
  EXPECT_FLOAT_EQ(job.atoms.atom(1).occ, 0.5f);
  EXPECT_FLOAT_EQ(job.atoms.atom(2).occ, 1.0f);

  Write_File("empty_last.atm", "O 0.1 0.2 0.3\n\n");
  Fourier_Job empty;
  std::string listing = Read_Data(head + "file atom empty_last.atm\n", "1 0 0 1 1 0\n", empty);
  EXPECT_TRUE(empty.error);
  EXPECT_NE(listing.find(" => Message Error: In coordinates of the atom\n"), std::string::npos);

  Write_File("number.atm", "12 0.1 0.2 0.3\n");
  Fourier_Job number;
  listing = Read_Data(head + "file atom number.atm\n", "1 0 0 1 1 0\n", number);
  EXPECT_NE(listing.find(" => Message Error: Name of the atom not found\n"), std::string::npos);
}

// The job holds 800 atoms and 100000 reflections: an atom file or atom
// lines of 801 keep the first 800, each line passed over with its message,
// and the 100001st reflection line stops the reading with its message.
TEST(FourierData, AtomAndReflectionLimits) {
  const std::string head = "cell 50 50 50 90 90 90\nspgr P 1\nfour fobs\n";
  std::string atoms, atom_lines;
  for (int i = 1; i <= 801; ++i) {
    const std::string xyz = " " + std::to_string(0.001 * i) + " 0.1 0.2\n";
    atoms += "O" + std::to_string(i) + xyz;
    atom_lines += "atom O" + std::to_string(i) + xyz;
  }
  Write_File("many.atm", atoms);
  Fourier_Job from_file;
  std::string listing = Read_Data(head + "file atom many.atm\n", "1 0 0 1 1 0\n", from_file);
  ASSERT_FALSE(from_file.error) << listing;
  EXPECT_EQ(from_file.atoms.natoms, 800);
  EXPECT_EQ(korv::trimmed(from_file.atoms.atom(800).label), "O800");
  EXPECT_NE(listing.find("You have exceeded the maximum number of atoms\n"), std::string::npos);

  Fourier_Job from_lines;
  listing = Read_Data(head + atom_lines, "1 0 0 1 1 0\n", from_lines);
  ASSERT_FALSE(from_lines.error) << listing.substr(0, 2000);
  EXPECT_EQ(from_lines.atoms.natoms, 800);
  EXPECT_NE(listing.find("You have exceeded the maximum number of atoms, skipping...\n"), std::string::npos);

  std::string refl;
  refl.reserve(100001 * 16);
  for (int i = 1; i <= 100001; ++i) refl += std::to_string(i % 40 + 1) + " " + std::to_string(i / 40 % 40) + " " +
                                            std::to_string(i / 1600) + " 1 1 0\n";
  Fourier_Job many;
  listing = Read_Data(head, refl, many);
  EXPECT_EQ(many.reflections.nref, 100000);
  EXPECT_NE(listing.find("You have more than 100000 reflections\n"), std::string::npos);
}

}  // namespace fourier_data_test
