#include <gtest/gtest.h>

#include <cstdlib>

// Every test runs under German conventions, whatever the machine's locale is.
int main(int argc, char** argv) {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
