// --max-memory: the memory budget of a command's work.
#include "Commands.h"
#include "host/memory_budget.h"

// Walks the command tree and registers the option at each level, so it is accepted before or after
// a subcommand's name. It must run after the subcommands are added, since later ones are not
// visited.
void addMaxMemoryOption(CLI::App& cmd) {
  const std::string help = "Memory the work may take, e.g. 4G or 512M (K, M, G, T in powers of 1024; default " +
                           FormatByteSize(MemoryBudget::DefaultLimit()) + ", three quarters of the machine's)";
  // The check below runs before this setter, so the parsed size is present when it is
  // dereferenced.
  cmd.add_option_function<std::string>(
         "--max-memory", [](const std::string& text) { GetMemoryBudget()->SetLimit(*ParseByteSize(text)); }, help)
      ->type_name("SIZE")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            return ParseByteSize(text) ? std::string() : "'" + text + "' is not a size like 4G, 512M or 800000";
          },
          ""));
  for (CLI::App* sub : cmd.get_subcommands([](CLI::App*) { return true; })) addMaxMemoryOption(*sub);
}
