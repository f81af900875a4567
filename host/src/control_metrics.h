#pragma once
// The sizes the built-in controls lay themselves out with: the built-in
// font's cell, the height of a list item and the insets of text.

namespace hostui {

constexpr int kCharWidth = 6;    // the font's advance: 5 pixels and a gap
constexpr int kCharHeight = 9;   // capitals 7 rows, descenders 2 more
constexpr int kItemHeight = 12;  // one line of a list box
constexpr int kTextInset = 3;    // from a field's left edge to its text
constexpr int kScrollBarWidth = 10;
constexpr int kComboFieldHeight = 14;
constexpr int kComboArrowWidth = 12;
constexpr int kListTop = 1;  // the first item's top in a list (below its frame)
constexpr int kSpinnerDragStep = 1;  // pixels of a drag per step of the value

}  // namespace hostui
