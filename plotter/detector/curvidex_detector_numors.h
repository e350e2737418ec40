// The numor side of curvidex-2006's detector viewer: the numor files of the
// data directory, the reading of a range of single-crystal numors, finding
// a loaded numor, stepping through numors and frames, the texts of the
// numor panel, the orientation and detector geometry of the shown numor and
// a typed UB matrix.  The panel's window code puts the results into its
// fields; these routines touch no window.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "curvidex_detector_state.h"

namespace curvidex {

// What the numor range of the data directory puts into the panel: the
// lowest numor above 0 and the largest number of the listing, whether any
// name is a number (the spins and "Read" are then enabled and ranged
// low..high), and, with set_selection, the first and last numor to read.
struct Numor_Range_Fields {
  bool listed = false;  // the directory was listed (the fields are to be set)
  int low = 0, high = 0;
  bool numeric = false;
  bool set_selection = false;
  int from = 0, to = 0;
};

// The numor number of a file name: the whole name as an integer (leading
// zeros allowed), -1 when it is none or lies beyond the int range.
int Numor_Number_Of_Name(std::string_view name);

// Lists the files of Instrm_Directory by its path (the current directory is
// left alone) into Directory_Files and Directory_Numbers, in name order.
// keep_selection false also chooses the range to read: from the lowest
// numor to the number of the middle name of the listing (its only file
// when it holds one, the largest number when the middle name is none; both
// 2147483647 when no name is a number).  A
// blank directory does nothing; a directory that cannot be listed clears
// the lists and gives false with a message.
bool Update_Numor_Range(Detector_Viewer_State& s, bool keep_selection, Numor_Range_Fields& fields,
                        std::string& message);

// Reads the numors first..last of the directory listing (listed again when
// no listing is held) into Numors, one record per numor number, in the
// order of the listing; progress(k, n) after each record, n the count of
// numbers first..last (the progress bar's range).  Refused with a
// message, the list as it was: an empty range, no detector size, the
// instrument PX7 (its numors hold powder cells, not detector frames).  A
// reader error, or a numor whose pixels per frame are not the detector's,
// stops the reading with a message: the numors read before it stay loaded
// and are counted in Numors_Loaded, nothing is shown.  On success
// UB_Available is set and the first numor of the list is shown at the
// frame of its largest count.  The listing is released afterwards.
bool Read_Numor_Range(Detector_Viewer_State& s, int first, int last, std::string& message,
                      const std::function<void(int, int)>& progress = {});
// The refusal of a range before anything is read (an empty range, no
// detector size); blank when the reading may start.
std::string Numor_Range_Refusal(const Detector_Viewer_State& s, int first, int last);

// Position of the first loaded numor of that number, 0 when none; when one
// is found its first frame is chosen (Current_Frame 1, Frame_Count its
// frames).
int Select_Loaded_Numor(Detector_Viewer_State& s, int number);

// The pixel and frame of the largest count (frames outer, pixels inner, the
// first of equal ones), (1, 1) for a numor without counts; the frame alone.
void Most_Intense_Count(const korv::SXTAL_Numor_Type& numor, int& max_pixel, int& max_frame);
int Frame_Of_Maximum(const korv::SXTAL_Numor_Type& numor);

// The plane along the view axis that holds the volume's largest value (l
// outer, k, h inner; the first of equal ones), 1 for an empty volume.
int Plane_Of_Maximum(const Detector_Viewer_State& s);

// The numor buttons beside "Display Numor".
enum Numor_Step { Numor_Step_First, Numor_Step_Previous, Numor_Step_Next, Numor_Step_Last };

// Moves Displayed_Numor (previous and next skip numbers that are not
// loaded, ten further steps at most) and makes it the shown numor at the
// frame of its largest count.  False with a message when no loaded numor
// is found: Displayed_Numor and Current_Numor then designate the first
// loaded numor, never a record outside the list.
bool Step_Numor(Detector_Viewer_State& s, Numor_Step step, std::string& message);

// The frame buttons "<<", "<", ">", ">>": the frame chosen within
// 1..Frame_Count.
enum Frame_Step { Frame_Step_First, Frame_Step_Previous, Frame_Step_Next, Frame_Step_Last };
void Step_Frame(Detector_Viewer_State& s, Frame_Step step);

// The angles gamma, omega, chi, phi of a frame (the scanned ones from the
// frame's values), each right-aligned in 12 characters with 4 decimals.
std::string Frame_Angles_Text(const korv::SXTAL_Numor_Type& numor, int frame);

// " => Q-scan: (h k l) --> (h k l)" (5 characters, 1 decimal each) for a
// q-scan, else " ===> hkl: (h k l)" of the nearest integers (4 each).
std::string Reflection_Text(const korv::SXTAL_Numor_Type& numor);

// The orientation of the shown numor: the typed UB (UB_Given) or the
// numor's, with the numor's wavelength, and the area-detector geometry of
// the instrument (of the instrument file with Load_Instrument_Settings).
// False with the library's message for a singular matrix (the geometry is
// set all the same) or no numor.
bool Set_Numor_Orientation(Detector_Viewer_State& s, std::string& message);

// A UB matrix as three rows of three numbers (10 characters, 6 decimals),
// the rows joined by the line break of the platform.
std::string UB_Text(const korv::Mat3f& ub, bool windows_line_breaks = false);

// Reads a typed UB matrix (its first 256 characters): row 1 before the first
// line feed, row 2 up to the last, row 3 after it, three numbers each.  A
// row that reads replaces its row; false with " Error reading the
// UB-Matrix" when one does not.  False with "Singular UB matrix", ub
// unchanged, when all read and the determinant is below 1e-5 in magnitude.
bool Read_UB_Text(std::string_view text, korv::Mat3f& ub, std::string& message);

// The year and cycle of a data-base search from the year-list entry (its
// year, -1 for "----") and the cycle entry (1..7, 8 "---"): both absent or
// both given (every year, 2000 included) is a search; false with
// "Please, Select a Year and the Reactor cycle on the respective list!!"
// otherwise.
bool Search_Year_Cycle(int year, int cycle_entry, int& search_year, int& search_cycle, std::string& message);

// The folder of a path: up to its last separator (either '/' or the
// platform's), blank when it holds none.
std::string Folder_Of_Path(std::string_view path);

}  // namespace curvidex
