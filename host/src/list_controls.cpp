// List boxes and combo boxes: one item list each, with the selection of a
// list box and the edit field of a combo box.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/dialog.h"
#include "window_record.h"

namespace hostui {
namespace {

// What both controls do with their items.
enum class Op { Add, Insert, Delete, Reset, Count, Text, TextLength, Find, SetCurrent, GetCurrent };

// Goes by the kind of operation, not its outcome: an insert refused for a bad index still leads to
// a repaint.
bool changesItems(Op op) {
  return op == Op::Add || op == Op::Insert || op == Op::Delete || op == Op::Reset || op == Op::SetCurrent;
}

// The first byte that differs after tolower decides; when one string is a prefix of the other, the
// shorter comes first, so "ab" sorts before "ABC". The casts to unsigned char must stay, because
// tolower is undefined for most negative values and char may be signed.
bool lessNoCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = std::tolower((unsigned char)a[i]), cb = std::tolower((unsigned char)b[i]);
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

bool sameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && !lessNoCase(a, b) && !lessNoCase(b, a);
}

// Indexes arrive as an unsigned WPARAM, so a caller's -1 is a huge value here and is refused. An
// empty list has no valid index.
bool validIndex(const WindowRecord& r, WPARAM i) { return intptr_t(i) >= 0 && i < r.state.items.size(); }

// Grows items, selected and itemData together: validIndex looks at items alone, so the three must
// keep the same length. `at` may equal the size, which appends, but must not exceed it. Null text
// becomes an empty item.
LRESULT insertAt(WindowRecord& r, size_t at, const char* text) {
  r.state.items.insert(r.state.items.begin() + long(at), text ? text : "");
  r.state.selected.insert(r.state.selected.begin() + long(at), 0);
  r.state.itemData.insert(r.state.itemData.begin() + long(at), 0);
  // The current item moves down when something goes in at or before it: with current 2, an insert
  // at 1 makes it 3. A current of -1 stays, as it is below every position.
  if (r.state.current >= int(at)) ++r.state.current;
  return LRESULT(at);
}

// Serves both controls, which works because LB_ERR and CB_ERR are both -1. lParam is an input
// string for Add, Insert and Find, but the output buffer for Text.
LRESULT itemOp(WindowRecord& r, Op op, bool sorted, WPARAM wParam, LPARAM lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  switch (op) {
    case Op::Add: {
      size_t at = r.state.items.size();
      if (sorted) {
        std::string s = text ? text : "";
        // Scans for the first item that sorts after the new one, so equal items keep their order
        // of arrival. Adding "b" to "a", "B", "c" passes "a" and "B" and inserts at 2.
        at = 0;
        while (at < r.state.items.size() && !lessNoCase(s, r.state.items[at])) ++at;
      }
      return insertAt(r, at, text);
    }
    case Op::Insert:
      if (intptr_t(wParam) == -1) return insertAt(r, r.state.items.size(), text);
      // An index equal to the size is accepted and appends, which validIndex would refuse.
      if (wParam > r.state.items.size()) return LB_ERR;
      return insertAt(r, wParam, text);
    case Op::Delete:
      if (!validIndex(r, wParam)) return LB_ERR;
      r.state.items.erase(r.state.items.begin() + long(wParam));
      r.state.selected.erase(r.state.selected.begin() + long(wParam));
      r.state.itemData.erase(r.state.itemData.begin() + long(wParam));
      // Deleting the current item leaves none current; deleting an earlier one shifts it, so
      // current 3 becomes 2 when item 1 goes.
      if (r.state.current == int(wParam)) r.state.current = -1;
      else if (r.state.current > int(wParam)) --r.state.current;
      // A Shift click sets the flags from the anchor to the clicked item, so an anchor past the
      // last item would index outside `selected`.
      if (r.state.anchor >= int(r.state.items.size())) r.state.anchor = -1;
      // With five items and topIndex 4, a deletion leaves four items and pulls topIndex back to 3.
      // The inner max gives 0 once the list is empty.
      r.state.topIndex = std::min(r.state.topIndex, std::max(0, int(r.state.items.size()) - 1));
      return LRESULT(r.state.items.size());
    case Op::Reset:
      r.state.items.clear();
      r.state.selected.clear();
      r.state.itemData.clear();
      r.state.current = -1;
      r.state.anchor = -1;
      r.state.topIndex = 0;
      return 0;
    case Op::Count:
      return LRESULT(r.state.items.size());
    case Op::Text:
      if (!validIndex(r, wParam) || !lParam) return LB_ERR;
      // The message carries no buffer size, so the caller must provide room for the text and its
      // terminator, one more than TextLength answers.
      std::memcpy(reinterpret_cast<char*>(lParam), r.state.items[wParam].c_str(),
                  r.state.items[wParam].size() + 1);
      return LRESULT(r.state.items[wParam].size());
    case Op::TextLength:
      return validIndex(r, wParam) ? LRESULT(r.state.items[wParam].size()) : LB_ERR;
    case Op::Find: {
      if (!text || r.state.items.empty()) return LB_ERR;
      // From the item after `wParam`, round to the start.
      size_t n = r.state.items.size();
      // Item `wParam` itself is tried last: with three items, 0 tries 1, 2, 0. For 2 the start is
      // 3, which the modulo turns into 0; -1 or an index past the end also starts at 0.
      size_t start = intptr_t(wParam) < 0 || wParam >= n ? 0 : wParam + 1;
      for (size_t k = 0; k < n; ++k)
        if (sameNoCase(r.state.items[(start + k) % n], text)) return LRESULT((start + k) % n);
      return LB_ERR;
    }
    case Op::SetCurrent:
      if (intptr_t(wParam) == -1) {
        r.state.current = -1;
        return 0;
      }
      if (!validIndex(r, wParam)) {
        r.state.current = -1;
        return LB_ERR;
      }
      r.state.current = int(wParam);
      return LRESULT(wParam);
    case Op::GetCurrent:
      return r.state.current;
  }
  return LB_ERR;
}

bool severalSelections(DWORD style) { return style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }

// Lists of several selections keep one flag per item in `selected`; for the others `current` alone
// is the selection.
LRESULT selectionOp(WindowRecord& r, UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool several = severalSelections(r.style);
  switch (msg) {
    case LB_SETSEL:
      if (!several) return LB_ERR;
      // LB_SETSEL has the index in lParam and the new state in wParam. An index of -1 sets every
      // flag and leaves `current` alone.
      if (lParam == -1) {
        for (char& s : r.state.selected) s = wParam ? 1 : 0;
        return 0;
      }
      if (!validIndex(r, WPARAM(lParam))) return LB_ERR;
      r.state.selected[size_t(lParam)] = wParam ? 1 : 0;
      r.state.current = int(lParam);
      return 0;
    case LB_GETSEL:
      if (!validIndex(r, wParam)) return LB_ERR;
      return several ? r.state.selected[wParam] : r.state.current == int(wParam);
    case LB_GETSELCOUNT: {
      if (!several) return LB_ERR;
      LRESULT n = 0;
      for (char s : r.state.selected) n += s;
      return n;
    }
    case LB_GETSELITEMS: {
      if (!several || !lParam) return LB_ERR;
      int* out = reinterpret_cast<int*>(lParam);
      LRESULT n = 0;
      // Writes indexes in ascending order and stops after wParam entries, so the answer can be
      // smaller than the number of selected items.
      for (size_t i = 0; i < r.state.selected.size() && size_t(n) < wParam; ++i)
        if (r.state.selected[i]) out[n++] = int(i);
      return n;
    }
  }
  return LB_ERR;
}

LRESULT itemData(HWND hwnd, bool set, WPARAM index, LPARAM value) {
  return withRecord(hwnd, LB_ERR, [&](WindowRecord& r) -> LRESULT {
    if (!validIndex(r, index)) return LB_ERR;
    if (!set) return r.state.itemData[index];
    r.state.itemData[index] = value;
    return 0;
  });
}

}  // namespace

