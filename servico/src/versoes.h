// What the service does to a program folder on request: install a checked package, go back to
// the version kept before, remove the program. Each keeps the menu shortcuts in step.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "base/resultado.h"
#include "comum/instalado.h"
#include "comum/protocolo.h"
#include "plataforma/arquivo.h"
#include "plataforma/socket_local.h"
#include "servico/src/raizes.h"

namespace nuvra::servico {

// Checks the catalogue's signature and the package against its entry, then unpacks it. The
// package file is opened with `cliente`'s rights.
[[nodiscard]] Resultado<Instalado> instalar_programa(const Raizes& raizes, const Instalar& pedido,
                                                     const plataforma::Peer& cliente);
// The version kept before becomes the current one, and stays: the record is pinned.
[[nodiscard]] Resultado<Instalado> voltar_versao(const Raizes& raizes, const std::string& id);
[[nodiscard]] Resultado<void> desinstalar_programa(const Raizes& raizes, const std::string& id);

// The whole package file, at most `maior_pacote` bytes, read once; `em_ordem` follows the bytes
// as they come in (see plataforma::ler_arquivo_regular).
[[nodiscard]] Resultado<plataforma::Bytes> ler_arquivo(
    const std::filesystem::path& caminho,
    const std::function<void(std::string_view)>& em_ordem = {});

}  // namespace nuvra::servico
