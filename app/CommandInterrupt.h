#pragma once
/// \file Ctrl-C (SIGINT) and SIGTERM for every command: the temporary files
/// being written (host/checked_file.h) are removed, so a file is whole or
/// absent, and the command exits at once with 128 + the signal (130, 143).
/// `render` puts its own stop on top (RenderInterrupt.h), which lets the
/// frame being written finish; a second signal there comes down to this one.

/// Installs the handlers on top of the ones in place now. Once per program.
void InstallCommandInterrupts();
