// The maker's server base address.
#pragma once

#include <string>

namespace nuvra::dorvi {

// NUVRA_DORVI_SERVIDOR when present and valid UTF-8 (also when empty), else the built-in
// address; every trailing "/" removed. Worked out afresh at every call.
std::string endereco_servidor();

}  // namespace nuvra::dorvi
