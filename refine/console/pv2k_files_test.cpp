// pv2k and the user's files: a start that fails writes nothing, a write
// that fails (a full disk) or is killed leaves the older file whole and the
// status says so, no output is written over a file the run reads, names
// keep the blanks, dots and letters of their folders and code, the two
// profile CIFs of patterns sharing a data-file code are two files, and the
// control file written back keeps the comment lines of its head.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace pv2k_files_test {

namespace fs = std::filesystem;
using Folder = std::map<std::string, std::string>;

const fs::path example = fs::path(KORV_EXAMPLES_DIR) / "lamno3";

korv::test::Program_Run pv2k(const fs::path& folder, const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& env = {}) {
  return korv::test::run_program(PV2K_EXE, args, folder, env);
}

// The single-pattern example (the control file, its data) in folder, the
// control file named code.pcr.
void copy_example(const fs::path& folder, const std::string& code = "lamno3") {
  fs::create_directories(folder);
  fs::copy_file(example / "lamno3.pcr", folder / (code + ".pcr"), fs::copy_options::overwrite_existing);
  fs::copy_file(example / "LaMnO3_50k.gsas", folder / "LaMnO3_50k.gsas", fs::copy_options::overwrite_existing);
}

std::string text_of(const fs::path& file) { return korv::test::read_file(file.string()); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The names of a folder's files (subfolders included).
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : korv::test::folder_files(folder)) names.insert(name);
  return names;
}

// A failed start leaves the folder as it was, but for the listing and
// summary of a control file that opens and then does not read: the run
// begins them before reading it (banner, date and the code).  The other
// outputs of earlier runs stay.  (A missing control file with a log word,
// and a series without its control file, write their log first: the run's
// message goes there.)
TEST(Pv2kFiles, FailedStartsLeaveTheFolderAsItWas) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;         // -1: any failure
    const char* begun;  // the code whose listing and summary are begun
  } cases[] = {
      {"no argument (nothing typed)", {}, -1, nullptr},
      {"--help", {"--help"}, 0, nullptr},
      {"a missing code", {"nosuch", "LaMnO3_50k.gsas"}, -1, nullptr},
      {"an empty control file", {"empty", "LaMnO3_50k.gsas"}, -1, "empty"},
      {"a control file of its title alone", {"title", "LaMnO3_50k.gsas"}, -1, "title"},
  };
  const korv::test::Scratch_Dir dir("pv2k_failed_starts");
  copy_example(dir.path);
  korv::test::write_file((dir.path / "empty.pcr").string(), "");
  korv::test::write_file((dir.path / "title.pcr").string(), "COMM a job not written yet\n! a note\n");
  // the outputs of earlier runs beside them
  for (const char* code : {"nosuch", "empty", "title", "lamno3"})
    for (const char* ext : {".out", ".sum", ".log", ".prf", "_debug.inf", "_init_save.pcr"})
      korv::test::write_file((dir.path / (std::string(code) + ext)).string(),
                             std::string("an earlier run's ") + code + ext + "\n");
  Folder before = korv::test::folder_files(dir.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Program_Run r = pv2k(dir.path, c.args);
    if (c.status < 0) {
      EXPECT_NE(r.status, 0) << r.output;
    } else {
      EXPECT_EQ(r.status, c.status) << r.output;
    }
    Folder after = korv::test::folder_files(dir.path);
    if (c.begun != nullptr) {
      for (const char* ext : {".out", ".sum"}) {
        const std::string name = std::string(c.begun) + ext, text = after[name];
        EXPECT_NE(text.find("** PROGRAM Pravelin.2k (Version 6.10 - Nov2017-KXT TMW) **"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string(" => PCR file code: ") + c.begun + "\n"), std::string::npos) << text;
        before[name] = text;
      }
    }
    EXPECT_EQ(after, before) << r.output;
  }
}

