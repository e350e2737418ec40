// The background type dialog (118) and the excluded regions dialog (119)
// of one pattern.
#pragma once

namespace quillbox {

// The signed Nba of background entry 1 .. 9 given the pattern's signed Nba
// (entries 7 and 8 keep a count of points of their kind, else 10 and -10),
// and the entry of a signed Nba.
int Background_Nba(int entry, int nba_before);
int Background_Entry(int nba);

// Dialog 118 for pattern p: the background model, the polynomial's origin
// and the Fourier window.  OK stores the fields changed; Cancel nothing.
// The background file chosen by Browse is shown only.
void Background_Type_Dialog(int p);

// Dialog 119 for pattern p: the count (0 .. 30) and limits of the excluded
// regions.  OK stores all when every cell of the count's rows holds a
// number, else a box says so, nothing is stored and the dialog stays.
void Excluded_Regions_Dialog(int p);

}  // namespace quillbox
