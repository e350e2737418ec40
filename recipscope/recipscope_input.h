// The input file of Recipscope: a keyword structure file (.klf) whose cell,
// space group and atoms the library reads, with the viewer's keywords
// TITLE, CELL (up to three), LAUE, RADIATION, D_MIN/DMIN, WAVE/LAMBDA, the
// psd_data block, HKLFIL, REFFIL, DETSAMP, DIFGEOM, ELDFIL and ANGFIL.
#pragma once

#include <string>

namespace recipscope {

// Instrument name of the psd_data block (the detector geometry itself is
// the library's Current_Detector_Geometry).
extern std::string PSD_Name;

// Reads Job.Input_File into the job; the first error is shown in a box and
// ends the load with Job.Input_Error set, what was read so far kept.
// Reflection files: every line decides (five numbers h k l Fobs sigma, or six
// h k l Fobs Fcalc sigma; a file mixing the two is refused naming the line,
// other lines are skipped and counted).  With atoms, a five-number file gets
// Fcalc = |F|; otherwise the reflections to sin(theta)/lambda = 1/(2 D_Min)
// are generated with their |F|.
void Read_Visualizer_Input();

}  // namespace recipscope
