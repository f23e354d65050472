#include "api/audit/audit_log.hpp"
