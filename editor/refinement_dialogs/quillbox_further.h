// The further parameters of a phase in a pattern (172): the named values
// that a rigid-body phase's control file gives after "! TLS parameters: ".
// OK reads every row first and stores them with the count together.
#pragma once

namespace quillbox {

void Further_Params_Dialog(int phase, int pattern);

// The longest name that the control file reads back.
inline constexpr int Further_Name_Length = 9;

}  // namespace quillbox
