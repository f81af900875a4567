#pragma once
/// \file Dialogs and the host's built-in controls.
///
/// A dialog is built from a DialogTemplate that a module carries in its
/// resources (LibResourceTable::dialogs). Its controls are child windows of
/// host classes (or a registered class for DialogControlKind::Custom),
/// created in template order; their rectangles are in dialog units, one
/// unit being 6/4 pixels across and 13/8 pixels down.

#include "host/custctrl.h"
#include "host/plugin.h"
#include "host/window.h"

/// The kind of a dialog control, which decides its window class.
enum class DialogControlKind : int {
  Button,       ///< push button: WM_COMMAND BN_CLICKED to the dialog when clicked
  Static,       ///< a label
  Edit,         ///< an edit field (its text is the window text)
  ProgressBar,  ///< PBM_* messages
  CustStatus,   ///< the host's status control (host/custctrl.h)
  ListBox,
  ComboBox,
  CheckBox,    ///< an automatic check box (BM_GETCHECK / BM_SETCHECK)
  Radio,       ///< an automatic radio button
  CustButton,  ///< the host's custom button (host/custctrl.h)
  Spinner,     ///< up and down arrows editing a number shown in an edit field
  Custom,      ///< a window of the registered class `className`
  GroupBox,    ///< a frame with a title around other controls (clicks pass through it)
  ColorSwatch, ///< the host's colour patch (host/custctrl.h)
  CustEdit,    ///< the host's edit field that reports Enter to its dialog
};

/// One control of a dialog template.
struct DialogControl {
  int id = 0;
  DialogControlKind kind = DialogControlKind::Static;
  const char* text = nullptr;
  int x = 0, y = 0, width = 0, height = 0;  ///< dialog units
  const char* className = nullptr;          ///< for DialogControlKind::Custom
  DWORD style = 0;                          ///< added to WS_CHILD | WS_VISIBLE
};

/// A dialog template of a module's resources.
struct DialogTemplate {
  int id = 0;
  const char* caption = nullptr;
  int width = 0, height = 0;  ///< dialog units
  const DialogControl* controls = nullptr;
  int controlCount = 0;
  /// WS_CHILD makes a child dialog of the parent given at creation (a
  /// rollout); otherwise the dialog is a pop-up owned by it.
  DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
};

// Window classes of the built-in controls (GetClassName answers these; the
// custom controls' classes are in host/custctrl.h).
constexpr const char* BUTTON_CLASS = "Button";
constexpr const char* STATIC_CLASS = "Static";
constexpr const char* EDIT_CLASS = "Edit";
constexpr const char* PROGRESS_CLASS = "ProgressBar";
constexpr const char* LISTBOX_CLASS = "ListBox";
constexpr const char* COMBOBOX_CLASS = "ComboBox";
constexpr const char* DIALOG_CLASS = "Dialog";

// Command ids of the usual buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Button styles (the low four bits choose the kind), messages and
// notifications. A button clicks when the left button is pressed and
// released over it while it is enabled; an automatic check box then
// toggles and an automatic radio button is checked and its radio siblings
// cleared. BS_DEFPUSHBUTTON marks the button that Enter presses.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;  ///< wParam: BST_CHECKED or BST_UNCHECKED
constexpr UINT BM_GETSTATE = 0x00F2;  ///< answers BST_PUSHED while held down, plus the check
constexpr UINT BM_CLICK = 0x00F5;     ///< what a mouse click does (nothing when disabled)
constexpr unsigned BN_CLICKED = 0;
constexpr WPARAM BST_PUSHED = 0x0004;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;

// Progress bar messages. The range starts as 0 to 100 and the position at 0;
// the position is kept within the range.
/// lParam: MAKELPARAM(low, high); answers the old range.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
/// wParam: the position (signed); answers the old one.
constexpr UINT PBM_SETPOS = WM_USER + 2;
/// wParam: a signed increment; answers the old position.
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
/// wParam: low, lParam: high (signed).
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
/// wParam non-zero: answers low, else high.
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;

