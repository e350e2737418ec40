// korv_structure_files: structure files held in memory as lines, and the
// readers and writers of the library's structure files.
//
// Module state: the error pair below, shared by every routine of the module;
// most readers clear it on entry, set it on failure and return normally.  The
// state is process-global and unguarded: call the module from one thread.
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"

// The error pair of the module and the files held as lines, below every
// reader (lib/foundations).
#include "korv_structure_files_lines.h"

// Topic headers of the module.
#include "korv_structure_files_klf.h"
#include "korv_structure_files_shelx.h"
#include "korv_structure_files_klf_writer.h"
#include "korv_structure_files_shelx_writer.h"
#include "korv_structure_files_cif_writer.h"
#include "korv_structure_files_cif.h"
#include "korv_structure_files_cfl.h"
#include "korv_structure_files_dispatch.h"
#include "korv_structure_files_cif_profile.h"
