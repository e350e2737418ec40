// korv_instrm_data: numor files of the instrument data base (records, file
// blocks).
#pragma once

#include "korv_instrm_data_blocks.h"
#include "korv_instrm_data_numors.h"
#include "korv_instrm_data_records.h"
