# One static library per layer, built from every source in its folder, so that adding a
# file to a layer needs no edit here.
function(znm_add_layer target)
  cmake_parse_arguments(L "" "DIR;EXCLUDE" "LIBS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       ${L_DIR}/*.cpp ${L_DIR}/*.h ${L_DIR}/*.qrc)
  if(L_EXCLUDE)
    # A sub-folder that is a layer target of its own.
    list(FILTER _srcs EXCLUDE REGEX "^${L_DIR}/${L_EXCLUDE}/")
  endif()
  if(NOT _srcs)
    # An empty layer still needs a translation unit to be a library.
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${_stub} "// layer without sources yet\n")
    set(_srcs ${_stub})
  endif()
  add_library(${target} STATIC ${_srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${L_LIBS})
  znm_register_layer(${target} ${L_DIR} ${_srcs})
endfunction()

# Records a layer's folder and files for znm_check_layer_includes.
function(znm_register_layer target dir)
  set(_files ${ARGN})
  list(FILTER _files INCLUDE REGEX "\\.(cpp|h)$")
  set_target_properties(${target} PROPERTIES ZNM_LAYER_DIR ${dir} ZNM_LAYER_FILES "${_files}")
  set_property(GLOBAL APPEND PROPERTY ZNM_LAYERS ${target})
endfunction()

# The layers a layer may include: itself and every layer it links, directly or through
# another, read back from the link libraries.
function(_znm_layers_used target out)
  get_property(_layers GLOBAL PROPERTY ZNM_LAYERS)
  set(_used ${target})
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _t)
    get_target_property(_libs ${_t} LINK_LIBRARIES)
    foreach(_l IN LISTS _libs)
      if(_l IN_LIST _layers AND NOT _l IN_LIST _used)
        list(APPEND _used ${_l})
        list(APPEND _todo ${_l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_used} PARENT_SCOPE)
endfunction()

# Once every layer is registered: writes the table of who may include whom to
# ${table} and gives each layer a check of its quoted includes that the layer's build
# waits for. The check runs again only when one of the layer's files or the table changes.
function(znm_check_layer_includes table)
  get_property(_layers GLOBAL PROPERTY ZNM_LAYERS)
  set(_root ${PROJECT_SOURCE_DIR}/src)
  set(_content "set(ZNM_LAYERS ${_layers})\n")
  foreach(_t IN LISTS _layers)
    get_target_property(_dir ${_t} ZNM_LAYER_DIR)
    get_target_property(_files ${_t} ZNM_LAYER_FILES)
    file(RELATIVE_PATH _dir ${_root} ${_dir})
    _znm_layers_used(${_t} _used)
    string(APPEND _content "set(ZNM_LAYER_DIR_${_t} \"${_dir}\")\n"
           "set(ZNM_LAYER_USES_${_t} ${_used})\n" "set(ZNM_LAYER_FILES_${_t} \"${_files}\")\n")
  endforeach()
  file(CONFIGURE OUTPUT ${table} CONTENT "${_content}" @ONLY)

  set(_script ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake)
  foreach(_t IN LISTS _layers)
    get_target_property(_files ${_t} ZNM_LAYER_FILES)
    set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/${_t}_includes.stamp)
    add_custom_command(OUTPUT ${_stamp}
        COMMAND ${CMAKE_COMMAND} -DROOT=${_root} -DTABLE=${table} -DLAYER=${_t} -P ${_script}
        COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
        DEPENDS ${_files} ${table} ${_script}
        COMMENT "Checking the includes of ${_t}" VERBATIM)
    add_custom_target(${_t}_includes DEPENDS ${_stamp})
    add_dependencies(${_t} ${_t}_includes)
  endforeach()
endfunction()

# One test executable per folder of tests/: every tst_*.cpp in it, with GoogleTest's main.
function(znm_add_test_dir name)
  cmake_parse_arguments(T "PG;ODBC" "LABEL" "LIBS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _srcs)
    return()
  endif()
  set(_exe tst_${name})
  add_executable(${_exe} ${_srcs})
  target_link_libraries(${_exe} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock znm_test_support)
  target_compile_definitions(${_exe} PRIVATE
      ZNM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
      ZNM_BINARY_DIR="${PROJECT_BINARY_DIR}"
      ZNM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${_exe})
  set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
      TIMEOUT 900)
  if(T_LABEL)
    set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL})
  endif()
  if(T_PG)
    add_test(NAME ${name}_pg COMMAND ${_exe})
    set_tests_properties(${name}_pg PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;ZNM_TEST_BACKEND=PG"
        LABELS pg TIMEOUT 900)
  endif()
  # The same through unixODBC's drivers: MariaDB's, psqlODBC and SQLite's.
  if(T_ODBC)
    foreach(_backend MARIADB PG SQLITE)
      string(TOLOWER ${_backend} _suffix)
      add_test(NAME ${name}_odbc_${_suffix} COMMAND ${_exe})
      set_tests_properties(${name}_odbc_${_suffix} PROPERTIES
          ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;ZNM_TEST_BACKEND=ODBC_${_backend}"
          LABELS "odbc;pg" TIMEOUT 900)
    endforeach()
  endif()
endfunction()
