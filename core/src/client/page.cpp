#include "client/page.hpp"
