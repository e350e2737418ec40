// korv_geometry: interatomic distances, angles and torsions with standard
// deviations, the coordination table and its neighbour searches, distance and
// angle listings, the restraints file and CIF geometry block, rotation
// matrices and orientation angles, and positions carried into a new cell.
//
// Callers include this header.  The records and the module state (the error
// pair, the coordination table) are in korv_geometry_records.h; the routines
// in the topic headers below.
#pragma once

#include "korv_geometry_records.h"
#include "korv_geometry_distances.h"
#include "korv_geometry_rotations.h"
#include "korv_geometry_orbits.h"
#include "korv_geometry_settings.h"
#include "korv_geometry_coordination.h"
#include "korv_geometry_listing.h"
#include "korv_geometry_p1.h"
#include "korv_geometry_restraints.h"
#include "korv_geometry_survey.h"
