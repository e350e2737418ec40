// The folder name every test's files are made under: a hyphen, a dot, a
// blank and a non-ASCII letter, as the folders users keep their work in have
// them.  The test main puts each source's working directory and the run's
// temporary directory (TMPDIR, so scratch_directory and the programs a test
// starts) under a folder of this name, so a reader or writer that takes a
// name apart at the wrong hyphen, dot or blank fails its tests.
#pragma once

namespace korv::test {

inline constexpr const char* user_folder_name = "run-1.2 M\xC3\xBCller";

}  // namespace korv::test
