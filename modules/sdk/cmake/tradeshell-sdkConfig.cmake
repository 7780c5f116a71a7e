# The tradeshell module SDK: headers only. Provides the imported target tradeshell::sdk, which
# carries the include folder and C++20.
include("${CMAKE_CURRENT_LIST_DIR}/tradeshell-sdkTargets.cmake")