LRESULT listBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A case that breaks must set `op`, which the call after the switch reads; the other cases
  // return their own answer.
  Op op;
  switch (msg) {
    case LB_ADDSTRING: op = Op::Add; break;
    case LB_INSERTSTRING: op = Op::Insert; break;
    case LB_DELETESTRING: op = Op::Delete; break;
    case LB_RESETCONTENT: op = Op::Reset; break;
    case LB_GETCOUNT: op = Op::Count; break;
    case LB_GETTEXT: op = Op::Text; break;
    case LB_GETTEXTLEN: op = Op::TextLength; break;
    case LB_FINDSTRINGEXACT: op = Op::Find; break;
    case LB_GETCURSEL: op = Op::GetCurrent; break;
    case LB_SETCURSEL:
      return withRecord(hwnd, LB_ERR, [&](WindowRecord& r) {
        // One-selection lists only; the others select with LB_SETSEL.
        return severalSelections(r.style) ? LB_ERR : itemOp(r, Op::SetCurrent, false, wParam, 0);
      });
    case LB_SETSEL:
    case LB_GETSEL:
    case LB_GETSELCOUNT:
    case LB_GETSELITEMS:
      return withRecord(hwnd, LB_ERR,
                        [&](WindowRecord& r) { return selectionOp(r, msg, wParam, lParam); });
    case LB_SETITEMDATA:
    case LB_GETITEMDATA:
      return itemData(hwnd, msg == LB_SETITEMDATA, wParam, lParam);
    case LB_SETTOPINDEX:
      return withRecord(hwnd, LB_ERR, [&](WindowRecord& r) -> LRESULT {
        if (!validIndex(r, wParam)) return LB_ERR;
        r.state.topIndex = int(wParam);
        return 0;
      });
    case LB_GETTOPINDEX:
      return withState(hwnd, LRESULT(0), [](ControlState& s) -> LRESULT { return s.topIndex; });
    case LB_SETTABSTOPS:
      return withRecord(hwnd, LRESULT(0), [&](WindowRecord& r) -> LRESULT {
        const int* stops = reinterpret_cast<const int*>(lParam);
        // A null lParam gives an empty range whatever the count says, which clears the tab stops.
        r.state.tabStops.assign(stops, stops + (stops ? wParam : 0));
        return 1;
      });
    case LB_GETTABSTOPS:  // host extension: wParam room, lParam int*; answers the count stored
      return withRecord(hwnd, LRESULT(0), [&](WindowRecord& r) -> LRESULT {
        int* out = reinterpret_cast<int*>(lParam);
        size_t n = 0;
        for (; out && n < r.state.tabStops.size() && n < wParam; ++n) out[n] = r.state.tabStops[n];
        return LRESULT(n);
      });
    case LB_SETHORIZONTALEXTENT:
      return withRecord(hwnd, LRESULT(0), [&](WindowRecord& r) -> LRESULT {
        r.state.horizontalExtent = int(wParam);
        return 0;
      });
    case LB_GETHORIZONTALEXTENT:
      return withRecord(hwnd, LRESULT(0), [&](WindowRecord& r) -> LRESULT { return r.state.horizontalExtent; });
    default:
      return listBoxInput(hwnd, msg, wParam, lParam);
  }
  LRESULT answer = withRecord(hwnd, LB_ERR, [&](WindowRecord& r) {
    return itemOp(r, op, (r.style & LBS_SORT) != 0, wParam, lParam);
  });
  if (changesItems(op)) InvalidateRect(hwnd, nullptr, false);
  return answer;
}

