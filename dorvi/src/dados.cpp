#include "dorvi/src/dados.h"

#include <chrono>
#include <string>
#include <system_error>

#include "plataforma/arquivo.h"
#include "plataforma/pastas.h"

namespace nuvra::dorvi {

namespace {

constexpr std::uintmax_t limite_log = 262144;

}  // namespace

std::optional<std::filesystem::path> pasta_dados() {
    auto pasta = plataforma::pasta_dados_do_usuario();
    if (!pasta) return std::nullopt;
    return *pasta / "Nuvra";
}

void escrever_log(std::string_view texto) {
    const auto dados = pasta_dados();
    if (!dados) return;
    const auto& pasta = *dados;
    const auto log = pasta / "dorvi.log";
    std::error_code ec;
    const auto tamanho = std::filesystem::file_size(log, ec);
    if (!ec && tamanho > limite_log) std::filesystem::rename(log, pasta / "dorvi.log.1", ec);
    std::string linha = std::to_string(agora_unix());
    linha += ' ';
    linha += texto;
    linha += '\n';
    (void)plataforma::acrescentar_arquivo(log, linha);
}

std::uint64_t agora_unix() {
    const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    return segundos < 0 ? 0 : static_cast<std::uint64_t>(segundos);
}

}  // namespace nuvra::dorvi
