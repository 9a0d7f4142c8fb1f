# Manual pages: the build puts the project's version in place of @PROJECT_VERSION@ and leaves
# every other @...@ as written. configure_file() would blank those, and the pages quote GEDCOM
# identifiers such as @I12@.

# Writes the manual page `source` (relative to the project's sources) as `output`, rewritten
# only when its contents change, and configures again when the source changes.
function(genlist_man_page source output)
  set(input ${PROJECT_SOURCE_DIR}/${source})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
  file(READ ${input} text)
  string(REPLACE "@PROJECT_VERSION@" "${PROJECT_VERSION}" text "${text}")
  get_filename_component(name ${output} NAME)
  set(staged ${PROJECT_BINARY_DIR}/CMakeFiles/man/${name})
  file(WRITE ${staged} "${text}")
  configure_file(${staged} ${output} COPYONLY)
endfunction()
