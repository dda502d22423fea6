#include "comum/regras.h"

#include <algorithm>
#include <cstddef>

namespace nuvra {

namespace {

bool digito(char c) {
    return c >= '0' && c <= '9';
}
bool minuscula(char c) {
    return c >= 'a' && c <= 'z';
}
bool maiuscula(char c) {
    return c >= 'A' && c <= 'Z';
}

}  // namespace

bool id_valido(std::string_view id) {
    if (id.empty() || id.size() > 40) return false;
    return std::ranges::all_of(id, [](char c) { return minuscula(c) || digito(c) || c == '-'; });
}

bool versao_valida(std::string_view versao) {
    if (versao.empty() || versao.size() > 20) return false;
    const bool caracteres = std::ranges::all_of(versao, [](char c) {
        return minuscula(c) || maiuscula(c) || digito(c) || c == '.' || c == '-';
    });
    return caracteres && !versao.contains("..") && versao.back() != '.';
}

bool exe_valido(std::string_view exe) {
    if (!exe.empty() && (exe.front() == '\\' || exe.front() == '/')) return false;
    return !exe.contains("..") && !exe.contains(':');
}

std::uint32_t proxima_parte_versao(std::string_view parte) {
    if (parte.empty() || parte == "+") return 0;
    if (parte.front() == '+') parte.remove_prefix(1);
    std::uint64_t valor = 0;
    for (const char c : parte) {
        if (!digito(c)) return 0;
        valor = valor * 10 + static_cast<std::uint64_t>(c - '0');
        if (valor > UINT32_MAX) return 0;
    }
    return static_cast<std::uint32_t>(valor);
}

std::vector<std::uint32_t> partes_versao(std::string_view versao) {
    std::vector<std::uint32_t> partes;
    std::size_t inicio = 0;
    for (std::size_t i = 0; i <= versao.size(); ++i) {
        if (i == versao.size() || versao[i] == '.' || versao[i] == '-') {
            partes.push_back(proxima_parte_versao(versao.substr(inicio, i - inicio)));
            inicio = i + 1;
        }
    }
    return partes;
}

bool versao_mais_nova(std::string_view a, std::string_view b) {
    const auto pa = partes_versao(a);
    const auto pb = partes_versao(b);
    const std::size_t comum = std::min(pa.size(), pb.size());
    for (std::size_t i = 0; i < comum; ++i)
        if (pa[i] != pb[i]) return pa[i] > pb[i];
    return pa.size() > pb.size();
}

}  // namespace nuvra
