// The maps of curvidex-2006's detector viewer: the detector-space map of a
// frame or of all frames, the reciprocal-space volume of the shown numor
// and its cuts and projections, the intensity scales, the cross section and
// the omega scan, and the detector of the chosen instrument.
#pragma once

#include <string>

#include "curvidex_detector_state.h"

namespace curvidex {

// The scattering vector z (1/A, no factor 2 pi) of pixel (i, j) of frame f
// (1-based; i along the fast index of the counts), 0 when it exists.
using Pixel_Z_Function = int (*)(int i, int j, int f, const korv::SXTAL_Numor_Type& numor, korv::Vec3f& z);

// Natural logarithm of values >= 1 (others 0) for scale 1, square root of
// values > 0 (others 0) for scale 2; other scales leave the map as it is.
void Apply_Intensity_Scale(korv::Array2<float>& map, int scale);

// Map(Pixels_X, Pixels_Y) = the counts of Current_Frame of the shown numor,
// or of all its frames with Projection_Mode, pixel p in column
// 1 + (p - 1) mod Pixels_X, row 1 + (p - 1) div Pixels_X; then the
// intensity scale.  With no numor shown the map is zero.
void Build_Detector_Image(Detector_Viewer_State& s);

// Map_Points and the map limits from the detector size; Map, Map_X, Map_Y
// re-sized (zero, 1.0, 2.0, ...) when it is not 0 x 0.  With
// Load_Instrument_Settings name and size come from the current instrument.
void Reset_Detector_Map(Detector_Viewer_State& s);

// Item 1..8 of the instrument list: "*** Select Instrument ***", "PX7",
// "SC", "SCnew" (named "SC", 128 x 128), "SCL", "M3P", "ORVEXIL",
// "2D_MATRIX" (named "2DMatrix"); sets the name, the detector size and
// Detector_Known, then Reset_Detector_Map.  Other items change nothing;
// false when none was chosen.
bool Select_Instrument(Detector_Viewer_State& s, int item);

// The reciprocal-space volume of the shown numor, with the orientation and
// detector geometry of the library's current instrument: every reading of
// every frame binned at the grid point nearest its h, k, l, the mean of
// each voxel kept, empty interior voxels filled once from their six
// neighbours.  The grid's steps are the largest change of each index
// between neighbouring readings at the centre of the run, rescaled so that
// the volume holds about as many voxels as the run has readings.  z_of
// replaces the library's pixel geometry (null: the detector geometry).
// Refused with a message, the old volume kept: no numor shown, no detector
// geometry, a numor whose frames are not the detector's size, fewer than
// two frames, an index that does not change between neighbouring readings
// or a run that spans no range of an index.  The six-line report goes to
// unit 6.
bool Build_Reciprocal_Volume(Detector_Viewer_State& s, std::string& message, Pixel_Z_Function z_of = nullptr);

// The map of the volume along the view axis: plane Current_Frame (kept
// within the planes), or the sum of all planes with Projection_Mode; its
// axes the two other ones in h, k, l order, then the intensity scale.  An
// empty volume gives an empty map.
void Extract_Reciprocal_Map(Detector_Viewer_State& s);

// Display_Kind 0: Section_Values(1..50) interpolated bilinearly in Map at
// Section_Points, in the map's own grid units (points beyond the map's
// axes taken at its edge).  Display_Kind 1: Omega_Scan_Values, the total
// counts of every frame of the shown numor after the intensity scale.
// Only for the instruments SC, SCL and SCnew; others keep the old values.
void Compute_Section(Detector_Viewer_State& s);

}  // namespace curvidex
