// The `ignirex` command.
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>

#include "CommandInterrupt.h"
#include "Commands.h"
#include "TerminalMessageBox.h"
#include "TerminalUI.h"

int main(int argc, char** argv) {
  // Past a file-size limit a write fails with its reason instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{"Ignirex: procedural fire rendering"};
  app.set_version_flag("--version", "ignirex " IGNIREX_VERSION);
  app.require_subcommand(1);
  addInfoCommand(app);
  addRenderCommand(app);
  addViewportCommand(app);
  addFlamesCommand(app);
  addSaveCommand(app);
  addPresetCommand(app);
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) addMaxMemoryOption(*command);
  installTerminalUI();
  installTerminalMessageBoxes();
  // Above the terminal's Ctrl-C (which would skip a fire's build and let a
  // command write what was built so far): every command stops instead.
  InstallCommandInterrupts();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const std::bad_alloc&) {
    // The commands refuse what the memory budget foresees; this is the rest.
    std::fprintf(stderr, "ignirex: out of memory: an allocation failed that the memory budget did not foresee "
                         "(--max-memory lowers the budget)\n");
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ignirex: %s\n", e.what());
    return 1;
  }
  return 0;
}
