# Fails when a source of a layer includes, with "...", a header of a layer it does not link.
#   cmake -DROOT=<src> -DTABLE=<layer table> [-DLAYER=<target>] -P CheckLayerIncludes.cmake
# TABLE is the file znm_check_layer_includes writes: each layer's folder (relative to ROOT),
# the layers it may include (itself and those it links, directly or through another) and
# its files. With LAYER only that layer's files are read; without it every source and
# header below ROOT is, so the same rule can be run on a tree of test files.
# A file or header belongs to the layer whose folder is the longest prefix of its path
# (platform/data/sql is not platform/data). Headers outside every layer are not checked.

cmake_minimum_required(VERSION 3.21)
include(${TABLE})

# The layer that holds a path relative to ROOT, or "" when none does.
function(_layer_of path out)
  set(_best "")
  set(_best_len 0)
  foreach(_l IN LISTS ZNM_LAYERS)
    set(_dir "${ZNM_LAYER_DIR_${_l}}")
    string(LENGTH "${_dir}" _len)
    string(FIND "${path}" "${_dir}/" _at)
    if(_at EQUAL 0 AND _len GREATER _best_len)
      set(_best ${_l})
      set(_best_len ${_len})
    endif()
  endforeach()
  set(${out} "${_best}" PARENT_SCOPE)
endfunction()

# Where the compiler finds a quoted include: next to the including file, else below ROOT.
function(_resolve file name out)
  get_filename_component(_here "${file}" DIRECTORY)
  get_filename_component(_path "${name}" ABSOLUTE BASE_DIR "${_here}")
  if(NOT EXISTS "${_path}")
    get_filename_component(_path "${name}" ABSOLUTE BASE_DIR "${ROOT}")
  endif()
  file(RELATIVE_PATH _rel "${ROOT}" "${_path}")
  set(${out} "${_rel}" PARENT_SCOPE)
endfunction()

# The 1-based line of a file's text that starts with the given line.
function(_line_of content line out)
  string(FIND "\n${content}" "\n${line}" _at)
  string(SUBSTRING "\n${content}" 0 ${_at} _before)
  string(REGEX MATCHALL "\n" _breaks "${_before}")
  list(LENGTH _breaks _n)
  math(EXPR _n "${_n} + 1")
  set(${out} ${_n} PARENT_SCOPE)
endfunction()

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
if(LAYER)
  set(_files ${ZNM_LAYER_FILES_${LAYER}})
else()
  file(GLOB_RECURSE _files "${ROOT}/*.cpp" "${ROOT}/*.h")
  list(SORT _files)
endif()

set(_include_re "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
set(_broken "")
foreach(_file IN LISTS _files)
  file(RELATIVE_PATH _rel "${ROOT}" "${_file}")
  _layer_of("${_rel}" _owner)
  if(NOT _owner)
    continue()
  endif()
  file(STRINGS "${_file}" _includes REGEX "${_include_re}")
  if(NOT _includes)
    continue()
  endif()
  file(READ "${_file}" _content)
  foreach(_line IN LISTS _includes)
    if(NOT _line MATCHES "${_include_re}")
      continue()
    endif()
    set(_name "${CMAKE_MATCH_1}")
    _resolve("${_file}" "${_name}" _header)
    _layer_of("${_header}" _target)
    if(NOT _target OR _target IN_LIST ZNM_LAYER_USES_${_owner})
      continue()
    endif()
    _line_of("${_content}" "${_line}" _n)
    set(_folders "")
    foreach(_l IN LISTS ZNM_LAYER_USES_${_owner})
      list(APPEND _folders "${ZNM_LAYER_DIR_${_l}}")
    endforeach()
    list(JOIN _folders ", " _folders)
    string(APPEND _broken "  ${_file}:${_n}: \"${_name}\" is a header of ${_target}, which "
           "${_owner} does not link (${_owner} may include only ${_folders})\n")
  endforeach()
endforeach()

if(_broken)
  message(FATAL_ERROR "Includes against the layering (a layer includes only its own folder "
                      "and the layers it links):\n${_broken}")
endif()
