// lattiview_lvs: the viewer command file (.lvs): its reader, which fills a
// scene from the keyword lines and the magnetic block, and its writer.
//
// Keywords count as present when they stand on the line as whole words, in
// any case ("BOX1" is a label, not BOX); EDGECOL also sets EDGE,
// ENVELOPCOL also sets ENVELOP, and MATOM outside a block is an ATOM line.
#pragma once

#include <string>
#include <vector>

#include "lattiview_scene.h"

namespace lattiview {

struct LVS_Read_Report {
  bool opened = false;
  // Lines refused, each "file:line: reason".
  std::vector<std::string> warnings;
};

// Fills s from the file.  view, when given, starts at the identity and takes
// the file's VIEW, ROTXYZ, ROTAX and SPHER lines.  retry: up to ten attempts
// to open (a file another program is rewriting).
LVS_Read_Report Read_LVS_File(Scene& s, const std::string& file, Quaternion* view = nullptr, bool retry = false);
// The same from text in memory (file names the source in the warnings).
LVS_Read_Report Read_LVS_Text(Scene& s, const std::string& text, const std::string& file, Quaternion* view = nullptr);

struct Save_Error_State {
  bool flag = false;
  std::string message;
};
// Writes the scene through korv::io::write_file_replacing, so that a failed
// save leaves the old file whole.  The error state is cleared first.
// being_edited: the program's editor holds the file.  keep_user_lines: the
// file is the one the scene was read from, and the user's own lines of it
// stay (Keep_User_Lines); every line the program writes is its own.
bool Save_LVS_File(const Scene& s, const std::string& file, const Quaternion& view, Save_Error_State& error,
                   bool being_edited = false, bool keep_user_lines = false);
std::string LVS_Text(const Scene& s, const Quaternion& view);
// The scene's text with the user's lines of the file it was read from kept
// in their places: comments, blank lines and, outside a magnetic block,
// lines the reader acts on in no way.  Each stays after the program line
// it followed (the same keyword's same occurrence), those before the first
// one on top; every other line is the scene's own.
std::string Keep_User_Lines(const std::string& old_text, const std::string& text);

// Blanks every parenthesised group in place ("5.4321(3)" -> "5.4321   ").
void Blank_Parentheses(std::string& text);
// Position (0-based) just after the first whole-word occurrence of key in
// the upper-case line u, or npos.
size_t Keyword_End(const std::string& u, std::string_view key);
// The same for the first occurrence that begins a word, whatever follows it
// ("SPACEGROUP" holds SPACEG).
size_t Keyword_Start_End(const std::string& u, std::string_view key);

}  // namespace lattiview