LRESULT comboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Op op;
  switch (msg) {
    case CB_ADDSTRING: op = Op::Add; break;
    case CB_INSERTSTRING: op = Op::Insert; break;
    case CB_DELETESTRING: op = Op::Delete; break;
    case CB_GETCOUNT: op = Op::Count; break;
    case CB_GETLBTEXT: op = Op::Text; break;
    case CB_GETLBTEXTLEN: op = Op::TextLength; break;
    case CB_FINDSTRINGEXACT: op = Op::Find; break;
    case CB_GETCURSEL: op = Op::GetCurrent; break;
    case CB_RESETCONTENT:
    case CB_SETCURSEL: {
      // The field shows the current item's text, or nothing.
      std::string fieldText;
      // The text is copied out inside the callback, so SetWindowText below needs nothing from the
      // record. It stays empty when no item is current, so a refused index clears the field too.
      LRESULT answer = withRecord(hwnd, CB_ERR, [&](WindowRecord& r) {
        LRESULT a = itemOp(r, msg == CB_RESETCONTENT ? Op::Reset : Op::SetCurrent, false, wParam, 0);
        if (r.state.current >= 0) fieldText = r.state.items[size_t(r.state.current)];
        return a;
      });
      SetWindowText(hwnd, fieldText.c_str());
      InvalidateRect(hwnd, nullptr, false);
      return answer;
    }
    case CB_SETITEMDATA:
    case CB_GETITEMDATA:
      return itemData(hwnd, msg == CB_SETITEMDATA, wParam, lParam);
    default:
      return comboBoxInput(hwnd, msg, wParam, lParam);
  }
  // The sort bit differs between the two controls, so itemOp takes a bool and does not read the
  // style itself.
  LRESULT answer = withRecord(hwnd, CB_ERR, [&](WindowRecord& r) {
    return itemOp(r, op, (r.style & CBS_SORT) != 0, wParam, lParam);
  });
  if (changesItems(op)) InvalidateRect(hwnd, nullptr, false);
  return answer;
}

}  // namespace hostui
