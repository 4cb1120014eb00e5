// The program that compiles the tests' shared headers once a build (cmake/Parlavo.cmake); it holds
// no tests of its own.
#include <gtest/gtest.h>
