#include "panel_harness.hpp"
