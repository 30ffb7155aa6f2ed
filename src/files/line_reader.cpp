// being written
#include "files/line_reader.hpp"
