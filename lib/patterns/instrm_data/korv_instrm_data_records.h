// korv_instrm_data, records and module state: the numor records of powder and
// single-crystal runs, the error pair of the module and the buffers of the
// block layer (the blocks of the numor file read last).
#pragma once

#include <string>

#include "korv_arrays.h"

namespace korv {

// Lengths of the text fields of the numor records.
inline constexpr int Numor_Header_Length = 32;
inline constexpr int Numor_Instrument_Length = 12;
inline constexpr int Numor_Title_Length = 32;
inline constexpr int Numor_Scan_Type_Length = 8;
inline constexpr int Numor_Filename_Length = 512;
// Length of one line of a block's text buffer.
inline constexpr int Block_Text_Length = 80;

// One run of a powder diffractometer.  frame_values(row, frame): row 1 the
// counting time, row 2 the monitor, further rows as the instrument's reader
// lays them out; counts(cell, frame).  An absent array is empty.
struct Powder_Numor_Type {
  int numor = 0;
  int principal_angle = 0;  // integer block value 4
  int calc_angle_type = 0;  // integer block value 9
  std::string header = std::string(Numor_Header_Length, ' ');
  std::string instrument = std::string(Numor_Instrument_Length, ' ');
  std::string title = std::string(Numor_Title_Length, ' ');
  std::string scan_type = std::string(Numor_Scan_Type_Length, ' ');
  float phi = 0.0f, chi = 0.0f, omega = 0.0f, gamma = 0.0f, psi = 0.0f;
  float scan_start = 0.0f, scan_step = 0.0f, scan_width = 0.0f;
  float monitor = 0.0f;
  float time = 0.0f;
  float wavelength = 0.0f;
  float t_setpoint = 0.0f, t_regulated = 0.0f, t_sample = 0.0f;
  float voltmeter = 0.0f;
  float magnetic_field = 0.0f;
  int npixels = 0;
  int nframes = 0;
  int nangles = 0;
  Vec<int, 7> int_params{};  // integer block values 25 to 31
  Array2<float> frame_values;
  Array2<float> counts;
};

// One run of a single-crystal diffractometer or of a two-dimensional
// detector.  ub is stored by columns; frame_values rows: 1 time, 2 monitor,
// 3 total counts, 4 on the motor angles.
struct SXTAL_Numor_Type {
  std::string filename = std::string(Numor_Filename_Length, ' ');
  int numor = 0;
  int principal_angle = 0;
  int calc_angle_type = 0;
  std::string header = std::string(Numor_Header_Length, ' ');
  std::string instrument = std::string(Numor_Instrument_Length, ' ');
  std::string title = std::string(Numor_Title_Length, ' ');
  std::string scan_type = std::string(Numor_Scan_Type_Length, ' ');
  Vec3f hkl_min{};
  Vec3f hkl_max{};
  float phi = 0.0f, chi = 0.0f, omega = 0.0f, gamma = 0.0f, psi = 0.0f;
  Mat3f ub{};
  Vec3f delta_hkl{};
  float scan_start = 0.0f, scan_step = 0.0f, scan_width = 0.0f;
  float preset = 0.0f;
  float wavelength = 0.0f;
  float f_value_30 = 0.0f;
  float coupling_factor = 0.0f;
  float t_setpoint = 0.0f, t_regulated = 0.0f, t_sample = 0.0f;
  float voltmeter = 0.0f;
  float magnetic_field = 0.0f;
  int npixels = 0;
  int nframes = 0;
  int nangles = 0;
  Vec<int, 7> int_params{};
  int header_lines = 0;
  int frame_lines = 0;
  Array1<int> selected_frames;
  Array2<float> frame_values;
  Array2<float> counts;
};

// A diffractometer: names and units, geometry, wavelength range, area
// detector, setting vectors, angular and displacement motors (15 and 10
// slots, zero and blank until filled, more when a file counts more) and the
// efficiency of every pixel, det_alphas(horizontal pixel, vertical pixel),
// empty when absent.
struct Diffractometer_Type {
  std::string info = std::string(80, ' ');
  std::string name = std::string(12, ' ');
  std::string geom = std::string(15, ' ');
  std::string bl_frame = std::string(6, ' ');
  std::string dist_units = std::string(4, ' ');
  std::string angl_units = std::string(4, ' ');
  std::string det_type = std::string(30, ' ');
  float dist_sdetr = 0.0f;
  float lambda_min = 0.0f, lambda_max = 0.0f;
  float vert_size = 0.0f, horiz_size = 0.0f;
  float anode_gap = 0.0f, cathode_gap = 0.0f;
  int vert_pxel = 0, horiz_pxel = 0;
  int geom_code = 0;
  int ipsd = 0;
  Vec3f e1{}, e2{}, e3{};
  int number_ang = 0;
  Array1<std::string> ang_names = Array1<std::string>(15, std::string(12, ' '));
  Array2<float> ang_limits = Array2<float>(15, 2, 0.0f);  // (motor, 1) minimum, (motor, 2) maximum
  Array1<float> ang_offsets = Array1<float>(15, 0.0f);
  int number_disp = 0;
  Array1<std::string> disp_names = Array1<std::string>(10, std::string(12, ' '));
  Array2<float> disp_limits = Array2<float>(10, 2, 0.0f);
  Array1<float> disp_offsets = Array1<float>(10, 0.0f);
  Vec3f det_offset{};
  Array2<float> det_alphas;
};

extern Diffractometer_Type Current_Instrm;
extern bool Current_Instrm_Set;

// The orientation of the crystal: ub = setting x the given UB matrix, its
// inverse, the setting matrix and the wavelength stored with them.
struct Orientation_Type {
  bool ub_set = false;
  float wavelength = 0.0f;
  Mat3f ub{};
  Mat3f ub_inverse{};
  Mat3f setting{};
};

extern Orientation_Type Current_Orientation;

// Calibration of a powder instrument's detectors: position(detector) in
// degrees, efficiency and cell_active (cell, detector).  PX9 counts each cell
// of its detector as a detector and stores inverse efficiencies.
struct Detector_Calibration_Type {
  std::string instrument = std::string(12, ' ');
  int num_detectors = 0;
  int cells_per_detector = 0;
  Array1<float> position;
  Array2<float> efficiency;
  Array2<bool> cell_active;
};

// True after a complete calibration read; the ascending order of the cell
// positions of the PX9 calibration read last.
extern bool Calibration_Loaded;
extern Array1<int> Calibration_Cell_Order;

// Error pair of the module (message of 150 characters, blank-padded).
extern bool InstrmData_Error_Flag;
extern std::string InstrmData_Error_Message;
void init_err_instrmdata();

// Sets the module's error pair.
void set_instrmdata_error(std::string_view text);

// Kinds of numor-file blocks, in the order of Block_Counts and Block_Index.
enum Block_Kind : int { Block_R = 1, Block_A, Block_S, Block_F, Block_I, Block_J, Block_V };

// Block layer state: the blocks of the file counted and indexed last and the
// contents of the block read last.  Block_Index(kind, occurrence, 1) is the
// first line of that block, (.., 2) its last line, 0 where there is none;
// empty when the file holds no block.
extern Vec<int, 7> Block_Counts;
extern Array3<int> Block_Index;
extern Array1<std::string> Block_Text;  // lines of Block_Text_Length characters
extern int N_Block_Text;
extern Array1<float> Block_Reals;
extern int N_Block_Reals;
extern Array1<int> Block_Ints;
extern int N_Block_Ints;

// True only while an entry point runs a reader for a caller that asked for
// the header alone.
extern bool Numor_Header_Only;

}  // namespace korv
