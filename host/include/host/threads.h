#pragma once
/// \file Threads and message-aware waits.
///
/// A thread handle is signalled when its thread has finished: its callable
/// has returned and been destroyed, so a module whose code it was may be
/// unloaded at once. Waits sleep on condition variables; nothing polls.
/// Thread ids are the host's own numbers (never reused); a thread gets one
/// when it first asks.

#include <cstddef>
#include <functional>

#include "host/ui_types.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
/// GetExitCodeThread's answer while the thread runs.
constexpr DWORD STILL_ACTIVE = 259;

// Wake mask bits of MsgWaitForMultipleObjects: which queued input ends the wait.
constexpr DWORD QS_KEY = 0x01;          ///< WM_KEYDOWN .. WM_CHAR
constexpr DWORD QS_MOUSEMOVE = 0x02;    ///< WM_MOUSEMOVE
constexpr DWORD QS_MOUSEBUTTON = 0x04;  ///< the button messages
constexpr DWORD QS_POSTMESSAGE = 0x08;  ///< any other posted message (WM_QUIT included)
constexpr DWORD QS_TIMER = 0x10;        ///< WM_TIMER
constexpr DWORD QS_PAINT = 0x20;        ///< a window of the thread needs repainting
constexpr DWORD QS_SENDMESSAGE = 0x40;  ///< a call sent from another thread
constexpr DWORD QS_HOTKEY = 0x80;
constexpr DWORD QS_ALLINPUT = 0xFF;

using LPTHREAD_START_ROUTINE = DWORD (*)(void*);

/// Starts a thread running `body`; `threadId` (optional) gets its id.
/// Null when no thread could be started. The handle must be closed. A body
/// that runs out of memory (std::bad_alloc) ends its thread with exit code
/// 8 and a failure recorded in the memory budget, not the program.
HANDLE CreateThread(std::function<void()> body, DWORD* threadId = nullptr);
/// Starts `start(argument)` on a new thread; its answer is the exit code.
/// `security`, `stackSize` and `flags` are accepted and ignored.
HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start, void* argument,
                    DWORD flags, DWORD* threadId);
/// Releases a handle; the thread itself runs on. False for an invalid handle.
bool CloseHandle(HANDLE handle);
/// The exit code of a finished thread, STILL_ACTIVE while it runs.
bool GetExitCodeThread(HANDLE handle, DWORD* exitCode);
DWORD GetCurrentThreadId();

/// WAIT_OBJECT_0 when the thread has finished, WAIT_TIMEOUT after
/// `timeoutMs` (INFINITE: never), WAIT_FAILED for an invalid handle.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
/// Waits for threads or for input of the calling thread's queue:
/// - WAIT_OBJECT_0 + i: handle i has finished (the lowest such i; with
///   `waitAll`, WAIT_OBJECT_0 once every handle has finished);
/// - WAIT_OBJECT_0 + count: the queue holds input matching `wakeMask`
///   (QS_* bits; 0 never wakes). Input that is still queued wakes every
///   call, so take it off the queue (or leave it out of the mask);
/// - WAIT_TIMEOUT after `timeoutMs`; WAIT_FAILED for an invalid handle.
/// Finished threads are reported before input.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD timeoutMs,
                                DWORD wakeMask);
