// The main of every test program: it runs the tests, or, started anew by a test with the
// name of a piece of its work, that piece alone (tests/support/child_work.h).
#include <gtest/gtest.h>

#include "tests/support/child_work.h"

int main(int argc, char** argv) {
    if (int const code = testing_support::run_child_work_if_named(argc, argv); code >= 0) return code;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
