# The loopback port of the end-to-end tests' portal, shared by every test of
# the real program that talks to it (tests/e2e, tests/desktop): the program
# they run has the port built in.
#
# It is fixed when the tree is configured. By default it is one of
# 18000-18999 chosen from the build folder's path, so that two build trees
# on one machine (the plain and the sanitizer build, say) seldom share it.
include_guard(GLOBAL)
string(MD5 _quarrow_build_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_quarrow_build_hash}" 0 4 _quarrow_build_hash)
math(EXPR _quarrow_default_port "18000 + 0x${_quarrow_build_hash} % 1000")
set(QUARROW_E2E_PORT "${_quarrow_default_port}" CACHE STRING "The loopback port of the end-to-end tests' portal")
