// The values a field of a dialog may take: a wavelength above 0, a cell
// angle between 0 and 180 degrees, a coordinate the control file's field
// can hold.  A value outside is refused with a box naming the field, the
// value and the range.
#pragma once

#include <string>
#include <vector>

namespace quillbox {

// An infinite bound is no bound; a value that is no finite number is never in a range.
struct Value_Range {
  double low = 0.0, high = 0.0;
  bool low_allowed = true, high_allowed = true;  // whether the bound itself is taken
};

// The range in words: "above 0 and at most 50", "from 0 to 360", "above -1000 and below 1000".
std::string Range_Words(const Value_Range& range);

// "" when value lies in the range; else "<field> = <value>: it must be <range in words>."
// (a value that is no number: "<field> is not a number."; an infinite one
// "<field> is not a finite number.").
std::string Range_Refusal(const std::string& field, double value, const Value_Range& range);

// The first line of a control file's text that holds a value written as
// stars (its field too narrow) or a value that is no finite number ("NaN",
// "Infinity"): 1-based, 0 when none.  Comment lines, the title and the
// command block are texts and are not looked at.
size_t First_Unreadable_Line(const std::vector<std::string>& lines);

}  // namespace quillbox
