// The built program on the recording backend, the peak road on FAP.XRA:
// the pattern opened as GSAS data, the fitting range, background and peak
// detection, Start/Repeat Refinement through the fit-parameter dialog to
// the fit, its listing and new input file, and the drawn fit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_test_files.h"

namespace curvidex_fit_session_test {

namespace fs = std::filesystem;

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(CurvidexFitSession, FapPeakRoadToADrawnFit) {
  const fs::path dir = korv::test::scratch_directory("curvidex_fit_session");
  const fs::path home = dir / "home", work = dir / "work";
  fs::create_directories(home);
  fs::create_directories(work);
  fs::copy_file(std::string(CURVIDEX_EXAMPLES) + "/FAP.XRA", work / "FAP.XRA");
  const std::string script = "answer ok\n"
                             "menu 40014\nfile " + (work / "FAP.XRA").string() + "\nselect 1002 10\nbutton 1\n"
                             "menu 40095\n"
                             "menu 40159\nbutton 1\n"
                             "menu 40092\nbutton 1\n"
                             "menu 40150\nset 1612 10\nbutton 1\nanswer yes\nanswer ok\n"
                             "menu 40005\n";
  korv::test::write_file((dir / "script.txt").string(), script);
  const std::string line = "cd '" + work.string() + "' && HOME='" + home.string() + "' '" +
                           std::string(CURVIDEX_PROGRAM) + "' --record '" + (dir / "script.txt").string() + "' '" +
                           (dir / "log.txt").string() + "' > '" + (dir / "out.txt").string() + "' 2>&1";
  ASSERT_EQ(std::system(line.c_str()), 0) << korv::test::read_file((dir / "out.txt").string());
  const std::string log = korv::test::read_file((dir / "log.txt").string());
  EXPECT_EQ(count_of(log, "not yet implemented"), 0u);
  ASSERT_NE(log.find("caption=\"Starting parameters for CWL data profile fitting procedure\""), std::string::npos)
      << log;
  const size_t fitted = log.find("Final   Chi2:");
  ASSERT_NE(fitted, std::string::npos) << log;
  // The listing and the new input file of the fit, named after the data file.
  const std::string listing = korv::test::read_file((work / "FAP_pf.out").string());
  EXPECT_NE(listing.find("Number of cycles:    10"), std::string::npos) << listing.substr(0, 1500);
  fs::path pik;
  for (const auto& e : fs::directory_iterator(work))
    if (e.path().extension() == ".pik" && e.path().filename().string().rfind("FAP-", 0) == 0) pik = e.path();
  ASSERT_FALSE(pik.empty());
  // Drawn after the fit: observed, calculated and difference curves, and a
  // tick per fitted peak.
  const std::string after = log.substr(fitted);
  EXPECT_GE(count_of(after, " polyline "), 3u) << after.substr(0, 3000);
  const size_t peaks_at = listing.find("Number of peaks :");
  ASSERT_NE(peaks_at, std::string::npos);
  const size_t peaks = std::stoul(listing.substr(peaks_at + 17, 8));
  EXPECT_GT(peaks, 20u);
  EXPECT_GE(count_of(after, " line "), peaks);

  // A second run: Load PIK/NEW reads that file into the same dialog, which
  // shows its peak count in the peak grid; Cancel starts no fit.
  korv::test::write_file((dir / "script.txt").string(),
                         "answer ok\nmenu 40014\nfile " + (work / "FAP.XRA").string() +
                             "\nselect 1002 10\nbutton 1\nmenu 40224\nfile " + pik.string() +
                             "\nbutton 2\nmenu 40005\n");
  fs::remove(work / "FAP_pf.out");
  ASSERT_EQ(std::system(line.c_str()), 0) << korv::test::read_file((dir / "out.txt").string());
  const std::string again = korv::test::read_file((dir / "log.txt").string());
  EXPECT_EQ(again.find("Error Reading the PIK file!"), std::string::npos);
  const size_t grid = again.find("grid 1625 ");
  ASSERT_NE(grid, std::string::npos) << again;
  EXPECT_NE(again.find("rows " + std::to_string(peaks), grid), std::string::npos) << again.substr(grid, 300);
  EXPECT_FALSE(fs::exists(work / "FAP_pf.out"));
}

}  // namespace curvidex_fit_session_test
