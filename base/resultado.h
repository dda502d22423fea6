// Results that carry the exact failure text the user or the peer sees.
#pragma once

#include <expected>
#include <string>
#include <system_error>
#include <utility>

namespace nuvra {

template <class T>
using Resultado = std::expected<T, std::string>;

inline std::unexpected<std::string> falha(std::string texto) {
    return std::unexpected<std::string>(std::move(texto));
}

// The system's message for an error code followed by " (os error N)".
std::string texto_erro_sistema(int codigo);
std::string texto_erro_sistema(const std::error_code& ec);

}  // namespace nuvra
