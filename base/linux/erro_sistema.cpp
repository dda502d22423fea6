#include <cstring>
#include <string>

#include "base/resultado.h"

namespace nuvra {

std::string texto_erro_sistema(int codigo) {
    return std::string(std::strerror(codigo)) + " (os error " + std::to_string(codigo) + ")";
}

std::string texto_erro_sistema(const std::error_code& ec) {
    return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace nuvra