// List boxes. Items are strings; LBS_SORT keeps them in order without
// regard to case (an item goes after those equal to it). Indexes are
// positions in the list; LB_ERR answers a bad index.
constexpr DWORD LBS_NOTIFY = 0x0001;  ///< tell the parent of clicks (LBN_SELCHANGE, LBN_DBLCLK)
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr LRESULT LB_ERR = -1;
constexpr UINT LB_ADDSTRING = 0x0180;       ///< lParam: const char*; answers the item's index
constexpr UINT LB_INSERTSTRING = 0x0181;    ///< wParam: index (-1: the end), lParam: const char*
constexpr UINT LB_DELETESTRING = 0x0182;    ///< wParam: index; answers the items left
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;          ///< several selections: wParam selects, lParam index (-1: all)
constexpr UINT LB_SETCURSEL = 0x0186;       ///< one selection: wParam index (-1: none)
constexpr UINT LB_GETSEL = 0x0187;          ///< wParam: index; answers 1 when selected
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;         ///< wParam: index, lParam: char* of LB_GETTEXTLEN + 1
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;     ///< wParam: room, lParam: int*; answers the count stored
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2; ///< wParam: search after (-1: all), lParam: const char*
constexpr UINT LB_GETITEMDATA = 0x0199;     ///< wParam: index; answers the item's word
constexpr UINT LB_SETITEMDATA = 0x019A;     ///< wParam: index, lParam: the word
constexpr UINT LB_SETTABSTOPS = 0x0192;     ///< wParam: count, lParam: const int* in dialog units
constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;  ///< wParam: the scrollable width in pixels
/// Host extension: wParam room, lParam int*; answers the tab stops stored.
constexpr UINT LB_GETTABSTOPS = WM_USER + 0x180;
/// wParam: the first item shown; answers LB_ERR for a bad index.
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETTOPINDEX = 0x018E;
/// List-box notifications (WM_COMMAND codes): the user changed the
/// selection, or double-clicked an item.
constexpr unsigned LBN_SELCHANGE = 1;
constexpr unsigned LBN_DBLCLK = 2;

// Combo boxes: an edit field (the window text) over a list. Setting the
// current item puts its text in the field; typing changes only the field.
constexpr DWORD CBS_SIMPLE = 0x0001;  ///< the list always shows below the field
constexpr DWORD CBS_DROPDOWN = 0x0002;      ///< a field and a list that drops down
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;  ///< a list that drops down; no typing
constexpr DWORD CBS_SORT = 0x0100;
constexpr LRESULT CB_ERR = -1;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;       ///< wParam: index, lParam: char* of CB_GETLBTEXTLEN + 1
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;    ///< clears the list and the field
constexpr UINT CB_SETCURSEL = 0x014E;       ///< wParam: index (-1: none, and an empty field)
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CB_SETTOPINDEX = 0x015C;  ///< wParam: the first item the list shows
constexpr UINT CB_SETITEMDATA = 0x0151;  ///< wParam: index, lParam: the word
constexpr UINT CB_GETITEMDATA = 0x0150;  ///< wParam: index; answers the item's word
/// Combo-box notifications: the user chose an item, or typed in the field.
constexpr unsigned CBN_SELCHANGE = 1;
constexpr unsigned CBN_EDITCHANGE = 5;

// Edit fields: one line of text (the window text) with a caret and a
// selection. Typed characters replace the selection; Backspace, Delete,
// the arrows, Home and End edit and move as usual.
constexpr DWORD ES_NUMBER = 0x2000;    ///< digits only
constexpr DWORD ES_READONLY = 0x0800;  ///< no typing
constexpr UINT EM_GETSEL = 0x00B0;  ///< wParam, lParam: DWORD* start and end (optional); answers MAKELPARAM(start, end)
constexpr UINT EM_SETSEL = 0x00B1;  ///< wParam: start, lParam: end (-1: the end of the text)
/// Edit notifications: the user changed the text; the field got or lost the focus.
constexpr unsigned EN_SETFOCUS = 0x0100;
constexpr unsigned EN_KILLFOCUS = 0x0200;
constexpr unsigned EN_CHANGE = 0x0300;

/// The template `templateId` of a module's resources; null when it has none.
const DialogTemplate* FindDialogTemplate(HINSTANCE module, int templateId);

/// Creates a modeless dialog from a module's template, with `dialogProc` as
/// its dialog procedure, and sends it WM_INITDIALOG (lParam = `param`).
/// The dialog procedure then gets every message first; when it answers 0,
/// WM_CLOSE becomes WM_COMMAND IDCANCEL and other messages go to
/// DefWindowProc. Null when the template or a custom class is missing.
HWND CreateDialogParam(HINSTANCE module, int templateId, HWND parent, DLGPROC dialogProc,
                       LPARAM param);
/// Runs a modal dialog: creates it like CreateDialogParam, disables
/// `parent`, runs a message loop until EndDialog, re-enables `parent`,
/// destroys the dialog and answers EndDialog's result. -1 when it could not
/// be created. A WM_QUIT ends the loop and is posted again.
INT_PTR DialogBoxParam(HINSTANCE module, int templateId, HWND parent, DLGPROC dialogProc,
                       LPARAM param);
/// Ends a dialog: records `result`, hides it and ends a modal loop (a
/// modeless dialog stays until DestroyWindow).
bool EndDialog(HWND dialog, INT_PTR result);

/// The direct child with control id `id`.
HWND GetDlgItem(HWND dialog, int id);
bool SetDlgItemText(HWND dialog, int id, const char* text);
/// Copies a control's text; answers the length copied (0 when there is no such control).
int GetDlgItemText(HWND dialog, int id, char* buffer, int size);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
