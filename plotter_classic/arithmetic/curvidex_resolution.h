// Instrument resolution files (.irf): the keyword lines and resolution
// parameters of constant-wavelength files, the keywords of time-of-flight
// files, and the width tables of types 4 and 8, by IRESO.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "curvidex_params.h"

namespace curvidex_classic {

inline constexpr int irf_table_rows = 100;

// The width table of a resolution file (types 4 and 8): 2theta, HG, HL and,
// for type 8, the asymmetry S_L and D_L of each row.
struct IRF_Table {
  int rows = 0;
  std::vector<float> two_theta, hg, hl, s_l, d_l;
};

// What a resolution file gave.
struct IRF_Resolution {
  std::array<float, 2> irf_asym{};        // S_L, D_L
  std::array<float, 3> irf_sigma{};       // Sig2, Sig1, Sig0
  std::array<float, 3> irf_gamma{};       // Gamma2, Gamma1, Gamma0
  std::array<float, 4> irf_alfbe{}, irf_alfbt{};
  float lambda1 = 0.0f, lambda2 = 0.0f, ratio = 0.0f;
  float dtt1 = 0.0f;
  std::map<std::string, std::string> irf_texts;  // keyword -> rest of its line
  std::map<std::string, bool> irf_keys_found;    // keyword -> read
  bool parameters_read = false;                  // the U V W X Y Z line
  int sigma_lines = 0;                           // the SIGMA lines read (time of flight)
  IRF_Table irf_table;
};

// lambda1, lambda2 and the ratio from the values of a WAVE line, as many as
// it has blank-separated words: one value (lambda2 = lambda1, ratio 1), two
// (ratio 0.5 when they differ by 1e-6 or more, else 1), three.  More words
// read nothing (skipped: a 2theta file's reading goes on); failed when the
// values do not read or there is none.
enum class Wave_Read { read, skipped, failed };
Wave_Read read_wave(const std::string& text, float& lambda1, float& lambda2, float& ratio);

// Reads the file by p.arith.IRESO (and the data kind flags); U V W X Y Z go
// to p.arith.irf_params and a WAVE line's values to the program's current
// wavelengths and ratio.  For a multi-bank job the time-of-flight keywords
// are read up to the END after the bank's SIGMA line (the bank number-th).  Values are read free-format (blanks or commas
// between them).  False with a message naming the file on an unreadable
// parameter line, WAVE line of a 2theta file, count or row, a table of
// more than 100 rows, a missing bank, or a file that cannot be opened.
// r holds the last read: a keyword whose values do not read keeps them
// (an ASYM line is found all the same).
bool read_irf_file(curvidex_params& p, const std::string& path, IRF_Resolution& r, std::string& error);

// The lines of the information window of what was read; a time-of-flight
// file shows the time-of-flight model's d-to-TOF constant (model_dtt1),
// which a file without D2TOF leaves as it was.
std::vector<std::string> write_irf_info(const curvidex_params& p, const std::string& path, const IRF_Resolution& r,
                                        float model_dtt1);

}  // namespace curvidex_classic
