#include "api/opendata/opendata.hpp"