// A code typed at the prompt names its control file as typed: run.v2 is
// run.v2.pcr, and run.pcr beside it is not run in its place.
TEST(Pv2kFiles, CodeTypedAtThePromptIsNotCutAtItsDot) {
  const korv::test::Scratch_Dir dir("pv2k_typed_code");
  copy_example(dir.path, "run");
  const Folder before = korv::test::folder_files(dir.path);
  const korv::test::Program_Run r = korv::test::run_program(PV2K_EXE, {}, dir.path, {}, "run.v2\n");
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "  ==> Give the code of the files (xx for xx.pcr): ")) << r.output;
  EXPECT_TRUE(contains(r.output, " => Error opening file: run.v2.pcr")) << r.output;
  EXPECT_EQ(korv::test::folder_files(dir.path), before) << r.output;  // no run.out, no run.sum
}

// The multi-pattern layout names the pattern in the error of a calculation
// of intensities with a profile-matching phase, also when the job has one
// pattern (examples/lamno3/lamno3_multi.pcr, its pattern turned into a
// calculation, Job 3, and its first phase into profile matching, Jbt 2).
TEST(Pv2kFiles, MultiPatternLayoutNamesThePatternOfAnError) {
  const korv::test::Scratch_Dir dir("pv2k_multi_error");
  std::string pcr = text_of(example / "lamno3_multi.pcr");
  auto replace = [&](const std::string& from, const std::string& to) {
    const size_t at = pcr.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    pcr.replace(at, from.size(), to);
  };
  replace("\n   1   7  -5   2   0", "\n   3   7  -5   2   0");
  replace("\n   4   0   0   0   0   0   0        967.3668", "\n   4   0   0   2   0   0   0        967.3668");
  korv::test::write_file((dir.path / "job.pcr").string(), pcr);
  fs::copy_file(example / "LaMnO3_50k.gsas", dir.path / "LaMnO3_50k.gsas");
  const korv::test::Program_Run r = pv2k(dir.path, {"job", "LaMnO3_50k.gsas"});
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(contains(r.output, "  ERROR: You are trying to perform a calculation of intensities without atoms for phase "
                                 " 1 and pattern # 1\n"))
      << r.output;
}

// Inputs that are no regular files (a FIFO, a folder, an endless device):
// refused with their names, the FIFO never opened, nothing written.
TEST(Pv2kFiles, InputsThatAreNoFilesAreRefused) {
  const korv::test::Scratch_Dir dir("pv2k_not_files");
  korv::test::expect_not_files_refused(PV2K_EXE, dir.path, ".pcr", [](const std::string& name) {
    return std::vector<std::string>{name, "LaMnO3_50k.gsas"};
  });
}

// The windowed program started on control files that are no regular files,
// or whose first byte does not read: refused in a box naming the file and
// why, the FIFO never opened (it hung the program), nothing written but,
// for a file that opens and then does not read, the listing and summary
// the run began before reading it.
TEST(Pv2kFiles, TheWindowedProgramRefusesControlFilesThatDoNotRead) {
  const korv::test::Scratch_Dir dir("wpv2k_not_files");
  const korv::test::Unreadable_Inputs bad(dir.path, ".pcr");
  korv::test::write_file((dir.path / "script.txt").string(), "answer ok\nclose\n");
  for (const auto& c : bad.inputs) {
    SCOPED_TRACE(c.name);
    fs::remove(dir.path / "log.txt");
    const auto before = korv::test::folder_files(dir.path);
    const std::string code = c.name.substr(0, c.name.size() - 4);
    const korv::test::Program_Run r = korv::test::run_program(WPV2K_EXE, {"--record", "script.txt", "log.txt", code},
                                                              dir.path, {korv::test::time_limit(30)});
    const std::string log = korv::test::read_file((dir.path / "log.txt").string());
    EXPECT_NE(log.find("! Error opening the " + c.name + " file ! (" + c.reason + ")"), std::string::npos)
        << log << r.output;
    auto after = korv::test::folder_files(dir.path);
    after.erase("log.txt");
    for (const char* ext : {".out", ".sum"}) {
      const auto begun = after.find(code + ext);
      if (begun == after.end()) continue;
      EXPECT_NE(begun->second.find(" => PCR file code: " + code + "\n"), std::string::npos) << begun->second;
      after.erase(begun);
    }
    EXPECT_EQ(after, before);
  }
  EXPECT_FALSE(bad.fifo.opened());
}

