# Warnings for the project's own code (never for third-party headers). They
# are errors only when IGNIREX_WERROR is on (CI turns it on): a user's build
# must not fail over a compiler's false positive.
option(IGNIREX_WERROR "Treat warnings in the project's own code as errors" OFF)

function(ignirex_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(IGNIREX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 reports overlaps and bounds inside inlined std::string code at
    # -O3 that cannot happen; they stay warnings even in CI.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-error=restrict -Wno-error=array-bounds
                                               -Wno-error=stringop-overflow)
    endif()
  endif()
endfunction()
