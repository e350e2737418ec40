// The program's run: names from the command line, whole runs, exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "fourier_driver.h"
#include "fourier_listing.h"
#include "fourier_test_job.h"
#include "korv_io_units.h"
#include "korv_test_files.h"

using fourier::Fourier_Job;
using fourier_test::Write_File;

namespace fourier_driver_test {

std::string Read_Text(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Write_NaCl(const std::string& code, bool with_reflections = true) {
  Write_File(code + ".inp",
             "Title NaCl test\nCell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\nAtom Na1 0 0 0\nAtom Cl1 0.5 0.5 0.5\n"
             "Fourier fobs\nFile fou " + code + ".fou\nForm h k l fo fc phase\nF000 112\nScan 4\nFile bin\nEnd\n");
  if (with_reflections)
    Write_File(code + ".fou", "NaCl\n1 1 1 24 24 180\n2 0 0 112 112 0\n2 2 0 112 112 0\n3 1 1 24 24 180\n");
}

TEST(FourierDriver, NamesFromTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    std::string control, listing, code, peaks, bin;
  };
  const Case cases[] = {
      {{"nacl"}, "nacl.inp", "nacl.fout", "nacl", "nacl.pks", "nacl.bin"},
      {{"nacl.inp", "result"}, "nacl.inp", "result.fout", "nacl", "nacl.pks", "nacl.bin"},
      {{"nacl.inp", "result.txt"}, "nacl.inp", "result.txt", "nacl", "nacl.pks", "nacl.bin"},
      {{"run.old.inp"}, "run.old.inp", "run.fout", "run", "run.pks", "run.bin"},
      // The rule works on the last path component.
      {{"./nacl.inp"}, "./nacl.inp", "./nacl.fout", "./nacl", "./nacl.pks", "./nacl.bin"},
      {{"maps.v2/nacl"}, "maps.v2/nacl.inp", "maps.v2/nacl.fout", "maps.v2/nacl", "maps.v2/nacl.pks",
       "maps.v2/nacl.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Fourier_Job job;
    fourier::Init_Fourier_Job(job);
    fourier::Read_Command_Line(c.args, job);
    EXPECT_FALSE(job.error);
    EXPECT_EQ(job.control_file, c.control);
    EXPECT_EQ(job.listing_file, c.listing);
    EXPECT_EQ(job.code, c.code);
    EXPECT_EQ(job.peak_file, c.peaks);
    EXPECT_EQ(job.bin_file, c.bin);
  }
  // Names are not cut.
  Fourier_Job long_name;
  fourier::Init_Fourier_Job(long_name);
  const std::string dir(200, 'd');
  fourier::Read_Command_Line({dir + "/x"}, long_name);
  EXPECT_EQ(long_name.listing_file, dir + "/x.fout");

  Fourier_Job three;
  fourier::Init_Fourier_Job(three);
  fourier::Read_Command_Line({"a", "b", "c"}, three);
  EXPECT_TRUE(three.error);
}

TEST(FourierDriver, WholeRunWritesEveryFile) {
  Write_NaCl("run_ok");
  Fourier_Job job;
  EXPECT_EQ(fourier::Run_Fourier({"run_ok"}, job), 0);
  for (const char* ext : {".fout", ".pks", ".bin", ".vts", ".pdb", ".pgrid"})
    EXPECT_TRUE(korv::io::file_exists(std::string("run_ok") + ext)) << ext;
  const std::string listing = Read_Text("run_ok.fout");
  EXPECT_NE(listing.find("       Fourier Program finished OK\n"), std::string::npos);
  EXPECT_EQ(listing.find("finished in Error"), std::string::npos);
  EXPECT_EQ(listing.rfind(" !***************************************************************************!\n", 0), 0u);
  EXPECT_NE(listing.find("       Cpu Time: "), std::string::npos);
  EXPECT_NE(listing.find(" !****  nacl test"), std::string::npos);  // the title in lower case
}

TEST(FourierDriver, FailedRunEndsInErrorWithoutExports) {
  Write_NaCl("run_bad", false);
  Fourier_Job job;
  EXPECT_EQ(fourier::Run_Fourier({"run_bad"}, job), 1);
  const std::string listing = Read_Text("run_bad.fout");
  EXPECT_NE(listing.find(" => Message Error: Opening the HKL - F's Data File: run_bad.fou\n"), std::string::npos);
  size_t closing = listing.find("       Fourier Program finished in Error\n");
  ASSERT_NE(closing, std::string::npos);
  // A second banner before the closing lines.
  size_t second_banner = listing.find(" !****  FOURIER MAPS CALCULATION PROGRAM", 10);
  EXPECT_LT(second_banner, closing);
  for (const char* ext : {".vts", ".pdb", ".pgrid", ".bin", ".pks"})
    EXPECT_FALSE(korv::io::file_exists(std::string("run_bad") + ext)) << ext;

  Fourier_Job missing;
  EXPECT_EQ(fourier::Run_Fourier({"no_such_job"}, missing), 1);
  EXPECT_FALSE(korv::io::file_exists("no_such_job.fout"));
}

// A finished run started with its control file says nothing on the
// screen (the listing holds the run), and the peaks carry one number: the
// unexplained peaks of the distance list are the peaks of the same number
// in the peak file.  Only Na is given, so the Cl peak (1/2,0,0 in F m -3 m,
// an image of 1/2,1/2,1/2) is unexplained.
TEST(FourierDriver, QuietConsoleAndOnePeakNumbering) {
  Write_File("summary.inp",
             "Title NaCl summary\nCell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\nAtom Na1 0 0 0\n"
             "Fourier fobs\nFile fou summary.fou\nForm h k l fo fc phase\nF000 112\nScan 4\n"
             "List dist 0.5 3.5\nEnd\n");
  Write_File("summary.fou", "NaCl\n1 1 1 24 24 180\n2 0 0 112 112 0\n2 2 0 112 112 0\n3 1 1 24 24 180\n");
  Fourier_Job job;
  int status = -1;
  const std::string console =
      korv::test::unit_output(korv::io::stdout_unit, [&] { status = fourier::Run_Fourier({"summary"}, job); });
  ASSERT_EQ(status, 0) << console;
  EXPECT_EQ(console, "");
  const std::string listing = Read_Text("summary.fout");
  EXPECT_NE(listing.find("Fourier Program finished OK"), std::string::npos) << listing;
  const size_t counted = listing.find("Number of Peaks =");
  ASSERT_NE(counted, std::string::npos);
  const std::string count = std::to_string(std::atoi(listing.c_str() + counted + 17));

  // Peak number -> its line of the peak file (x, y, z columns).
  std::map<std::string, std::string> peak_xyz;
  std::istringstream pks(Read_Text("summary.pks"));
  for (std::string line; std::getline(pks, line);) {
    std::istringstream words(line);
    std::string label, x, y, z;
    if (words >> label >> x >> y >> z && label.rfind("Pk_", 0) == 0) peak_xyz[label] = x + " " + y + " " + z;
  }
  ASSERT_EQ(std::to_string(peak_xyz.size()), count);
  ASSERT_GE(peak_xyz.size(), 3u);
  // The strongest peaks are Cl (1/2,0,0) and Na (0,0,0), in that order.
  EXPECT_EQ(peak_xyz["Pk_1"], "0.5000 0.0000 0.0000");
  EXPECT_EQ(peak_xyz["Pk_2"], "0.0000 0.0000 0.0000");
  // In the listing's atom list Na1 is marked with the number of its peak
  // and the unexplained peaks follow, in the order of the peak file,
  // numbered on from the one atom: Pk_2 for peak 1, Pk_3 for peak 3.
  std::vector<std::string> unexplained_xyz;
  for (size_t k = 1; k <= peak_xyz.size(); ++k)
    if (k != 2) unexplained_xyz.push_back(peak_xyz["Pk_" + std::to_string(k)]);
  const size_t list = listing.find("List of Distance/Angles (Atoms - Peaks)");
  ASSERT_NE(list, std::string::npos);
  std::istringstream tail(listing.substr(list));
  int unexplained = 0;
  for (std::string line; std::getline(tail, line);) {
    std::istringstream words(line);
    std::string label, chem, x, y, z;
    if (!(words >> label >> chem >> x >> y >> z) || label.rfind("Pk_", 0) != 0 || chem != "**") continue;
    ++unexplained;
    ASSERT_LE(static_cast<size_t>(unexplained), unexplained_xyz.size()) << line;
    EXPECT_EQ(label, "Pk_" + std::to_string(1 + unexplained)) << line;
    // The atom list prints the coordinates at its own precision.
    const std::string pks_xyz = unexplained_xyz[static_cast<size_t>(unexplained - 1)];
    std::istringstream p(pks_xyz);
    double px, py, pz;
    p >> px >> py >> pz;
    EXPECT_NEAR(std::stod(x), px, 1e-4) << line;
    EXPECT_NEAR(std::stod(y), py, 1e-4) << line;
    EXPECT_NEAR(std::stod(z), pz, 1e-4) << line;
  }
  EXPECT_EQ(unexplained, static_cast<int>(peak_xyz.size()) - 1) << listing.substr(list, 3000);
}

TEST(FourierDriver, HelpPrintsTheUsageAndWritesNothing) {
  for (const char* word : {"--help", "-h"}) {
    Fourier_Job job;
    int status = -1;
    const std::string console =
        korv::test::unit_output(korv::io::stdout_unit, [&] { status = fourier::Run_Fourier({word}, job); });
    EXPECT_EQ(status, 0) << word;
    EXPECT_EQ(console.rfind("Usage: fourier ", 0), 0u) << console;
    EXPECT_FALSE(korv::io::file_exists(std::string(word) + ".fout"));
  }
}

}  // namespace fourier_driver_test

// A density beyond the fixed field of the listing (a cell of almost no
// volume makes one) is a field of stars there; one that fits is written.
TEST(FourierDriver, ListingHeadWritesDensitiesInTheirFixedField) {
  Fourier_Job job;
  fourier::Init_Fourier_Job(job);
  job.rho_max = 3.25e9f;
  job.rho_min = -1.5e8f;
  job.rho_ave = 12.5f;
  job.rho_sigma = 99999.5f;
  korv::io::open_unit_memory(78);
  fourier::Write_FFT_Information(78, job);
  const std::string head = korv::io::memory_contents(78);
  korv::io::close_unit(78);
  EXPECT_NE(head.find("Density Max: ************"), std::string::npos) << head;
  EXPECT_NE(head.find("Density Min: ************"), std::string::npos) << head;
  EXPECT_NE(head.find("Average Den:       12.500"), std::string::npos) << head;
  EXPECT_NE(head.find("  Sigma Den:    99999.500"), std::string::npos) << head;
}
