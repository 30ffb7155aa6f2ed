// being written
#include "console/field_editor.hpp"
