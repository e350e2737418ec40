// korv_instrm_data: numor files of the instrument data base (records, file
// blocks, numor readers).
#pragma once

#include "korv_instrm_data_blocks.h"
#include "korv_instrm_data_calibration.h"
#include "korv_instrm_data_entry.h"
#include "korv_instrm_data_image.h"
#include "korv_instrm_data_instrument.h"
#include "korv_instrm_data_location.h"
#include "korv_instrm_data_numors.h"
#include "korv_instrm_data_powder.h"
#include "korv_instrm_data_px9.h"
#include "korv_instrm_data_records.h"
#include "korv_instrm_data_reports.h"
#include "korv_instrm_data_summation.h"
#include "korv_instrm_data_sxtal.h"
