#pragma once
/// \file The include/exclude dialog of a light: the scene's objects on one
/// side, the light's list on the other. The user moves nodes between them
/// (">>" into the list, "<<" out of it, "Clear" empties it), picks whether
/// the list names the nodes the light lights ("Include") or leaves out
/// ("Exclude"), and confirms with OK; Cancel keeps the list as it was.

#include "host/ui_types.h"

class ExclList;

/// Control ids of the dialog.
enum ExclusionDialogControl : int {
  EXCL_SCENE_LIST = 1101,  ///< the scene's nodes not in the list (sorted, several selections)
  EXCL_LIST = 1102,        ///< the names of the list (sorted, several selections)
  EXCL_ADD = 1103,         ///< ">>"
  EXCL_REMOVE = 1104,      ///< "<<"
  EXCL_INCLUDE = 1105,     ///< radio "Include"
  EXCL_EXCLUDE = 1106,     ///< radio "Exclude"
  EXCL_CLEAR = 1107,       ///< "Clear"
};

/// Runs the dialog modal over `owner` on the calling thread's message loop.
/// The scene list shows every node of the current scene with an object that
/// is no light or camera. True when the user confirmed: `list` then holds
/// what the dialog showed (names that name no node of the scene stay in it).
bool ExclusionListDialog(HWND owner, ExclList& list);
