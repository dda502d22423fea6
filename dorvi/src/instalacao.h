// From a catalogue entry to an installed program: download, check, hand to the service.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.h"
#include "comum/catalogo.h"
#include "comum/instalado.h"
#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

inline constexpr std::string_view texto_nao_baixou = "Não consegui baixar. Confira a internet.";
inline constexpr std::string_view texto_download_interrompido = "O download foi interrompido.";
inline constexpr std::string_view texto_nao_confere =
    "O arquivo baixado não confere com o original. Nada foi instalado.";
inline constexpr std::string_view texto_catalogo_nao_carregado = "Catálogo não carregado.";

// The first room made for the body, whatever the announced length says.
inline constexpr std::uint64_t primeira_reserva = 64ull << 20;
inline constexpr std::uint64_t passo_progresso = 262144;

// The answer's content-length (nullptr when absent) when it is one or more digits, optionally
// after one "+", fitting in 64 bits; else none (the catalogue's `tamanho` stands in).
std::optional<std::uint64_t> comprimento_anunciado(const std::string* content_length);
// Whether a "baixando" event follows a read that brought the count to `baixado`.
bool emitir_apos_leitura(std::uint64_t baixado, std::uint64_t total, std::uint64_t ultimo);
// "nuvra-<id>-<versao>.zip" in the temporary folder.
std::string nome_temporario(const AppCatalogo& entrada);

// Blocks for the download and the service's answer; returns the new installed record.
[[nodiscard]] Resultado<Instalado> baixar_e_instalar(Aplicativo& app, const AppCatalogo& entrada);

}  // namespace nuvra::dorvi
