// The pattern contribution dialog (168, a page per pattern, 216 .. 222) of
// one phase: whether it contributes to each pattern, the pattern's kind and
// peak shape for it, its reflection list and the special control factors.
#pragma once

namespace quillbox {

// Codes of the page's lists by entry (1-based) and the entries of codes
// (0: none; Irf -4 shows entry 6).
int Contribution_Jtyp(int entry);
int Contribution_Jtyp_Entry(int jtyp);
int Contribution_Irf(int entry);
int Contribution_Irf_Entry(int irf);

// Dialog 168 for phase n.  Every page of the job's patterns (at most 7) is
// filled at opening; OK stores what the user changed on any page (a
// refused OK stores nothing and leaves the dialog open); moving between
// pages and Cancel store nothing.
void Pattern_Contribution_Dialog(int n);

}  // namespace quillbox
