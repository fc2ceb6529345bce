#include <gtest/gtest.h>

// The library's registration runs once in the test main; a second call must be harmless.
void EnregistrerModuleReseau();
TEST(ModuleReseau, EnregistrementRepete) { EnregistrerModuleReseau(); }
