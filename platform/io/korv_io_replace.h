// Files written anew without losing the old one.
//
// Every file the suite writes over (job, control, settings, listing, report
// and export files) is written whole to a temporary file in its own folder,
// closed with every write and the close checked, and only then renamed over
// the old name.  On any failure the temporary file is removed and the old
// file is left as it was; the reason names the file.  A program killed while
// it writes leaves the old file or the complete new one (and at most a hidden
// ".<name>.<pid>-<n>.tmp" beside it).
//
// A file opened on a unit for writing anew (korv_io_units.h) goes the same
// way: close_unit renames it when every write succeeded.
//
// Targets that are not regular files (a terminal, /dev/null, a pipe) are
// written in place.  A symbolic link is followed: the file it names is
// replaced and the link kept.  A replaced file keeps its permission bits; a
// new one gets those of the user's umask.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace korv::io {

// Writes text as the whole contents of path.  False, with reason ("cannot
// write /data/x.pcr: No space left on device") and the old file untouched,
// on any failure.
bool write_file_replacing(std::string_view path, std::string_view text, std::string& reason);

// Copies from to to, to replaced as write_file_replacing does (a copy onto
// itself leaves the file as it is).  False with reason ("cannot read ...",
// "cannot write ...") on any failure, to untouched; a from that is not a
// regular file is refused before it is opened, as input_file_refusal says.
bool copy_file_replacing(std::string_view from, std::string_view to, std::string& reason);

// A file being written anew.  begin_replacing opens the temporary file;
// replacing_write appends bytes (false once any write has failed);
// commit_replacing closes and renames, abandon_replacing drops the new
// contents.  fp stays valid between begin and commit (reads of a file
// opened for reading and writing go through it).
struct Replacing_File {
  std::string target;     // the name written to (a link's file)
  std::string temporary;  // blank when the target is written in place
  std::FILE* fp = nullptr;
  long long written = 0;
  int error = 0;          // errno of the first failure, 0 while all is well
  long long fault_limit = -1;  // the test hook as it stood at the begin
  bool fault_kill = false;
};

bool begin_replacing(Replacing_File& file, std::string_view path, bool readable, std::string& reason);
bool replacing_write(Replacing_File& file, std::string_view bytes);
bool commit_replacing(Replacing_File& file, std::string& reason);
void abandon_replacing(Replacing_File& file);

// True when path could be opened for writing: an existing file that is no
// folder and that this process may write, or a new name in a folder it may
// write.  Tells a file that cannot be opened at all from one whose writing
// fails later (a full disk).
bool may_open_for_writing(std::string_view path);

// False, with reason ("cannot replace /data/x.pcr: Permission denied"), when
// path names an existing file this process may not write: a read-only file
// is not replaced behind the user's back.
bool may_replace(std::string_view path, std::string& reason);

// Why path cannot be written anew, found by beginning (and dropping) its
// replacement as a write would: "cannot write /data/x.pcr: Read-only file
// system"; empty when it can.  For a writer whose open failed without a
// reason (a unit).
std::string write_refusal(std::string_view path);

// Removes the temporary files that writers of path killed in the middle
// left beside it (those of a process that still runs are kept).
void remove_stale_temporaries(std::string_view path);

// True when the two names are one file: the same inode when both exist,
// the same absolute, normalised path otherwise.
bool same_file(std::string_view a, std::string_view b);

// Test hook: the writes of every file replaced from now on fail once the
// file would pass limit bytes (as on a full disk, ENOSPC); kill = true
// kills the process instead (SIGKILL) at that point.  A negative limit
// turns the fault off.  The environment variable KORV_TEST_WRITE_FAULT
// ("N" or "kill:N") sets it when the first file is replaced, so that a
// test can make a program's writes fail.
void set_write_fault(long long limit, bool kill = false);

}  // namespace korv::io
