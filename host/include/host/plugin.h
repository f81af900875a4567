#pragma once
/// \file The module protocol: what a plug-in module exports and what the
/// host knows of it.
///
/// A module is a shared library with these C exports:
///   int         LibMain(HINSTANCE, unsigned long reason, void* reserved)  entry point
///   const char* LibDescription()
///   int         LibNumberClasses()
///   ClassDesc*  LibClassDesc(int i)
///   unsigned long LibVersion()
///   const LibResourceTable* LibResources()   its string table, cursors and dialog templates

#include <cstdint>

struct HostModule;
/// Handle of a loaded module, as given to its entry point.
using HINSTANCE = HostModule*;

/// The host's version word: release 6000, interface 13, revision 0.
constexpr unsigned long HOST_SDK_VERSION = 0x17700D00;

// Entry-point reason codes.
constexpr unsigned long DLL_PROCESS_DETACH = 0;
constexpr unsigned long DLL_PROCESS_ATTACH = 1;
constexpr unsigned long DLL_THREAD_ATTACH = 2;
constexpr unsigned long DLL_THREAD_DETACH = 3;

/// One string-table entry of a module.
struct StringResource {
  unsigned id;
  const char* text;
};

struct DialogTemplate;  // host/dialog.h
struct BitmapResource;  // host/gdi.h

/// The resources a module carries: what the host's string, cursor and
/// dialog loaders read.
struct LibResourceTable {
  const StringResource* strings;
  int stringCount;
  const int* cursorIds;
  int cursorCount;
  const DialogTemplate* dialogs = nullptr;  ///< read by CreateDialogParam
  int dialogCount = 0;
  const BitmapResource* bitmaps = nullptr;  ///< read by LoadBitmap
  int bitmapCount = 0;
};

class ClassDesc;

#define IGNIREX_EXPORT extern "C" __attribute__((visibility("default")))
