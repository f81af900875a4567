# A plug-in module: a shared library the host opens with dlopen. Module code
# throws no exceptions, so it is compiled without them; only the library
# exports are visible.
function(ignirex_module_flags target)
  target_compile_options(${target} PRIVATE -fno-exceptions -fvisibility=hidden -fvisibility-inlines-hidden)
  ignirex_strict(${target})
endfunction()

function(ignirex_add_module name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${IGNIREX_PLUGIN_DIR}
    BUILD_RPATH "$ORIGIN/../../lib")
  ignirex_module_flags(${name})
endfunction()
