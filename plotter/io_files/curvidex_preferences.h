// The preferences of curvidex-2006 and their positional file (cvdx050.set):
// one value set on fixed lines and columns, written and read back field by
// field.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace curvidex {

struct Curve_Style_Type {
  int Line_Colour = 0, Line_Style = 0, Line_Width = 1, Marker_Colour = 0, Marker_Type = 2, Marker_Size = 5;
  bool Marker_Match = true;
};

// One text of the 2-D plot taken together: colour, position (for the
// scales: number format), font, style, size.
struct Text_Style_Type {
  int Colour = 0, Position = 1, Font = 1, Style = 0, Size = 10;
};

// One curve of the refinement profile taken together: colour, line style,
// line width, marker type, marker size.
struct Curve_Look_Type {
  int Colour = 0, Line_Style = 0, Line_Width = 1, Marker_Type = 1, Marker_Size = 5;
};

struct Plot_Preferences_Type {
  int Main_Width = 1024, Main_Height = 768;
  int Title_Screen_Background = 16777215, Title_Screen_Colour = 0;
  bool Save_Recent_Files = true;
  bool Always_Save_Context = false, Use_Internal_Editor = false;
  std::string Pravelin_Path = std::string(512, ' ');
  std::string Text_Editor = std::string(200, ' '), Web_Navigator = std::string(200, ' '),
              PDF_Reader = std::string(200, ' '), CIF_Viewer = std::string(200, ' '),
              PS_Viewer = std::string(200, ' ');
  // Unpacks a .Z numor in place ("gzip -d 012345.Z" leaves 012345).
  std::string Compression_Program = (std::string("gzip -d") + std::string(193, ' '));
  std::string Pravelin_Exe = std::string(30, ' ');  // entry 1 of the program table
  std::string Console_Prefix = std::string(30, ' ');
  // The fill of every sector of a generic pie chart (not in the preferences file).
  int Pie_Sector_Colour = 33023;  // orange (255, 128, 0)
  std::array<Curve_Style_Type, 12> Curve_Styles{};
  std::string Title_Single = std::string(50, ' '), Title_Multi = std::string(50, ' ');
  int Frame_Background = 16777215, Frame_Foreground = 0, Excluded_Colour = 12632256;
  bool Show_Excluded = true;
  // The texts: title, axis labels, legend (its colour is not saved) and
  // the scales' tick labels (their number format).
  int Title_Colour = 0, Title_Position = 1, Title_Font = 1, Title_Style = 0, Title_Size = 10;
  int Label_X_Colour = 0, Label_X_Position = 1, Label_X_Font = 1, Label_X_Style = 0, Label_X_Size = 10;
  int Label_Y_Colour = 0, Label_Y_Position = 1, Label_Y_Font = 1, Label_Y_Style = 0, Label_Y_Size = 10;
  int Legend_Colour = 0, Legend_Position = 1, Legend_Font = 1, Legend_Style = 0, Legend_Size = 10;
  int Scale_X_Colour = 0, Scale_X_Format = 1, Scale_X_Font = 1, Scale_X_Style = 0, Scale_X_Size = 10;
  int Scale_Y_Colour = 0, Scale_Y_Format = 1, Scale_Y_Font = 1, Scale_Y_Style = 0, Scale_Y_Size = 10;
  // The calculated and difference curves of a refinement profile.
  int Ycalc_Colour = 0, Ycalc_Line_Style = 0, Ycalc_Line_Width = 1, Ycalc_Marker_Type = 1, Ycalc_Marker_Size = 5;
  int Ydif_Colour = 0, Ydif_Line_Style = 0, Ydif_Line_Width = 1, Ydif_Marker_Type = 1, Ydif_Marker_Size = 5;
  int Reflections_Colour = 32768, Reflections_Line_Width = 1;
  bool Live_Reflections = false, Ignore_Excluded_At_Sides = false, Excluded_Match_Foreground = false,
       Hide_Negative = false;
  std::string Contour_Title = std::string(120, ' ');
  int Contour_Background = 16777215, Contour_Foreground = 0, Contour_Min_Colour = 16711680,
      Contour_Max_Colour = 255, Contour_Type = 1, Contour_Granularity = 20, Contour_Levels = 30;
  std::array<int, 20> Contour_Fill_Colour{};
  std::string Graph3D_Title = std::string(50, ' ');
  int Graph3D_Background = 16777215;
  std::string Surface_Title = std::string(50, ' ');
  int Surface_Background = 16777215, Surface_Lattice = 0, Surface_Min_Colour = 16711680,
      Surface_Max_Colour = 255, Surface_Type = 1;
  int QuickView_Background = 16777215, QuickView_Foreground = 0;
  bool QuickView_Flag = true;
  int QuickView_Draw_Colour = 0;
};

extern Plot_Preferences_Type Plot_Preferences;

// The texts and the profile curves by name, for the code that treats them
// alike: their values, and references to the record's fields.
enum class Plot_Text : int { Title, Label_X, Label_Y, Legend, Scale_X, Scale_Y };
enum class Profile_Curve : int { Ycalc, Ydif };
struct Text_Style_Refs {
  int &Colour, &Position, &Font, &Style, &Size;
};
struct Curve_Look_Refs {
  int &Colour, &Line_Style, &Line_Width, &Marker_Type, &Marker_Size;
};
Text_Style_Type Text_Style(const Plot_Preferences_Type& p, Plot_Text t);
Text_Style_Refs Text_Style_Of(Plot_Preferences_Type& p, Plot_Text t);
Curve_Look_Type Curve_Look(const Plot_Preferences_Type& p, Profile_Curve c);
Curve_Look_Refs Curve_Look_Of(Plot_Preferences_Type& p, Profile_Curve c);
// "cvdx050.set" for version 0.50.
extern std::string Settings_File_Name;
extern std::string Program_Version, Program_Date;  // "Version: 0.50", "June 2013"

// Every preference to its default, but the main window's (line 4 of the
// file) and the environment's texts (lines 7 to 15), which keep their values.
// The 12 curves: solid lines of pitch 1, circles of size 5 in the line's
// colour, the colours red, blue, yellow, green, magenta and cyan twice over.
void Set_Default_Preferences();

// The full name of the file for a mode ("local": the current directory on
// Windows; elsewhere always $HOME/.pvs).
std::string Preferences_File_Path(std::string_view mode);

// status 0 after the whole file was written, -1 with "Unable to write
// setting file".  A value beyond its field is written as asterisks.
void Write_Preferences_File(int& status, std::string& message, std::string_view mode);

// status 0 after the last line, -1 with the message of the line that
// stopped it; the values read before that line stay.  confirm_programs,
// when given, is asked after a whole file about the programs it names
// (editor, browser, viewers, unpacker, refinement program, console
// prefix); after a No the former ones are put back.
void Read_Preferences_File(std::string_view name, int& status, std::string& message,
                           const std::function<bool(const std::string& listing)>& confirm_programs = {});

}  // namespace curvidex
