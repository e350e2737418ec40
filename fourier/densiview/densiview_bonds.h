// densiview: the bond list file (.enl) and the stick model of atoms it
// builds for the isosurface view.
//
// One atom per line (lines starting with "!" are comments): the atom's
// number in the map's atom list, the number of the symmetry operator applied
// to it, m, and the m bonded atoms given by their places among the atom
// lines of the file.
#pragma once

#include <string>

#include "densiview_map.h"

namespace densiview {

inline constexpr int Max_Bonds = 10;

struct Bond_Model {
  int N_Bond_Atoms = 0;
  korv::Array2<int> Bond_Rec;     // (12, n): atom number, m, up to 10 bonded places
  korv::Array2<float> Bond_Frac;  // (3, n)
  korv::Array2<float> Bond_Cart;  // (3, n), relative to Bond_Centre, turned
  korv::Vec3f Bond_Centre{};
  bool Bond_Model_On = false;
};

// Reads the file (nothing changes when it is missing or has fewer than two
// lines: returns true, model untouched).  A line whose atom or operator
// number lies outside the map's lists, with more than 10 bonds or a bonded
// place beyond the file's atoms, or with unreadable numbers is refused:
// false, message naming the line, the model as it was.  On success the
// model is centred and the view box set.
bool Read_Bond_List(const std::string& file, const Map_Data& map, Bond_Model& model, Map_View& view,
                    std::string& message);

// Cartesian positions from Bond_Frac, centred on their mean; the view box
// (Box_Lo, Box_Hi) the x and y extent widened by a fifth on each side.
void Reset_Model_View(const Map_Data& map, Bond_Model& model, Map_View& view);

// Every model position and the first three values of the n_mesh mesh
// points (x, y, z) become x·A + y·B + z·C, A, B, C the columns of axes.
void Rotate_Model(const korv::Mat3f& axes, Bond_Model& model, korv::Array2<float>& mesh, int n_mesh);

}  // namespace densiview
