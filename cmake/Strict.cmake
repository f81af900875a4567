# Warnings as errors for the project's own code (never for third-party headers).
function(ignirex_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter)
endfunction()
