// A job file written again from a form, the user's lines kept: comment
// lines and lines the form has no field for stay where they are, and only
// the lines of the fields that changed are rewritten.  gvaltrix's keyword
// file, gintegrax's .red file, Tracegen's job file, gsymmodes' .smb file and
// densiview's control file go through it.
//
// A field is named by its key.  Three texts are compared: the file as the
// user left it, the lines the program would have written for the job as it
// read it, and the lines of the job now.  A line of the file whose field
// reads the same now is kept as the user wrote it; a changed field is
// rewritten in its place; a field removed from the job loses its line; a new
// field is put after the line of the field before it (New_Fields).
#pragma once

#include <string>
#include <vector>

namespace korv {

// How the lines of a field pair up between the texts.
enum class Field_Lines {
  one,       // one line holds the field; of several in the file the reader takes the last
  repeated,  // several lines (atoms, matrices), paired by their order
  block,     // several lines compared together: changed, the new ones take the
             // place of the file's first and its others go
};

struct Line_Key {
  std::string name;  // blank: a comment or a line no field holds
  Field_Lines lines = Field_Lines::one;
};

using Line_Keys_Of = std::vector<Line_Key> (*)(const std::vector<std::string>& lines);

// Where a new field goes when the file has its fields in another order than
// the job's.
enum class New_Fields {
  after_the_field_before,   // after the line of the field just before it in the job
  after_all_fields_before,  // after the last line of all the fields before it
};

// The new lines of file.  as_read: the program's lines for the job as it was
// read from file; now: its lines for the job now.
std::vector<std::string> Kept_Lines(const std::vector<std::string>& file, const std::vector<std::string>& as_read,
                                    const std::vector<std::string>& now, Line_Keys_Of keys,
                                    New_Fields new_fields = New_Fields::after_the_field_before);

// A text with the key of each of its lines.
struct Keyed_Text {
  std::vector<std::string> lines;
  std::vector<Line_Key> keys;  // one per line
};

// The same for a program that knows the field of each line it writes (and
// of each line of the file as it read it).
std::vector<std::string> Kept_Lines(const Keyed_Text& file, const Keyed_Text& as_read, const Keyed_Text& now,
                                    New_Fields new_fields = New_Fields::after_the_field_before);

// The lines of now in their order, with the lines of file that hold no
// field: each goes before the line of now that holds the field of the next
// line of file holding one (the same name, the same count among the lines
// of that name), at the end when now has no such line.  For a program that
// writes its fields in its own order whatever the order of the file.
std::vector<std::string> Lines_In_Order(const Keyed_Text& file, const Keyed_Text& now);

// The lines of a text (a last line without its end included; '\r' dropped).
std::vector<std::string> Text_Lines(const std::string& text);

// The lines, each ended by '\n'.
std::string Lines_Text(const std::vector<std::string>& lines);

}  // namespace korv
