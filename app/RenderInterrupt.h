#pragma once
/// \file Ctrl-C (SIGINT) and SIGTERM while rendering. The first one stops
/// the render, and no frame is left half-written:
/// - while a frame is prepared (the fire builds, with its progress dialog
///   open), the build is asked to skip the rest (SetBuildSkip) and the
///   frame is not written;
/// - while rows are shaded, the renderer stops between rows;
/// - while a file is written, the stop waits until the file is complete,
///   so neither a half-written file nor its temporary is left behind.
/// A second one, outside writing, goes to the handler that was there before.

enum class RenderPhase { Preparing, ShadingRows, Writing };

/// Installs the handlers on top of the ones in place now. Once per program.
void InstallRenderInterrupts();
/// What asks the build being prepared to skip the rest; called from the
/// signal handler, so it must be safe there. False when nothing is building.
void SetBuildSkip(bool (*skip)());
void SetRenderPhase(RenderPhase phase);
/// Whether a stop was asked for (by a signal or RequestRenderStop).
bool RenderStopRequested();
/// Asks for a stop as Ctrl-C during the rows would.
void RequestRenderStop();
/// Forgets a stop request (before a new render).
void ClearRenderStop();
/// The exit status of a stopped render: 128 + the number of the signal
/// that stopped it (130 for Ctrl-C, 143 for SIGTERM; 130 for RequestRenderStop).
int RenderStopStatus();
