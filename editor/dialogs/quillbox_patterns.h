// The patterns dialog (107): one pattern at a time, its weight in the joint
// refinement, Add and Delete, and the dialogs of the shown pattern.
#pragma once

#include <functional>

namespace quillbox {

// The dialogs the patterns dialog opens for its shown pattern (1022 data
// file and peak shape, 1039 geometry and resolution, 1133 background type,
// 1134 excluded regions, 1129 scattering sets).  An empty slot's button
// shows a box saying the dialog is not part of this build.
struct Pattern_Dialogs_Type {
  std::function<void(int pattern)> Data_File, Geometry, Background_Type, Excluded_Regions, Scattering_Sets;
};
extern Pattern_Dialogs_Type Pattern_Dialogs;

// Pattern k of the job a fresh pattern: the model's reset values, weight
// 1.0, no phase contributing; the phases' records of pattern k fresh too.
// The job must hold k pattern slots.
void Fresh_Pattern_Slot(int k);

// Dialog 107.  The weights typed are kept per pattern while the user moves
// between patterns and stored on OK (those changed only); Cancel stores
// none.  Add and Delete change the model at once; Add is off at the
// editor's limit of patterns.
void Patterns_Dialog();

}  // namespace quillbox
