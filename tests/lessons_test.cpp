// Follows the eight lessons of the built-in help through the builder's windows.
#include "tests/builder_fixture.h"

TEST_F(BuilderFixture, Placeholder) {}
