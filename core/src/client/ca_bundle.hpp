#pragma once
// The root certificates that every TLS connection is verified against. They are compiled into
// the program from the build machine's CA bundle, so no system certificate store is consulted
// at run time.

#include <string_view>

namespace tessavorin {

// The PEM text of the root certificates.
std::string_view embedded_ca_bundle();

}  // namespace tessavorin
