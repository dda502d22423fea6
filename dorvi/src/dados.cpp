#include "dorvi/src/dados.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace nuvra::dorvi {

namespace {

constexpr std::uintmax_t limite_log = 262144;

// An unset, empty or relative value does not count, as the base-directory rules say.
const char* variavel_absoluta(const char* nome) {
    const char* valor = std::getenv(nome);
    return valor != nullptr && valor[0] == '/' ? valor : nullptr;
}

}  // namespace

std::filesystem::path pasta_dados() {
    if (const char* xdg = variavel_absoluta("XDG_DATA_HOME")) {
        return std::filesystem::path(xdg) / "Nuvra";
    }
    if (const char* home = variavel_absoluta("HOME")) {
        return std::filesystem::path(home) / ".local" / "share" / "Nuvra";
    }
    std::error_code ec;
    auto temporaria = std::filesystem::temp_directory_path(ec);
    if (ec) temporaria = "/tmp";
    return temporaria / "Nuvra";
}

void escrever_log(std::string_view texto) {
    const auto pasta = pasta_dados();
    const auto log = pasta / "dorvi.log";
    std::error_code ec;
    const auto tamanho = std::filesystem::file_size(log, ec);
    if (!ec && tamanho > limite_log) std::filesystem::rename(log, pasta / "dorvi.log.1", ec);
    std::ofstream arquivo(log, std::ios::binary | std::ios::app);
    if (!arquivo) return;
    std::string linha = std::to_string(agora_unix());
    linha += ' ';
    linha += texto;
    linha += '\n';
    arquivo.write(linha.data(), static_cast<std::streamsize>(linha.size()));
}

std::uint64_t agora_unix() {
    const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    return segundos < 0 ? 0 : static_cast<std::uint64_t>(segundos);
}

}  // namespace nuvra::dorvi
