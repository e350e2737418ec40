// korv_structure_files: structure files held in memory as lines, and the
// readers and writers of the library's structure files.
//
// Callers include this header.  The records and the module state (the error
// pair, shared by every routine of the module: most readers clear it on
// entry, set it on failure and return normally) are in
// korv_structure_files_records.h; the routines in the topic headers below.
#pragma once

#include "korv_structure_files_records.h"
#include "korv_structure_files_lines.h"
#include "korv_structure_files_klf.h"
#include "korv_structure_files_shelx.h"
#include "korv_structure_files_klf_writer.h"
#include "korv_structure_files_shelx_writer.h"
#include "korv_structure_files_cif_writer.h"
#include "korv_structure_files_cif.h"
#include "korv_structure_files_cfl.h"
#include "korv_structure_files_dispatch.h"
#include "korv_structure_files_cif_profile.h"
