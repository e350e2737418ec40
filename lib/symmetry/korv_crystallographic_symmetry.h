// korv_crystallographic_symmetry: symmetry operators and space groups.
//
// Callers include this header.  The records and the module state are in
// korv_crystallographic_symmetry_records.h; the routines in the topic headers
// below.
#pragma once

#include "korv_crystallographic_symmetry_records.h"
#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_lattice.h"
#include "korv_crystallographic_symmetry_laue.h"
#include "korv_crystallographic_symmetry_hm.h"
#include "korv_crystallographic_symmetry_hall.h"
#include "korv_crystallographic_symmetry_closure.h"
#include "korv_crystallographic_symmetry_generators.h"
#include "korv_crystallographic_symmetry_hallsymb.h"
#include "korv_crystallographic_symmetry_spacegroup.h"
#include "korv_crystallographic_symmetry_identify.h"
#include "korv_crystallographic_symmetry_report.h"
#include "korv_crystallographic_symmetry_symel.h"
#include "korv_crystallographic_symmetry_seitz.h"
#include "korv_crystallographic_symmetry_positions.h"
#include "korv_crystallographic_symmetry_binary.h"
#include "korv_crystallographic_symmetry_rottables.h"
#include "korv_crystallographic_symmetry_setting.h"
#include "korv_crystallographic_symmetry_relations.h"
#include "korv_crystallographic_symmetry_betas.h"
