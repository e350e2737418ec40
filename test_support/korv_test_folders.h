// The folder name every test's files are made under: a hyphen, a dot, a
// blank, a single quote and a non-ASCII letter, as the folders users keep
// their work in have them.  The test main puts each source's working
// directory and the run's temporary directory (TMPDIR, so scratch_directory
// and the programs a test starts) under a folder of this name, so a reader or writer that takes a
// name apart at the wrong hyphen, dot or blank, or a command line that puts
// a name in quotes without escaping its own quote, fails its tests.
#pragma once

namespace korv::test {

inline constexpr const char* user_folder_name = "run-1.2 M\xC3\xBCl'ler";

}  // namespace korv::test
