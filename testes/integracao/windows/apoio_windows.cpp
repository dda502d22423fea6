/*
 * Helpers for the Windows integration tests. They build unique named-pipe names and copy the
 * service executable, plus a second host-built executable renamed NuvraDorvi.exe, into a folder.
 * They also send line-framed JSON requests to the service's pipe, either from this process or
 * through a separate client process that takes the request from one file and leaves the reply in
 * another. pedido_instalar builds a signed one-app install request whose manifest carries the
 * package's SHA-256.
 */
#include "testes/integracao/windows/apoio_windows.h"

#include <gtest/gtest.h>

#include <atomic>

#include "base/sha256.h"
#include "base/windows/texto_largo.h"
#include "comum/configuracao.h"
#include "ferramentas/chaves-dev/assinar.h"
#include "plataforma/socket_local.h"
#include "testes/apoio/troca.h"

namespace nuvra::teste {

namespace {

// This counter is atomic so that concurrent calls never get the same number.
std::atomic<int> contador{0};

// The process id separates concurrent test processes, the counter separates calls within the same
// tick, and the tick count varies across runs. A result looks like "4120-3-987654".
std::wstring unico() {
    return std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++contador) + L"-" +
           std::to_wstring(GetTickCount64());
}

}  // namespace

std::wstring pipe_de_teste() {
    return L"\\\\.\\pipe\\nuvra-teste-" + unico();
}

fs::path instalar_binarios(const fs::path& pasta) {
    fs::create_directories(pasta);
    // Overwriting lets a folder be reused without copy_file throwing on an existing file.
    fs::copy_file(do_host(SERVICO_EXE), pasta / "nuvra_dorvi_servico.exe",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(do_host(DORVI_FALSO_EXE), pasta / "NuvraDorvi.exe",
                  fs::copy_options::overwrite_existing);
    return pasta / "nuvra_dorvi_servico.exe";
}

std::string trocar(const std::wstring& pipe, std::string_view bytes) {
    // A failed connection becomes a fixed text, so comparisons fail showing a readable value.
    return trocar_bytes(pipe, bytes, false).value_or("<sem conexão>");
}

nlohmann::json pedir(const std::wstring& pipe, const nlohmann::json& pedido) {
    const std::string resposta = trocar(pipe, pedido.dump() + "\n");
    EXPECT_TRUE(resposta.ends_with("\n")) << resposta;
    // With exceptions off, a malformed reply yields a discarded value. The test then fails its
    // checks instead of aborting on a throw.
    return nlohmann::json::parse(resposta, nullptr, false);
}

nlohmann::json pedir_de_outro_processo(const std::wstring& pipe, const nlohmann::json& pedido) {
    Caixa troca;
    gravar_arquivo(troca / "pedido", pedido.dump() + "\n");
    Processo cliente({utf8(do_host(TROCAR_PIPE_EXE)), utf8(pipe), utf8(troca / "pedido"),
                      utf8(troca / "resposta")});
    // The reply file is read even after a nonzero exit, so that case gives a discarded value
    // rather than a throw.
    EXPECT_EQ(codigo_de_saida(cliente), 0);
    return nlohmann::json::parse(ler_arquivo(troca / "resposta"), nullptr, false);
}

std::string utf8(const fs::path& caminho) {
    // This throws std::bad_optional_access when the path has no UTF-8 form.
    return utf8_de_caminho(caminho).value();
}

nlohmann::json pedido_instalar(const std::string& id, const std::string& nome,
                               const fs::path& pacote, const std::string& exe) {
    // The whole package is read into memory and hashed.
    const std::string hex = sha256_hex(ler_arquivo(pacote));
    const std::string manifesto =
        nlohmann::json{{"apps", nlohmann::json::array({{{"id", id},
                                                        {"nome", nome},
                                                        {"versao", "1.0.0"},
                                                        {"url", "https://exemplo.invalid/p.zip"},
                                                        {"sha256", hex},
                                                        {"exe", exe}}})}}
            .dump();
    const auto assinatura = dev::assinar_catalogo(
        ler_arquivo(do_host(CHAVES_DEV "/catalogo.chave")), config::prefixo_catalogo, manifesto);
    // If signing fails, the failure is recorded and an empty signature is sent.
    EXPECT_TRUE(assinatura.has_value());
    return {{"op", "instalar"},
            {"manifesto", manifesto},
            {"assinatura", assinatura.value_or("")},
            {"id", id},
            {"arquivo", utf8(pacote)}};
}

}  // namespace nuvra::teste
