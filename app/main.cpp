// The `ignirex` command.
#include <cstdio>

#include "Commands.h"
#include "TerminalMessageBox.h"
#include "TerminalUI.h"

int main(int argc, char** argv) {
  CLI::App app{"Ignirex: procedural fire rendering"};
  app.set_version_flag("--version", "ignirex " IGNIREX_VERSION);
  app.require_subcommand(1);
  addInfoCommand(app);
  addRenderCommand(app);
  addFlamesCommand(app);
  addSaveCommand(app);
  addPresetCommand(app);
  installTerminalUI();
  installTerminalMessageBoxes();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  return 0;
}
