# Collects the sources of the given folders (recursively); new files are
# picked up at the next build.
function(vantor_sources out)
  set(all "")
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp
      ${CMAKE_SOURCE_DIR}/${dir}/*.h
      ${CMAKE_SOURCE_DIR}/${dir}/*.qrc)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# Makes the moc step of `target` (AUTOMOC) look at its headers again when
# the set of headers changed. With Ninja that step runs only when a header it
# saw on its last run changes: a header added to a globbed folder brings CMake
# to run again, but not moc, so a new Q_OBJECT class would go unmoc'd. Call
# after the target is made; removing the step's stamp file makes it run.
function(vantor_moc_watches_headers target)
  get_target_property(headers ${target} SOURCES)
  list(FILTER headers INCLUDE REGEX "\\.h$")
  get_target_property(autogenDir ${target} AUTOGEN_BUILD_DIR)
  if(NOT autogenDir)
    set(autogenDir ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen)
  endif()
  set(seenFile ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_moc_headers.txt)
  set(seen "")
  if(EXISTS ${seenFile})
    file(READ ${seenFile} seen)
  endif()
  if(NOT seen STREQUAL "${headers}")
    file(REMOVE ${autogenDir}/timestamp)
    file(WRITE ${seenFile} "${headers}")
  endif()
endfunction()
