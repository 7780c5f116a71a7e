# The tradeshell module SDK: headers only. Provides the imported target tradeshell::sdk, which
# carries the include folder, C++20 and, with g++, -fno-gnu-unique (so that dlclose can unmap a
# module the shell refuses).
include("${CMAKE_CURRENT_LIST_DIR}/tradeshell-sdkTargets.cmake")