// The outputs that a full disk keeps from being written say why, as the
// system says it (the windowed program's box said "write error").
TEST(Pv2kFiles, AFullDiskIsSaidWithTheSystemsReason) {
  const korv::test::Scratch_Dir dir("pv2k_full_reason");
  copy_example(dir.path);
  const korv::test::Program_Run r = pv2k(dir.path, {"lamno3", "LaMnO3_50k.gsas"}, {korv::test::write_fault(0)});
  EXPECT_NE(r.status, 0) << r.output;
  for (const char* f : {"lamno3.out", "lamno3.sum"})
    EXPECT_TRUE(contains(r.output, std::string("cannot write ") + f + ": No space left on device")) << f << "\n"
                                                                                                    << r.output;
  EXPECT_FALSE(contains(r.output, ": write error")) << r.output;
}

// A full disk: every file the run replaces fails once it passes the limit
// (0 bytes: every file).  The older control file, listing and summary stay
// byte for byte, the screen names the files, then the end line, the status
// is a failure, no temporary file is left.
TEST(Pv2kFiles, FullDiskKeepsTheOlderFilesAndFails) {
  const korv::test::Scratch_Dir dir("pv2k_full_disk");
  const fs::path first = dir.path / "first run";
  copy_example(first);
  const korv::test::Program_Run clean = pv2k(first, {"lamno3", "LaMnO3_50k.gsas"});
  ASSERT_EQ(clean.status, 0) << clean.output;
  const Folder older = korv::test::folder_files(first);
  ASSERT_TRUE(older.count("lamno3.out") && older.count("lamno3.sum") && older.count("lamno3_ph2.mstf"));
  struct Case {
    long long limit;
    std::vector<std::string> kept;  // the files longer than the limit
  } cases[] = {
      {0, {"lamno3.pcr", "lamno3.out", "lamno3.sum", "lamno3.prf", "lamno3_ph2.mstf"}},
      {4000, {"lamno3.pcr", "lamno3.out", "lamno3.sum", "lamno3.prf", "lamno3_ph2.mstf"}},
      {100000, {"lamno3.out", "lamno3.prf"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const fs::path folder = dir.path / ("limit " + std::to_string(++n));
    fs::copy(first, folder, fs::copy_options::recursive);
    const korv::test::Program_Run r = pv2k(folder, {"lamno3", "LaMnO3_50k.gsas"}, {korv::test::write_fault(c.limit)});
    EXPECT_NE(r.status, 0) << r.output;
    // the end line follows the lines that name the files not written
    const std::vector<std::string> lines = korv::test::split_lines(r.output, true);
    ASSERT_GE(lines.size(), 2u) << r.output;
    EXPECT_EQ(lines.back(), " => END") << r.output;
    EXPECT_EQ(lines[lines.size() - 2], " => The run could not write every file: the files named are left as they were")
        << r.output;
    const Folder after = korv::test::folder_files(folder);
    for (const std::string& f : c.kept) {
      EXPECT_EQ(after.at(f), older.at(f)) << f;
      EXPECT_TRUE(contains(r.output, "cannot write " + f)) << f << "\n" << r.output;
    }
    EXPECT_EQ(names_in(folder), names_in(first));  // no temporary file left, nothing new
    if (c.limit == 0) {
      EXPECT_EQ(after, older);
    }
  }
}

// Killed while it writes: the control file is the older one or the new one
// whole (the one a run that is not killed writes), the listing is absent or
// whole.
TEST(Pv2kFiles, KilledRunLeavesTheOldOrTheWholeNewControlFile) {
  const korv::test::Scratch_Dir dir("pv2k_killed");
  const fs::path reference = dir.path / "reference";
  copy_example(reference);
  ASSERT_EQ(pv2k(reference, {"lamno3", "LaMnO3_50k.gsas"}).status, 0);
  const std::string old_pcr = text_of(example / "lamno3.pcr");
  const std::string new_pcr = text_of(reference / "lamno3.pcr");
  ASSERT_NE(old_pcr, new_pcr);
  int n = 0;
  for (const long long limit : {100LL, 5000LL, 50000LL, 150000LL}) {
    SCOPED_TRACE(limit);
    const fs::path folder = dir.path / ("kill " + std::to_string(++n));
    copy_example(folder);
    const korv::test::Program_Run r = pv2k(folder, {"lamno3", "LaMnO3_50k.gsas"}, {korv::test::write_fault(limit, true)});
    EXPECT_EQ(r.status, 128 + 9) << r.output;
    const std::string pcr = text_of(folder / "lamno3.pcr");
    EXPECT_TRUE(pcr == old_pcr || pcr == new_pcr) << pcr.size() << " bytes";
    if (fs::exists(folder / "lamno3.out")) {
      EXPECT_TRUE(contains(text_of(folder / "lamno3.out"), " => Run finished at:"));
    }
  }
}

// Mended: a data file named like the structure-factor, drawing or trace
// file of the run, or named by another path to the listing, was written
// over.  Each is refused before anything is written.
TEST(Pv2kFiles, DataNamedLikeAnOutputIsRefused) {
  const korv::test::Scratch_Dir dir("pv2k_data_named_like_outputs");
  copy_example(dir.path);
  const std::vector<std::string> names = {"lamno3_ph2.mstf", "lamno32.mcif", "lamno3_debug.inf", "lamno31.lvs",
                                          (dir.path / "lamno3.out").string(), "./lamno3.sum"};
  for (const std::string& data : names) {
    SCOPED_TRACE(data);
    const fs::path file = fs::path(data).is_absolute() ? fs::path(data) : dir.path / data;
    fs::copy_file(example / "LaMnO3_50k.gsas", file, fs::copy_options::overwrite_existing);
    const Folder before = korv::test::folder_files(dir.path);
    const korv::test::Program_Run r = pv2k(dir.path, {"lamno3", data});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(contains(r.output, "is named like a file the run writes: refused, nothing written")) << r.output;
    EXPECT_EQ(korv::test::folder_files(dir.path), before);
    fs::remove(file);
  }
}

// Mended: a code in a folder with a blank lost the blank in the name of its
// magnetic structure-factor file (the file was not written).  The job in a
// folder with a dot, a blank and a non-ASCII letter, run from the folder
// above it; the job under a path of more than 300 characters; a code with
// a dot of its own: each writes the files a plain run writes, named the
// same way, in the job's folder and nowhere else.
TEST(Pv2kFiles, NamesKeepTheBlanksDotsAndLettersOfFoldersAndCodes) {
  const korv::test::Scratch_Dir dir("pv2k_names");
  const fs::path plain = dir.path / "plain";
  copy_example(plain);
  ASSERT_EQ(pv2k(plain, {"lamno3", "LaMnO3_50k.gsas"}).status, 0);
  const std::set<std::string> plain_names = names_in(plain);
  ASSERT_TRUE(plain_names.count("lamno3_ph2.mstf") && plain_names.count("lamno32.mcif"));
  std::string deep = "cases/deep";
  while (deep.size() < 300) deep += "/a folder." + std::to_string(deep.size()) + " of the tree ü";
  struct Case {
    const char* what;
    std::string folder;  // the job's folder, under the root
    std::string code;    // the control file's code there
  } cases[] = {
      {"a dot, a blank and a letter", "cases/my run.v2/Müller", "lamno3"},
      {"a path of more than 300 characters", deep, "lamno3"},
      {"a code with a dot", "cases/dotted", "lamno3.v2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path job = dir.path / c.folder;
    copy_example(job, c.code);
    const std::string code = c.folder + "/" + c.code;
    ASSERT_GT(code.size(), c.code.size());
    const korv::test::Program_Run r = pv2k(dir.path, {code, c.folder + "/LaMnO3_50k.gsas"});
    ASSERT_EQ(r.status, 0) << r.output;
    std::set<std::string> expected;
    for (std::string name : plain_names) {
      if (name.starts_with("lamno3")) name = c.code + name.substr(6);
      expected.insert(name);
    }
    EXPECT_EQ(names_in(job), expected);
    for (const auto& name : names_in(dir.path))
      EXPECT_TRUE(name.starts_with("plain/") || name.starts_with("cases/")) << name;
    fs::remove_all(dir.path / "cases");
  }
}

// Mended: in a job of two patterns whose data files share a code
// (lm.gsas and lm.xy), both profile CIFs went to lm_prof.cif, the second
// over the first.  Each pattern now has its own, its number in the name.
TEST(Pv2kFiles, PatternsSharingADataCodeGetAProfileCifEach) {
  const korv::test::Scratch_Dir dir("pv2k_profile_cifs");
  std::string pcr = text_of(example / "lamno3_two.pcr");
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"\nLaMnO3_50k.gsas\n", "\nlm.gsas\n"},
           {"\nLaMnO3_50k_esd.xy\n", "\nlm.xy\n"},
           {"!Mat Pcr NLI Rpa Sym Sho\n   0   1   0   0   0   1\n", "!Mat Pcr NLI Rpa Sym Sho\n   0   1   0  -1   0   1\n"}}) {
    const auto at = pcr.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    pcr.replace(at, from.size(), to);
  }
  korv::test::write_file((dir.path / "two.pcr").string(), pcr);
  fs::copy_file(example / "LaMnO3_50k.gsas", dir.path / "lm.gsas");
  fs::copy_file(example / "LaMnO3_50k_esd.xy", dir.path / "lm.xy");
  const korv::test::Program_Run r = pv2k(dir.path, {"two"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(fs::exists(dir.path / "lm_prof.cif"));
  for (int p : {1, 2}) {
    SCOPED_TRACE(p);
    const std::string cif = text_of(dir.path / ("lm_prof_" + std::to_string(p) + ".cif"));
    EXPECT_TRUE(contains(cif, "# Powder diffraction pattern number   " + std::to_string(p) + "\n")) << cif.substr(0, 300);
  }
}

// Mended: the control file written back lost the description in comment
// lines at its head (60 comment lines became 47 on the example).  Every
// comment line before the first data line stays, in its order, after the
// program's own lines, and a second run writes a file of the same length.
TEST(Pv2kFiles, ControlFileKeepsTheCommentsOfItsHead) {
  const korv::test::Scratch_Dir dir("pv2k_head_comments");
  copy_example(dir.path);
  const std::vector<std::string> original = korv::test::read_lines((example / "lamno3.pcr").string());
  std::vector<std::string> head;
  for (size_t i = 1; i < original.size() && original[i].starts_with("!"); ++i)
    if (!original[i].starts_with("! Current global Chi2")) head.push_back(original[i]);
  ASSERT_GT(head.size(), 20u);
  size_t first_length = 0;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(pv2k(dir.path, {"lamno3", "LaMnO3_50k.gsas"}).status, 0);
    const std::vector<std::string> written = korv::test::read_lines((dir.path / "lamno3.pcr").string());
    ASSERT_GT(written.size(), head.size() + 2);
    EXPECT_EQ(written[0], original[0]);
    EXPECT_TRUE(written[1].starts_with("! Current global Chi2 (Bragg contrib.) ="));
    EXPECT_EQ(std::vector<std::string>(written.begin() + 2, written.begin() + 2 + static_cast<long>(head.size())), head);
    EXPECT_FALSE(written[2 + head.size()].starts_with("!"));  // the job line follows
    if (run == 1) first_length = written.size();
    EXPECT_EQ(written.size(), first_length);
  }
}

// A value too wide for the field the control file is written back in is
// read and refined, and written back whole after a blank: the example's
// asymmetry limit of 180 degrees as 123456 (F8.2 holds 99999.99; every
// angle lies below either) refines as the example does and reads back.
TEST(Pv2kFiles, ValueTooWideForItsFieldIsWrittenBackWhole) {
  const korv::test::Scratch_Dir dir("pv2k_too_wide");
  copy_example(dir.path);
  const std::string line = " 1.540300 1.540300  0.00000   60.000 10.0000  0.0000  0.0000  180.00    0.0000  0.0000";
  std::string pcr = text_of(dir.path / "lamno3.pcr");
  ASSERT_NE(pcr.find(line), std::string::npos);
  pcr.replace(pcr.find(line), line.size(),
              " 1.540300 1.540300  0.00000   60.000 10.0000  0.0000  0.0000 123456.0    0.0000  0.0000");
  pcr.replace(pcr.find("\n 30  0.10"), 11, "\n  2  0.10");
  korv::test::write_file((dir.path / "lamno3.pcr").string(), pcr);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const korv::test::Program_Run r = pv2k(dir.path, {"lamno3", "LaMnO3_50k.gsas"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(contains(r.output, "does not fit")) << r.output;
    const std::string written = text_of(dir.path / "lamno3.pcr");
    EXPECT_TRUE(contains(written, "  0.0000  0.0000 123456.00    0.0000  0.0000")) << written;
    EXPECT_FALSE(contains(written, "**")) << written;
  }
}

// Free text is written back as it was read: a title, a phase name or a head
// comment holding a digit and a hyphen ("11-BM", "5-300K", "2.5-32") is no
// pair of numbers run together, and the run ends normally (the title
// stopped every run that writes its control file back before cycle 1).
TEST(Pv2kFiles, FreeTextIsWrittenBackAsItWasRead) {
  struct Case {
    const char* what;
    std::string title, phase, comment;
  };
  const std::vector<Case> cases = {
      {"beamline and wavelength", "COMM NAC + CaF2, 11-BM 0.413909 A", "Fluorapatite 11-BM", "! 11-BM 0.413909 A"},
      {"a range of numbers", "COMM 2.5-32", "2.5-32 degrees", "! 2.5-32 2.000-3.000"},
      {"a temperature range", "COMM 5-300K", "Fluorapatite 5-300K", "! 5-300K"},
      {"numbers only, no COMM", "1.500-2.250 0.00000167.75000", "1.500-2.250 0.00000167.75000", "! 1-2"},
  };
  const std::string pcr0 = text_of(fs::path(KORV_TEST_DATA_DIR) / "fap_first.pcr");
  const std::string old_title = "COMM Fluorapatite Ca5(PO4)3F, Cu K-alpha1/2, Bragg-Brentano: measured-data check, first stage";
  const std::string old_phase = "\nFluorapatite Ca5(PO4)3F\n", old_comment = "\n!\n! Start:";
  ASSERT_EQ(pcr0.rfind(old_title, 0), 0u);
  ASSERT_NE(pcr0.find(old_phase), std::string::npos);
  ASSERT_NE(pcr0.find(old_comment), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Scratch_Dir dir("pv2k_free_text");
    std::string pcr = c.title + pcr0.substr(old_title.size());
    pcr.replace(pcr.find(old_phase), old_phase.size(), "\n" + c.phase + "\n");
    pcr.replace(pcr.find(old_comment), old_comment.size(), "\n" + c.comment + "\n! Start:");
    pcr.replace(pcr.find("\n 30  0.10"), 11, "\n  3  0.10");  // three cycles do
    korv::test::write_file((dir.path / "job.pcr").string(), pcr);
    fs::copy_file(fs::path(KORV_TEST_DATA_DIR) / "fap.xra", dir.path / "job.dat");
    const korv::test::Program_Run run = pv2k(dir.path, {"job", "job.dat"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(contains(run.output, "does not fit the field")) << run.output;
    const std::vector<std::string> written = korv::test::read_lines((dir.path / "job.pcr").string());
    ASSERT_GT(written.size(), 10u);
    EXPECT_EQ(written[0], c.title);
    EXPECT_NE(std::find(written.begin(), written.end(), c.phase), written.end());
    EXPECT_NE(std::find(written.begin(), written.end(), c.comment), written.end());
  }
}

}  // namespace pv2k_files_test
