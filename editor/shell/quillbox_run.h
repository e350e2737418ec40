// Running the refinement program, showing the job's files (the kit's editor
// window or the configured editor), the job as it would be saved, printing,
// the companion programs, help pages and the about box.
#pragma once

#include <string>

namespace quillbox {

// Saves an edited or never-saved job, starts the refinement program
// {Refinement_Exe words, code, data code} in the control file's directory,
// waits, and offers to reload the control file.
void Run_Refinement_Program();

// Enables each command of the Editor menu whose files (Job_Code*.ext) exist.
void Set_Result_Menu_State();

// Shows the first file Job_Code*.ext.
void View_Job_File(const std::string& ext);
// Writes the job to a temporary file of its own, shows it and deletes it;
// the job's file and its saved state are left alone.
void View_Unsaved_Control_File();
void Print_Job_File();
void Show_About_Box();
// Help_Dir + page through the kit's help display (the settings' browser on
// Unix, when one is named).
void Show_Help_Page(const std::string& page);
// Starts a companion program ("gsymmodes", "densiview") without waiting.
void Start_Companion(const std::string& program);

// Shows a file: the kit's editor window when Editor_Command is blank, else
// the configured editor, waited for.
void Show_File(const std::string& path);

}  // namespace quillbox
