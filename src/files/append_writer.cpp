// being written
#include "files/append_writer.hpp"
