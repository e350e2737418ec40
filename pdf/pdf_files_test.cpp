// Pairdist's files as users meet them: failed starts and inputs named like
// outputs next to an earlier run's results, full disks and killed writes,
// and codes given through folders with dots, blanks, "_new" and non-ASCII
// letters.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "korv_io_replace.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"
#include "pdf_job.h"
#include "pdf_program.h"

namespace pdf_files_test {

namespace fs = std::filesystem;
using korv::test::folder_files;
using korv::test::read_file;
using korv::test::run_program;
using korv::test::write_file;

std::string example() { return read_file(std::string(PDF_EXAMPLES) + "/ni.klf"); }

// The files a calculation ("calcp") writes for code ni, and an earlier
// run's text in each.
const std::vector<std::string> calc_outputs = {"ni_pdf.out", "ni.prf", "ni_pairs.lst", "ni_cmp_gr.dat"};
void older_results(const fs::path& dir) {
  for (const std::string& f : calc_outputs) write_file((dir / f).string(), "earlier " + f + "\n");
  write_file((dir / "ni_new.klf").string(), "earlier ni_new.klf\n");
}

// A refinement job of nickel whose data file and pair file are named as
// given (the data: 301 points of a smooth curve).
void refinement_job(const fs::path& dir, const std::string& data, const std::string& pairs) {
  std::ostringstream g;
  for (int k = 0; k <= 300; ++k) {
    const double r = 1.5 + 0.01 * k;
    g << r << " " << std::sin(3.0 * r) * std::exp(-0.1 * r) << " 0.02\n";
  }
  write_file((dir / data).string(), g.str());
  write_file((dir / "ni.klf").string(), "PATTERN_1 1.0\nTITLE nickel\nPDFGETFILE " + data +
                                            "\nPDFFORMAT free\nPDF_RANGE 1.5 0.01 4.5\ngvary scalef\n"
                                            "PHASE_1 1.0\nTITLE Ni fcc\nCELL 3.524 3.524 3.524 90 90 90\n"
                                            "SPGR F m -3 m\nATOM Ni1 Ni 0 0 0 0.45 1.0\n" +
                                            (pairs.empty() ? std::string() : "PAIRFILE " + pairs + "\n"));
}

// A calculation writes the pairs of phase 1 to ni_pairs.lst, whatever the
// PAIRFILE line said: the job's reader names the PAIRFILE's file
// (pdf_pairs.dat for a line without a name), " => Writing pairs-file in "
// the one written.
TEST(PdfFiles, ThePairsFileNamedIsTheOneWritten) {
  struct Case {
    const char* what;
    const char* line;       // PAIRFILE line added to the job, or none
    const char* announced;  // the file the reader names, or none
  } cases[] = {{"PAIRFILE without a name", "PAIRFILE", "pdf_pairs.dat"},
               {"PAIRFILE with a name", "PAIRFILE mine.lst", "mine.lst"},
               {"no PAIRFILE", nullptr, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Scratch_Dir dir("pdf_pairs_named");
    std::string job;
    std::istringstream in(example());
    for (std::string l; std::getline(in, l);)
      if (l.rfind("PAIRFILE", 0) != 0) job += l + "\n";
    if (c.line) job += std::string(c.line) + "\n";
    write_file((dir.path / "ni.klf").string(), job);
    const korv::test::Program_Run r = run_program(PAIRDIST_EXE, {"ni", "calc"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string said = " => Information on calculated pairs is in '";
    const size_t at = r.output.find(said);
    EXPECT_EQ(at != std::string::npos, c.announced != nullptr) << r.output;
    if (c.announced) {
      EXPECT_EQ(r.output.find(said + c.announced + "' file"), at) << r.output;
      EXPECT_EQ(r.output.find(said, at + 1), std::string::npos) << r.output;  // said once
    }
    EXPECT_NE(r.output.find(" => Writing pairs-file in ni_pairs.lst"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_regular_file(dir.path / "ni_pairs.lst"));
    EXPECT_FALSE(fs::exists(dir.path / "pdf_pairs.dat"));
    EXPECT_FALSE(fs::exists(dir.path / "mine.lst"));
  }
}

// A run that stops once its listing is open: the status and its words,
// ni_pdf.out replaced by a listing that begins with the banner, every other
// file of the folder as it was.
korv::test::Program_Run expect_only_the_listing(const std::vector<std::string>& args, const fs::path& dir, int status,
                                                const std::string& said) {
  std::map<std::string, std::string> before = korv::test::folder_files(dir);
  const korv::test::Program_Run r = korv::test::run_program(PAIRDIST_EXE, args, dir);
  EXPECT_EQ(r.status, status) << r.output;
  EXPECT_NE(r.output.find(said), std::string::npos) << r.output;
  std::map<std::string, std::string> after = korv::test::folder_files(dir);
  const std::string listing = after["ni_pdf.out"];
  EXPECT_EQ(listing.rfind("\n\n                      ------ PROGRAM: Pairdist  ------\n", 0), 0u) << listing;
  before.erase("ni_pdf.out");
  after.erase("ni_pdf.out");
  EXPECT_EQ(after, before);
  return r;
}

TEST(PdfFiles, FailedStartsLeaveTheFolderAsItWas) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    void (*job)(const fs::path&);
    int status;
    const char* said;
    bool listing;  // the stop comes after the listing is open
  } cases[] = {
      {"no argument, nothing typed", {}, [](const fs::path&) {}, 1, "Code of the file xx.klf", false},
      {"--help", {"--help"}, [](const fs::path&) {}, 0, "Usage: Pairdist", false},
      {"a missing code", {"ni", "calcp"}, [](const fs::path&) {}, 1, "ni.klf doesn't exist!", false},
      {"an empty input", {"ni", "calcp"}, [](const fs::path& d) { write_file((d / "ni.klf").string(), ""); }, 1,
       "Pairdist aborted", true},
      {"a wrong keyword", {"ni", "xyz"}, [](const fs::path& d) { write_file((d / "ni.klf").string(), example()); },
       1, "the keyword is wrong", true},
      // the job file is sought before the keyword is looked at
      {"a wrong keyword for a missing code", {"ni", "xyz"}, [](const fs::path&) {}, 1, "ni.klf doesn't exist!", false},
      {"a missing data file", {"ni"},
       [](const fs::path& d) {
         refinement_job(d, "ni.dat", "");
         fs::remove(d / "ni.dat");
       },
       1, "Error reading the PDF experimental data file", true},
      {"data named like the profile", {"ni"}, [](const fs::path& d) { refinement_job(d, "ni.prf", ""); }, 1,
       "ni.prf is named like a file the run writes: refused, nothing written", false},
      {"a pair file named like the job", {"ni"}, [](const fs::path& d) { refinement_job(d, "ni.dat", "ni.klf"); },
       1, "ni.klf is named like a file the run writes: refused, nothing written", false},
      // data named like the listing: its read fails, and the data stay
      {"data named like the listing", {"ni"},
       [](const fs::path& d) {
         refinement_job(d, "ni_pdf.out", "");
         write_file((d / "ni_pdf.out").string(), "no numbers here\n");
       },
       1, "Error reading the PDF experimental data file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Scratch_Dir dir("pdf_starts");
    older_results(dir.path);
    c.job(dir.path);
    const korv::test::Program_Run r =
        c.listing ? expect_only_the_listing(c.args, dir.path, c.status, c.said)
                  : korv::test::expect_folder_kept(PAIRDIST_EXE, c.args, dir.path, c.status, c.said);
    EXPECT_EQ(r.output.find(" => Pairdist Finished! "), std::string::npos) << r.output;
  }
}

// Columns of data of which no row lies in PDF_RANGE: the pattern of no
// point is refused by its allocation's line, before the range line.
TEST(PdfFiles, DataWithNoRowInTheRangeAreRefused) {
  for (const char* range : {"PDF_RANGE 10.0 0.01 12.0", "PDF_RANGE 0.1 0.01 1.0"}) {
    SCOPED_TRACE(range);
    const korv::test::Scratch_Dir dir("pdf_no_row");
    refinement_job(dir.path, "ni.dat", "");
    std::string job = read_file((dir.path / "ni.klf").string());
    job.replace(job.find("PDF_RANGE 1.5 0.01 4.5"), 22, range);
    write_file((dir.path / "ni.klf").string(), job);
    const korv::test::Program_Run r = expect_only_the_listing(
        {"ni"}, dir.path, 1,
        " => Finished reading the file 'ni.dat'\n    Attempt to allocate PDF_Pattern with 0-dimension \n => "
        "Data is limited to range:");
    EXPECT_NE(r.output.find(" => Error reading the PDF experimental data file: ni.dat"), std::string::npos) << r.output;
  }
}

// A job that cannot be read: " => Error reading the KLF file!" comes first,
// the reason on the next line, then " => Pairdist aborted! ".  A file the
// loader cannot take (an empty one) has its loader's line just before,
// once.
TEST(PdfFiles, UnreadableJobSaysItsReasonAfterTheMessage) {
  const std::string head = "\n\n => Error reading the KLF file!\n";
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    const char* reason;  // the line after the message
  } cases[] = {
      {"an unknown radiation", "RADIATION  X", "RADIATION  electrons", " => Unknown radiation type: electron\n"},
      {"weights adding up to zero", "PATTERN_1  1.0", "PATTERN_1  0.0",
       " => The weights of the patterns add up to zero\n"},
      {"21 phases", "PHASE_1  1.0", "PHASE_1  1.0\nPHASE_2\nPHASE_3\nPHASE_4\nPHASE_5\nPHASE_6\nPHASE_7\n"
       "PHASE_8\nPHASE_9\nPHASE_10\nPHASE_11\nPHASE_12\nPHASE_13\nPHASE_14\nPHASE_15\nPHASE_16\nPHASE_17\n"
       "PHASE_18\nPHASE_19\nPHASE_20\nPHASE_21", " => Too many phases in this file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string job = example();
    const size_t at = job.find(c.from);
    ASSERT_NE(at, std::string::npos);
    job.replace(at, std::string(c.from).size(), c.to);
    const korv::test::Scratch_Dir dir("pdf_unreadable");
    write_file((dir.path / "ni.klf").string(), job);
    const korv::test::Program_Run r = run_program(PAIRDIST_EXE, {"ni", "calc"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(head + c.reason + " => Pairdist aborted! \n"), std::string::npos) << r.output;
  }
  const korv::test::Scratch_Dir dir("pdf_unreadable");
  write_file((dir.path / "ni.klf").string(), "");
  const korv::test::Program_Run r = run_program(PAIRDIST_EXE, {"ni", "calc"}, dir.path);
  EXPECT_EQ(r.status, 1);
  const size_t at = r.output.find(head + " => Pairdist aborted! \n");
  ASSERT_NE(at, std::string::npos) << r.output;
  const size_t start = r.output.rfind('\n', at - 1) + 1;
  const std::string loader = r.output.substr(start, at - start);
  EXPECT_NE(loader.find("ni.klf"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(loader, at), std::string::npos) << r.output;
}

// A blank answer to the prompt stops the program at once, without a word
// after the prompt; the prompt leaves the cursor on its line.
TEST(PdfFiles, BlankAnswerAtThePromptStopsSilently) {
  const korv::test::Scratch_Dir dir("pdf_prompt");
  const korv::test::Program_Run r = korv::test::run_program(PAIRDIST_EXE, {}, dir.path, {}, "\n");
  EXPECT_EQ(r.status, 1) << r.output;
  const std::string prompt = " => Code of the file xx.klf (give xx): ";
  ASSERT_GE(r.output.size(), prompt.size()) << r.output;
  EXPECT_EQ(r.output.substr(r.output.size() - prompt.size()), prompt) << r.output;
}

// The answer to the prompt is the code as typed: no extension is cut from
// it and a leading blank stays part of the name, so that with ni.klf in
// the folder " ni" and "ni.klf" name files that are not there.
TEST(PdfFiles, PromptAnswerIsTheCodeAsTyped) {
  const korv::test::Scratch_Dir dir("pdf_prompt");
  write_file((dir.path / "ni.klf").string(), example());
  korv::test::expect_folder_kept(PAIRDIST_EXE, {}, dir.path, 1, " =>  File:  ni.klf doesn't exist!\n", {}, " ni\n");
  korv::test::expect_folder_kept(PAIRDIST_EXE, {}, dir.path, 1, " =>  File: ni.klf.klf doesn't exist!\n", {},
                                 "ni.klf\n");
}

// Copies of the example with a hostile or missing value: refused with the
// file and line, status 1, the folder and its older results as they were.
TEST(PdfFiles, HostileJobsAreRefusedWithTheirLine) {
  const std::string qmax = "QMAX beyond the range of a real (file ni.klf, line 9)";
  const std::string no_data =
      "Pattern 1 has no PDFGETFILE line: no experimental data file to read (give one, or run with 'calc')";
  struct Case {
    const char* what;
    const char* from;  // replaced in the example; "" keeps it whole
    const char* to;
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {"QMAX beyond a float", "QMAX   26.0", "QMAX   1e308", {"ni", "calcp"}, qmax},
      {"QMAX far below", "QMAX   26.0", "QMAX   -1e308", {"ni", "calcp"}, qmax},
      {"a range of 1.6e9 points", "PDF_RANGE  0.5  0.01  20.0", "PDF_RANGE  0.5  0.01  16777216", {"ni", "calc"},
       "PDF_RANGE of more than 10000000 points (file ni.klf, line 6)"},
      {"a range to 1e30", "PDF_RANGE  0.5  0.01  20.0", "PDF_RANGE  -1e30  0.01  20.0", {"ni", "calc"},
       "PDF_RANGE of more than 10000000 points (file ni.klf, line 6)"},
      // (r_min 5000 above r_max 20: no point, and an empty grid indexed)
      {"a range reversed", "PDF_RANGE  0.5  0.01  20.0", "PDF_RANGE  5000.0  0.01  20.0", {"ni", "calc"},
       "PDF_RANGE needs r_min not above r_max (file ni.klf, line 6)"},
      // (a step of 1e39 read as Infinity made a grid of NaN)
      {"a step beyond a real", "PDF_RANGE  0.5  0.01  20.0", "PDF_RANGE  0.5  1e39  20.0", {"ni", "calc"},
       "PDF_RANGE numbers beyond the range of a real (file ni.klf, line 6)"},
      // Some 1e10 lattice points within 5000 A of a 3.524 A cell (4/3 pi
      // 5000^3 / 3.524^3), some 1e9 along the b edge of 3.5e-7 A: hours.
      {"a range to 5000 A", "PDF_RANGE  0.5  0.01  20.0", "PDF_RANGE  0.5  0.01  5000", {"ni", "calc"},
       "The lattice translations of phase 1 within the PDF range pass "},
      // (an edge of 3.5e-7 A ran for hours; one of 1e38 A had the lattice
      // translations overflow)
      {"a cell edge of 3.5e-7 A", "CELL   3.524 3.524", "CELL   3.524 3.524e-07", {"ni", "calc"},
       "The lattice translations of phase 1 within the PDF range pass "},
      {"a cell edge of 1e38", "CELL   3.524 3.524", "CELL   3.524 1e38", {"ni", "calc"},
       "The lattice translations of phase 1 within the PDF range pass "},
      // 1e39 read as Infinity; 3e38 g/cm^3 makes -4 pi rho0 r at 20 A beyond a real
      {"a density of 1e39", "SPGR   F m -3 m", "SPGR   F m -3 m\nDNS 1e39", {"ni", "calc"},
       "DNS beyond the range of a real (file ni.klf, line 14)"},
      {"a density of 3e38", "SPGR   F m -3 m", "SPGR   F m -3 m\nDNS 3e38", {"ni", "calc"},
       "The density of phase 1 puts the density term of G(r) beyond the range of a real (file ni.klf)"},
      {"a Biso of 1e39", "0.0 0.0 0.0  0.45", "0.0 0.0 0.0  1e39", {"ni", "calc"},
       "Error reading parameters of atom:Ni1"},
      {"a fit without PDFGETFILE", "", "", {"ni"}, no_data + " (file ni.klf, line 3)"},
      {"a fit whose PDFGETFILE is commented out", "QMAX   26.0", "QMAX   26.0\n! PDFGETFILE ni.dat", {"ni"},
       no_data + " (file ni.klf, line 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string job = example();
    if (*c.from != '\0') {
      const size_t at = job.find(c.from);
      ASSERT_NE(at, std::string::npos);
      job.replace(at, std::string(c.from).size(), c.to);
    }
    const korv::test::Scratch_Dir dir("pdf_hostile");
    older_results(dir.path);
    write_file((dir.path / "ni.klf").string(), job);
    const korv::test::Program_Run r = expect_only_the_listing(c.args, dir.path, 1, c.said);
    EXPECT_NE(r.output.find("Pairdist aborted"), std::string::npos) << r.output;
  }
  // The second of two patterns has no data file: its read (no format word
  // and no range given: a text file of columns over 0 to 0 A) fails, and
  // the reason after the message names its number and line.
  const korv::test::Scratch_Dir dir("pdf_second");
  refinement_job(dir.path, "ni.dat", "");
  std::string job = read_file((dir.path / "ni.klf").string());
  job.insert(job.find("PHASE_1"), "PATTERN_2 1.0\nTITLE second\n");
  write_file((dir.path / "ni.klf").string(), job);
  const korv::test::Program_Run r = expect_only_the_listing(
      {"ni"}, dir.path, 1,
      " => Reading the data G(r) (ascii format) file \n => Data is limited to range:    0.000   0.000 for "
      "refinement\n\n => Error reading the PDF experimental data file:\n => Pattern 2 has no PDFGETFILE line: no "
      "experimental data file to read (give one, or run with 'calc') (file ni.klf, line 7)\n => Pairdist aborted! \n");
}

// A QMAX of any size a real holds is taken: beyond the grid's own limit
// (pi / step = 314 1/A for the step of 0.01 A) the termination cuts nothing,
// so G(r) is the one without termination (QMAX 3, which switches it off).
TEST(PdfFiles, AnyQmaxIsTaken) {
  auto run_with = [&](const std::string& qmax, std::string& prf) {
    std::string job = example();
    const size_t at = job.find("QMAX   26.0");
    ASSERT_NE(at, std::string::npos);
    job.replace(at, 11, "QMAX   " + qmax);
    const korv::test::Scratch_Dir dir("pdf_qmax");
    write_file((dir.path / "ni.klf").string(), job);
    const korv::test::Program_Run r = run_program(PAIRDIST_EXE, {"ni", "calc"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.output;
    prf = read_file((dir.path / "ni.prf").string());
  };
  std::string none, big;
  ASSERT_NO_FATAL_FAILURE(run_with("3.0", none));
  ASSERT_FALSE(none.empty());
  for (const char* q : {"1000.5", "1e30"}) {
    SCOPED_TRACE(q);
    ASSERT_NO_FATAL_FAILURE(run_with(q, big));
    EXPECT_EQ(big, none);
  }
}

// A Biso of any size is taken: with B = 1e30 A^2 every peak is spread flat,
// and G(r) is the density term -4 pi rho0 r alone, a line through the
// origin: G(10)/G(5) = 2 and G(5) = -4 pi (4 / 3.524^3) 5 = -5.743.
TEST(PdfFiles, AnyBisoIsTaken) {
  for (const char* b : {"5000", "1e30"}) {
    SCOPED_TRACE(b);
    std::string job = example();
    const size_t at = job.find("0.0 0.0 0.0  0.45");
    ASSERT_NE(at, std::string::npos);
    job.replace(at, 17, std::string("0.0 0.0 0.0  ") + b);
    // No Q damping and no termination: G(r) as summed.
    job.replace(job.find("DAMP   0.03"), 11, "DAMP   0.0");
    job.replace(job.find("QMAX   26.0"), 11, "QMAX   3.0");
    const korv::test::Scratch_Dir dir("pdf_biso");
    write_file((dir.path / "ni.klf").string(), job);
    const korv::test::Program_Run r = run_program(PAIRDIST_EXE, {"ni", "calc"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.output;
    std::istringstream prf(read_file((dir.path / "ni.prf").string()));  // rows after the header lines
    double g5 = 0.0, g10 = 0.0;
    for (std::string line; std::getline(prf, line);) {
      std::istringstream in(line);
      double rr, obs, sig, calc;
      if (!(in >> rr >> obs >> sig >> calc)) continue;
      EXPECT_TRUE(std::isfinite(calc)) << line;
      if (std::abs(rr - 5.0) < 1e-4) g5 = calc;
      if (std::abs(rr - 10.0) < 1e-4) g10 = calc;
    }
    if (std::string(b) == "1e30") {
      EXPECT_NEAR(g5, -4.0 * 3.141592653589793 * 4.0 / std::pow(3.524, 3) * 5.0, 1e-3);
      EXPECT_NEAR(g10 / g5, 2.0, 1e-4);
    }
  }
}

// Densities given, one within the F9.6 of the listing and two beyond it:
// the screen shows each whole, never as stars.
TEST(PdfFiles, GivenDensitiesAreShownWhole) {
  const struct {
    const char* dns;
    const char* said;
  } cases[] = {{"8.908", "8.908000 g/cm^3"}, {"150", "150.000000 g/cm^3"}, {"999.5", "999.500000 g/cm^3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dns);
    std::string job = example();
    const size_t at = job.find("SPGR   F m -3 m");
    ASSERT_NE(at, std::string::npos);
    job.insert(at, std::string("DNS ") + c.dns + "\n");
    const korv::test::Scratch_Dir dir("pdf_density");
    write_file((dir.path / "ni.klf").string(), job);
    const korv::test::Program_Run r = run_program(PAIRDIST_EXE, {"ni", "calc"}, dir.path);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(std::string(" => The Mass Density of the compound is  ") + c.said), std::string::npos)
        << r.output;
  }
}

TEST(PdfFiles, AFailedWriteKeepsTheOlderFiles) {
  const korv::test::Scratch_Dir dir("pdf_full");
  write_file((dir.path / "ni.klf").string(), example());
  older_results(dir.path);
  const auto before = folder_files(dir.path);
  // Nothing fits: every older file stays, the status says so.
  korv::test::Program_Run r = run_program(PAIRDIST_EXE, {"ni", "calcp"}, dir.path, {korv::test::write_fault(0)});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("No space left on device"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Finished"), std::string::npos) << r.output;
  EXPECT_EQ(folder_files(dir.path), before);
  // 4.2 kB: the pair list (4.1 kB) is written whole; the calculated G(r)
  // (80 kB) and the listing (4.4 kB) fail, and they and the later files stay
  // as they were.
  r = run_program(PAIRDIST_EXE, {"ni", "calcp"}, dir.path, {korv::test::write_fault(4200)});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("Error writing the file: ni_cmp_gr.dat"), std::string::npos) << r.output;
  const auto after = folder_files(dir.path);
  for (const char* f : {"ni_pdf.out", "ni.prf", "ni_cmp_gr.dat", "ni_new.klf"}) EXPECT_EQ(after.at(f), before.at(f)) << f;
  EXPECT_EQ(after.at("ni_pairs.lst").rfind("# List of generated pairs", 0), 0u);
  EXPECT_EQ(after.size(), before.size());  // no temporary file left
}

TEST(PdfFiles, AKilledRunLeavesTheOldOrTheWholeNewFile) {
  const korv::test::Scratch_Dir dir("pdf_killed");
  write_file((dir.path / "ni.klf").string(), example());
  ASSERT_EQ(run_program(PAIRDIST_EXE, {"ni", "calcp"}, dir.path).status, 0);
  std::vector<std::string> clean;
  for (const std::string& f : calc_outputs) clean.push_back(read_file((dir.path / f).string()));
  for (const long long limit : {0LL, 1000LL, 50000LL}) {
    SCOPED_TRACE(limit);
    older_results(dir.path);
    const korv::test::Program_Run r =
        run_program(PAIRDIST_EXE, {"ni", "calcp"}, dir.path, {korv::test::write_fault(limit, true)});
    EXPECT_EQ(r.status, 128 + 9) << r.output;
    for (size_t i = 0; i < calc_outputs.size(); ++i) {
      const std::string now = read_file((dir.path / calc_outputs[i]).string());
      EXPECT_TRUE(now == "earlier " + calc_outputs[i] + "\n" || now == clean[i]) << calc_outputs[i];
    }
  }
}

TEST(PdfFiles, TheRefinedJobIsReplacedWholeOrNotAtAll) {
  const korv::test::Scratch_Dir dir("pdf_refined");
  write_file((dir.path / "ni.klf").string(), example());
  pdf::PDF_Job_Type job;
  const pdf::PDF_Job_Status st = pdf::Read_PDF_Job_File((dir.path / "ni").string(), "KLF", job, {});
  ASSERT_TRUE(st.ok) << st.message;
  const std::string name = (dir.path / "ni_new.klf").string();
  write_file(name, "earlier refined job\n");
  std::string message;
  korv::io::set_write_fault(100);
  EXPECT_FALSE(pdf::Write_Refined_KLF(job, name, 1.5f, message));
  korv::io::set_write_fault(-1);
  EXPECT_NE(message.find("cannot write " + name + ": No space left on device"), std::string::npos) << message;
  EXPECT_EQ(read_file(name), "earlier refined job\n");
  ASSERT_TRUE(pdf::Write_Refined_KLF(job, name, 1.5f, message)) << message;
  EXPECT_NE(read_file(name).find("PHASE_01"), std::string::npos);
  // A file that cannot be opened for writing (a folder, a folder that is
  // not there): the open message and the name alone.
  fs::create_directory(dir.path / "a folder.klf");
  for (const fs::path& p : {dir.path / "a folder.klf", dir.path / "no such folder" / "x_new.klf"}) {
    SCOPED_TRACE(p.string());
    EXPECT_FALSE(pdf::Write_Refined_KLF(job, p.string(), 1.5f, message));
    EXPECT_EQ(message, "Error opening the file: " + p.string());
  }
}

TEST(PdfFiles, CodesThroughFoldersAsUsersNameThem) {
  const korv::test::Scratch_Dir dir("pdf_paths");
  fs::path deep = dir.path;
  for (int i = 0; i < 6; ++i) deep /= std::string(50, static_cast<char>('a' + i));
  struct Case {
    const char* what;
    fs::path folder;   // where the job lies
    fs::path run_in;   // where the program starts
    std::string code;  // as typed
  } cases[] = {
      {"a folder with a dot, a blank and an umlaut", dir.path / "run.1 Jürgen", dir.path, "run.1 Jürgen/ni.klf"},
      {"a folder named with _new", dir.path / "fits_new.d", dir.path, "fits_new.d/ni"},
      {"a relative code from a sister folder", dir.path / "data.v2", dir.path / "other", "../data.v2/ni"},
      {"an absolute path of over 300 characters", deep, dir.path, (deep / "ni").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(c.folder);
    fs::create_directories(c.run_in);
    write_file((c.folder / "ni.klf").string(), example());
    const auto around = folder_files(dir.path);
    const korv::test::Program_Run r = run_program(PAIRDIST_EXE, {c.code, "calcp"}, c.run_in);
    EXPECT_EQ(r.status, 0) << r.output;
    // The four outputs beside the job, and no other file anywhere.
    for (const std::string& f : calc_outputs) EXPECT_TRUE(fs::is_regular_file(c.folder / f)) << f;
    EXPECT_EQ(folder_files(dir.path).size(), around.size() + calc_outputs.size());
  }
}

}  // namespace pdf_files_test
