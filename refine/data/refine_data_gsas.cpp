// GSAS powder data banks (Ins 12): the BANK line and the STD, ESD and ALT
// records (GSAS manual, "Powder data file" record layouts).
#include <algorithm>
#include <cmath>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_data_input.h"
#include "refine_data_internal.h"

namespace refine {

namespace io = korv::io;

namespace {

// Items of the last BANK line read; a line that omits items keeps these.
struct Gsas_Bank_Items {
  int IBANK = 1, NCHAN = 0, NREC = 0;
  std::string BINTYP = "CONST";
  float BCOEF[4] = {0, 0, 0, 0};
};
Gsas_Bank_Items Last_Bank;

// The BANK line is looked for in the first Bank_Lines lines of a bank.
constexpr int Bank_Lines = 7;
const std::string Bank_Missing = " => Error in the input GSAS-file: BANK not found!";

}  // namespace

void Read_GSAS_Bank(int p) {
  using namespace data;
  Refine_Pattern_Type& pat = pattern(p);
  std::string_view line;
  std::string bank;
  if (Keep_Data_Open) {
    // a further bank of the file: the next line is its BANK line
    if (next_line(line) != io::io_ok)
      stop_at_line(" => Error in the input GSAS-file: BANK not found! (the file ends before the next bank)");
    bank = std::string(columns(line, 1, 80));
  } else {
    listing(" => Heading of GSAS file:");
  }
  // The BANK line of the file's first bank: within its first Bank_Lines
  // lines, each echoed.
  for (int k = 1; !Keep_Data_Open; ++k) {
    if (k > Bank_Lines || next_line(line) != io::io_ok) stop_at_line(Bank_Missing);
    const std::string l80(columns(line, 1, 80));
    // Control bytes of a title record (an escape sequence, a NUL) would
    // reach the terminal that shows the listing: they are echoed as blanks.
    std::string shown = l80;
    for (char& ch : shown)
      if (static_cast<unsigned char>(ch) < 32 || static_cast<unsigned char>(ch) == 127) ch = ' ';
    listing("    " + shown);
    if (begins(l80, "BANK")) {
      bank = l80;
      break;
    }
  }
  korv::set_text(Data_Line, bank);
  // Items: the blank-separated words of columns 5 to 80.
  std::string_view words[9];
  int nitems = 0;
  {
    const std::string_view c = columns(bank, 5, 80);
    std::size_t i = 0;
    while (nitems < 9) {
      while (i < c.size() && (c[i] == ' ' || c[i] == '\t')) ++i;
      if (i >= c.size()) break;
      std::size_t j = i;
      while (j < c.size() && c[j] != ' ' && c[j] != '\t') ++j;
      words[nitems++] = c.substr(i, j - i);
      i = j;
    }
  }
  Gsas_Bank_Items& b = Last_Bank;
  auto bad_item = [&](int k) {
    stop_at_line(" => Error in the input GSAS-file: item " + std::to_string(k) + " of the BANK line cannot be read: \"" +
                 std::string(words[k - 1]) + "\"");
  };
  int* ints[3] = {&b.IBANK, &b.NCHAN, &b.NREC};
  for (int k = 1; k <= std::min(nitems, 3); ++k)
    if (read_int(words[k - 1], *ints[k - 1]) != io::io_ok) bad_item(k);
  if (nitems >= 4) b.BINTYP = std::string(words[3].substr(0, 8));
  for (int k = 5; k <= std::min(nitems, 8); ++k)
    if (read_real(words[k - 1], b.BCOEF[k - 5]) != io::io_ok) bad_item(k);
  const std::string dattyp = nitems >= 9 ? std::string(words[8].substr(0, 8)) : "STD";
  io::write_fmt(Listing_Unit, "(a,i3)", " => Number of items read in BANK line: ", nitems);
  io::write_fmt(Listing_Unit, "(a,3i8)", " -> IBANK,NCHAN,NREC: ", b.IBANK, b.NCHAN, b.NREC);
  listing(" -> BINTYP          : " + b.BINTYP);
  io::write_fmt(Listing_Unit, "(a,4f14.3)", " -> COEFFS          : ", b.BCOEF[0], b.BCOEF[1], b.BCOEF[2], b.BCOEF[3]);
  listing(" -> DATTYP          : " + dattyp);
  Bank_Number = b.IBANK;
  const int nchan = std::max(b.NCHAN, 0);
  check_points(nchan);
  pat.NPTS = nchan;
  const bool tof = pat.Job < 0;
  const float u = tof ? 1.0f : 100.0f;
  // Reads nchan items of nf fields (width, decimals) per_line a record; a
  // failed record is stepped back over when back is true.  Returns the
  // items read: fewer than the BANK line promises stop the run (the rest
  // would be values left from elsewhere).
  // The fields are read as their FORMAT reads them: a blank field is 0 and
  // the columns after the last field are not read.
  auto read_records = [&](const int* w, const int* d, int nf, int per_line, auto&& store, bool back) {
    int i = 0;
    while (i < nchan) {
      std::string_view rec;
      if (next_line(rec) != io::io_ok) return i;
      int col = 1;
      for (int k = 0; k < per_line && i < nchan; ++k) {
        float v[3] = {};
        for (int f = 0; f < nf; ++f) {
          int ios;
          if (d[f] < 0) {
            int iv = 0;
            ios = fixed_int(rec, col, w[f], iv);
            v[f] = static_cast<float>(iv);
          } else {
            ios = fixed_real(rec, col, w[f], d[f], v[f]);
          }
          if (ios != io::io_ok) {
            report_at_line("Reading of the GSAS bank ended at a value that cannot be read");
            if (back) back_line();
            return i;
          }
          col += w[f];
        }
        store(++i, v);
      }
    }
    return i;
  };
  if (dattyp == "STD") {
    pat.Const_Step = 1;
    if (b.BINTYP != "CONST") stop(" => Only BINTYP=CONST is allowed for standard data");
    pat.Thmin = b.BCOEF[0] / u;
    pat.Step = b.BCOEF[1] / u;
    pat.Thmax = pat.Thmin + static_cast<float>(nchan - 1) * pat.Step;
    if (tof) {
      const int w[] = {8}, d[] = {0};
      check_point_count(nchan, read_records(w, d, 1, 10, [&](int i, const float* v) { Y(i, p) = v[0]; }, false));
      const int mx = point_capacity();
      for (int i = 1; i <= mx; ++i) IWW(i, p) = 1;
    } else {
      const int w[] = {2, 6}, d[] = {-1, 0};
      check_point_count(nchan, read_records(w, d, 2, 10, [&](int i, const float* v) {
        IWW(i, p) = to_int(v[0]);
        Y(i, p) = v[1];
      }, true));
    }
    for (int i = 1; i <= nchan; ++i) {
      if (Y(i, p) <= 1.0e-5f) Y(i, p) = 1.0f;
      if (IWW(i, p) == 0) IWW(i, p) = 1;
      VAR(i, p) = Y(i, p) / static_cast<float>(IWW(i, p));
      TXV(i, p) = pat.Thmin + static_cast<float>(i - 1) * pat.Step;
    }
    pat.Var_Factor = 1.0f;
  } else if (dattyp == "ESD") {
    if (b.BINTYP != "CONST") stop(" => Only BINTYP=CONST is allowed for ESD data");
    pat.Thmin = b.BCOEF[0] / u;
    pat.Const_Step = 1;
    pat.Step = b.BCOEF[1] / u;
    pat.Thmax = pat.Thmin + static_cast<float>(nchan - 1) * pat.Step;
    const int w[] = {8, 8}, d[] = {0, 0};
    check_point_count(nchan, read_records(w, d, 2, 5, [&](int i, const float* v) {
      Y(i, p) = v[0];
      VAR(i, p) = v[1];
    }, true));
    double s = 0.0;
    for (int i = 1; i <= nchan; ++i) {
      VAR(i, p) = VAR(i, p) * VAR(i, p);
      TXV(i, p) = pat.Thmin + static_cast<float>(i - 1) * pat.Step;
      s += VAR(i, p) / std::max(Y(i, p), 0.001f);
    }
    if (nchan > 0) pat.Var_Factor = static_cast<float>(s / nchan);
  } else if (dattyp == "ALT") {
    const bool ralf = b.BINTYP == "RALF";
    if (!ralf && b.BINTYP != "CONST") stop(" => Only BINTYP=RALF or CONST is allowed for ALT data");
    if (ralf) {
      pat.Const_Step = 0;
      listing(" => Input Data for format RALF are internally modified");
      listing(" => The format of the triplets TOF,Y,Sigma is read as");
      listing("                FMT = 4(F8.0,F7.4,F5.4)");
      listing("    The input TOF is divided by 32 and then ");
      listing("    Intensities and Standard deviations are trasformed as:");
      listing("          Ycorr(i)=1000*Yread(i)/(TOF(i+1)-TOF(i))");
      listing("          Scorr(i)=1000*Sread(i)/(TOF(i+1)-TOF(i))");
    } else {
      pat.Const_Step = 1;
    }
    const int w[] = {8, 7, 5}, d[] = {0, 4, 2};
    check_point_count(nchan, read_records(w, d, 3, 4, [&](int i, const float* v) {
      TXV(i, p) = v[0];
      Y(i, p) = v[1];
      VAR(i, p) = v[2];
    }, true));
    for (int i = 1; i <= nchan; ++i) TXV(i, p) /= 32.0f;
    double s = 0.0;
    if (ralf) {
      for (int i = 1; i <= nchan - 1; ++i) {
        const float di = TXV(i + 1, p) - TXV(i, p);
        Y(i, p) = 1000.0f * Y(i, p) / di;
        const float sd = 1000.0f * VAR(i, p) / di;
        VAR(i, p) = sd * sd;
        s += VAR(i, p) / std::max(Y(i, p), 0.001f);
      }
      pat.NPTS = std::max(nchan - 1, 0);
      pat.Thmax = pat.NPTS >= 1 ? TXV(pat.NPTS, p) : 0.0f;
    } else {
      for (int i = 1; i <= nchan; ++i) {
        VAR(i, p) = VAR(i, p) * VAR(i, p);
        s += VAR(i, p) / std::max(Y(i, p), 0.001f);
      }
      pat.Thmax = nchan >= 1 ? TXV(nchan, p) : 0.0f;
    }
    if (nchan > 0) pat.Var_Factor = static_cast<float>(s / nchan);
    pat.Thmin = b.BCOEF[0] / 32.0f;
    pat.Step = b.BCOEF[1] / 32.0f;
  } else {
    stop(" => Unknown DATTYP \"" + dattyp + "\" on the BANK line of the GSAS file " + std::string(trim(File.name)) +
         " (STD, ESD or ALT expected)");
  }
  // Data range.
  if (pat.Data_Range_Min > 1.0f && pat.Data_Range_Max > 1.0f) {
    int kept = 0;
    for (int i = 1; i <= pat.NPTS; ++i) {
      const float x = TXV(i, p);
      if (x < pat.Data_Range_Min) continue;
      if (x > pat.Data_Range_Max) break;
      ++kept;
      TXV(kept, p) = x;
      Y(kept, p) = Y(i, p);
      VAR(kept, p) = VAR(i, p);
    }
    pat.NPTS = kept;
    if (kept >= 1) {
      pat.Thmin = TXV(1, p);
      pat.Thmax = TXV(kept, p);
    }
  }
}

}  // namespace refine
