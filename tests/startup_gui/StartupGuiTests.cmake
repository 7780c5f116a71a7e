# The program's tests start the real tradeshell on copies of the sample installation, with system
# modules from tests/modules/fixtures (the passing one in place of the demo's login) and the two
# start probes below.
if(NOT TARGET startup_gui_tests)
  return()
endif()

foreach(probe IN ITEMS start_probe start_probe_no_sys_object)
  add_library(${probe} MODULE ${CMAKE_CURRENT_LIST_DIR}/fixtures/StartProbe.cpp)
  target_link_libraries(${probe} PRIVATE tradeshell_sdk)
  set_target_properties(${probe} PROPERTIES PREFIX "" OUTPUT_NAME SysModule SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${probe})
  add_dependencies(startup_gui_tests ${probe})
endforeach()
target_compile_definitions(start_probe_no_sys_object PRIVATE PROBE_NO_SYS_OBJECT)

add_dependencies(startup_gui_tests tradeshell tradeshell-send demo_install fixture_sys_pass fixture_sys_fail
  fixture_listed)
target_link_libraries(startup_gui_tests PRIVATE OpenSSL::Crypto)
target_compile_definitions(startup_gui_tests PRIVATE
  TRADESHELL_PROGRAM="$<TARGET_FILE:tradeshell>"
  TRADESHELL_SEND="$<TARGET_FILE:tradeshell-send>"
  TRADESHELL_DEMO_DIR="${PROJECT_BINARY_DIR}/demo/"
  START_PROBE="$<TARGET_FILE:start_probe>"
  START_PROBE_NO_SYS_OBJECT="$<TARGET_FILE:start_probe_no_sys_object>"
  FIXTURE_SYS_PASS="$<TARGET_FILE:fixture_sys_pass>"
  FIXTURE_SYS_FAIL="$<TARGET_FILE:fixture_sys_fail>"
  FIXTURE_LISTED="$<TARGET_FILE:fixture_listed>")
