#include "app/diagnostics.h"

#include <gtest/gtest.h>

namespace {}  // namespace
