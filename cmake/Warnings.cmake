# The warnings every target of the project is built with, as errors when GENLIST_WERROR is on (it
# is in CI).
set(GENLIST_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
if(GENLIST_WERROR)
  list(APPEND GENLIST_WARNINGS -Werror)
endif()

# Usage: genlist_warnings(TARGET...): builds each target's own sources with those warnings.
function(genlist_warnings)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE ${GENLIST_WARNINGS})
  endforeach()
endfunction()
