// placeholder, being written
#include "console/terminal.hpp"
