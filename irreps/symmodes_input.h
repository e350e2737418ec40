// symmodes, the keyword input: TITLE, SHORT_OUTPUT, SPGR, GEN, the
// representations blocks (LITTLE_GROUP, FULL_GROUP_IR,
// EXTENDED_LITTLE_GROUP), KVEC, BASIR, ATOM and SUBL.  Keywords are the
// first word of a line, in any case; lines starting with "!" or "#" are
// comments; other lines are ignored.  At KVEC the irreps are computed (or
// the block read is reported), the tables of irreps and the group of k are
// written; ATOM sites are split into the orbits of the little group and
// expanded into the atoms of a primitive cell.
#pragma once

#include <string>
#include <vector>

#include "symmodes_tables.h"

namespace symmodes {

// Fills the job description, the group tables and the site tables from the
// lines of the input file; the listing goes to lun.  Returns false, with the
// message for the console, when the run must stop: KVEC before SPGR or GEN,
// a representations block that does not read or exceeds the tables, ATOM or
// SUBL before KVEC or with too few numbers, a k component or coordinate
// that is not finite or exceeds 10 in size, a SUBL atom off the
// sublattice, a space group the library cannot build, more split sites than
// the messages hold.  Refusals of a line name file (when not blank) and the
// line.
bool Read_Input_Keywords(const std::vector<std::string>& lines, int lun, std::string& message,
                         const std::string& file = "");

// The atoms of one site: the images of x under the group tables, one per
// position modulo the lattice; with unreduced false the positions are
// brought into the cell and the shift is written in the operator text;
// with unreduced true an image is brought into the cell only where the
// shift changes no phase exp(2 pi i k.shift) of the job's k (at k = 0
// every image), the operator text kept as it is.
// Components that are not finite are carried as they are.
void Generate_Site_Atoms(bool unreduced, const std::string& label, const korv::Vec3f& x, int site);

// The component snapped onto 1/2, 1/3, 2/3, 1/4, 3/4, 1/6, 5/6, 1/8, 3/8,
// 5/8, 7/8 (the first within 0.001 of its absolute value, sign kept).
float Snap_Fraction(float x);

}  // namespace symmodes
