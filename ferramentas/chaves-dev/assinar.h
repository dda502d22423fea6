// Signs catalogues with a development seed, for the demo server and the tests.
#pragma once

#include <string>
#include <string_view>

#include "base/resultado.h"

namespace nuvra::dev {

// The Ed25519 signature of prefixo ‖ manifesto as unpadded base64url. `semente` is the 32-byte
// seed as unpadded base64url (surrounding white space allowed).
Resultado<std::string> assinar_catalogo(std::string_view semente, std::string_view prefixo,
                                        std::string_view manifesto);

}  // namespace nuvra::dev
