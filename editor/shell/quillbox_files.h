// Control-file handling of the editor: the file code from the command line
// and the file dialogs, New, Open, Close, Save, Save As and Reload, the load
// and write sequences and the test for a control file rewritten by another
// program.
#pragma once

#include <string>
#include <vector>

#include "quillbox_state.h"

namespace quillbox {

// Job_Code := the first argument without its extension (cut at the last "."
// of the name; the directory is kept); blank without arguments.
void Read_Command_Line(const std::vector<std::string>& args);

// Reads Job_Code.pcr into the model.  The file is read into the model with
// the old job kept aside: a missing file, a file that cannot be opened or a
// line the reader refuses shows a box and leaves the old job, its code and
// its recorded state as they were.  On success the job commands are enabled,
// the snapshot and the file's size and date recorded.
bool Load_Control_File();
// The reader's question for a single-pattern job's data file: the file the
// control file being read names in its "Files =>" line, blank (the job's
// code) when it names none.
void Answer_Data_File_Name(std::string& name);

// When the job differs from what was last read or written: asks
// Save/Discard/Cancel ("Yes" saves).  True when the caller may go on (saved,
// discarded, or nothing to save).
bool Ask_Save_Changes();

void New_Control_File();
void Open_Control_File();
void Close_Control_File();
// Writes the job to Job_Code.pcr (asking for a name first when the job has
// no file of its own yet).  False when cancelled or the file could not be
// written (a box says why; the old file is kept); *cancelled tells the one
// from the other.
bool Save_Control_File(bool* cancelled = nullptr);
void Save_Control_File_As();
void Reload_Control_File();

// Writes the job to code.pcr and makes that its file (size, date, snapshot).
// False, with a box, when it cannot be written; the old file is kept.
bool Write_Job(const std::string& code);

// The Conversions commands: a CIF (SHELX .ins or .res) file chosen, the
// dialogs' directory set to its folder, and its importer (Job_Dialogs) run.
// On success the job takes the structure file's name without a control file
// of its own (the first Save asks for the name) and counts as edited.  The
// old job is kept when the dialog is cancelled or the importer fails.
bool Import_CIF_Command();
bool Import_SHELX_Command();
// The keyword structure file import (the template's "Ascii" button).
bool Import_Keyword_Command();

// The lines of the job as the writer gives them, with the comment lines of
// the user's own from the file it was read from.  False with the reason when
// a line would not read back.
bool Job_File_Text(std::string& text, std::string& reason);

// Why the job would not be written whole: "the line under "<the comment
// line above it, which names its fields>" holds a value too wide for its
// field or no finite number" ("" when it writes whole, or has no pattern or
// phase yet).
std::string Unwritable_Value_Line();

// After a dialog's OK: when the job no longer writes whole and did before,
// it goes back to before, with a box naming the line; false then.
bool Keep_Writable_Edit(const refine::Job_Model_Type& before);
// Writes text to path through korv::io::write_file_replacing: on failure the
// old file stays and reason names the file.
bool Write_File_Replacing(const std::string& path, const std::string& text, std::string& reason);

// After every message of the main loop: asks once to reload a control file
// that is newer than the recorded one, or of the same date and another size.
void Check_External_Change();

}  // namespace quillbox
