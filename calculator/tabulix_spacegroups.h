// tabulix: the space-group menu, the full report of one group and its Laue
// class and point group.
#pragma once

namespace tabulix {

void Space_Group_Menu();

// Option [ 1]: full report of a group named by number, HM or Hall symbol.
void Space_Group_Info();

// Option [ 6]: tabulated and calculated Laue class and point group.
void Laue_Point_Group();

}  // namespace tabulix
