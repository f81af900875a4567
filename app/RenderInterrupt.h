#pragma once
/// \file Ctrl-C while rendering. Before the rows of a frame are shaded
/// (while the fire builds, with its progress dialog open) Ctrl-C goes to
/// the handler that was there before (the terminal front end's "Skip").
/// While rows are shaded it asks the renderer to stop between rows; a
/// second one goes to the handler before. While a file is written it only
/// asks to stop after the file is complete, so no half-written file is
/// ever left behind.

enum class RenderPhase { Preparing, ShadingRows, Writing };

/// Installs the handler on top of the one in place now. Once per program.
void InstallRenderInterrupts();
void SetRenderPhase(RenderPhase phase);
/// Whether a stop was asked for (by Ctrl-C or RequestRenderStop).
bool RenderStopRequested();
/// Asks for a stop as Ctrl-C during the rows would.
void RequestRenderStop();
/// Forgets a stop request (before a new render).
void ClearRenderStop();
