/*
 * Helpers for integration tests that talk to the service process directly. ServicoNaCaixa starts a
 * service inside a Caixa and records its Transporte in a process-wide map keyed by address. This
 * lets trocar, pedir, caminho_para and instalar reach it the way it listens, falling back to a
 * socket transport for addresses that are not recorded. The remaining helpers build and sign
 * manifests, run shell commands, list folder trees and format the failure line the service sends.
 */
#include "apoio.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "comum/configuracao.h"
#include "plataforma/socket_local.h"

namespace nuvra::teste {

Servico::Servico(const std::vector<std::string>& argumentos, const Ambiente& ambiente,
                 const fs::path& saida_erro)
    : Processo(
          [&] {
              std::vector<std::string> argv = {binario_servico().string()};
              argv.insert(argv.end(), argumentos.begin(), argumentos.end());
              return argv;
          }(),
          ambiente, {.erros = saida_erro}) {}

namespace {

// The transport of each running ServicoNaCaixa by its address, so the helpers that take the
// address reach the service the way it listens.
std::map<std::string, const Transporte*>& transportes() {
    // A function-local static, created on first use. It holds pointers owned by each
    // ServicoNaCaixa, which removes its entry when destroyed.
    static std::map<std::string, const Transporte*> ativos;
    return ativos;
}

// Unrecorded addresses get a new socket transport stored in avulso, which the caller owns and must
// keep alive while it uses the returned reference.
const Transporte& transporte_de(const fs::path& socket, std::unique_ptr<Transporte>& avulso) {
    const auto& ativos = transportes();
    if (const auto it = ativos.find(socket.string()); it != ativos.end()) return *it->second;
    avulso = transporte_socket(socket);
    return *avulso;
}

}  // namespace

ServicoNaCaixa::ServicoNaCaixa(bool raiz_servico) {
    transporte = transporte_escolhido(caixa);
    socket = transporte->endereco();
    // Recorded before iniciar, so helpers called during startup already find this transport.
    transportes()[socket.string()] = transporte.get();
    dados = caixa / "dados";
    // true puts programs under caixa/programas, given through NUVRA_SERVICO_RAIZ. false uses
    // caixa/arquivos/Nuvra, found through ProgramFiles, and also sets a menu folder.
    if (raiz_servico) {
        programas = caixa / "programas";
    } else {
        programas = caixa / "arquivos" / "Nuvra";
        menu = dados / "applications" / "Nuvra";
    }
    iniciar();
}

ServicoNaCaixa::~ServicoNaCaixa() {
    // Without this, the map would keep a pointer to the transport after this object frees it.
    transportes().erase(socket.string());
}

std::string ServicoNaCaixa::caminho(const fs::path& arquivo) const {
    return transporte->caminho(arquivo);
}

void ServicoNaCaixa::iniciar() {
    // Stops any running service before starting another, so iniciar can also restart it.
    servico.reset();
    // menu is left empty only in the raiz_servico branch of the constructor, so it marks the mode.
    const bool raiz_servico = menu.empty();
    Ambiente env = {{"ProgramData", dados.string()}};
    // Each mode sets one way to find the programs root and gives the other as std::nullopt.
    if (raiz_servico) {
        env["NUVRA_SERVICO_RAIZ"] = programas.string();
        env["ProgramFiles"] = std::nullopt;
    } else {
        env["NUVRA_SERVICO_RAIZ"] = std::nullopt;
        env["ProgramFiles"] = (caixa / "arquivos").string();
    }
    servico.emplace(caixa, *transporte, env);
    servico->esperar_pronto();
}

bool ServicoNaCaixa::windows() const {
    // Windows named pipe addresses start with \\.\pipe\.
    return socket.string().starts_with("\\\\.\\pipe\\");
}

void esperar_socket(const fs::path& socket) {
    // Waits up to 10 s for a fresh transport to report that the service accepts connections.
    ASSERT_TRUE(
        esperar_ate([&] { return transporte_socket(socket)->aceita(); }, std::chrono::seconds(10)))
        << "o serviço não abriu " << socket;
}

std::optional<plataforma::ConexaoLocal> conectar(const fs::path& socket) {
    // Retries 500 times, 10 ms apart, for about 5 s. On failure it records the error and returns
    // nullopt instead of stopping the test.
    for (int i = 0; i < 500; ++i) {
        if (auto c = plataforma::conectar_local(socket)) return std::move(*c);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "sem conexão com " << socket;
    return std::nullopt;
}

std::string trocar(const fs::path& socket, std::string_view bytes) {
    std::unique_ptr<Transporte> avulso;
    return transporte_de(socket, avulso).trocar(bytes);
}

nlohmann::json pedir(const fs::path& socket, const nlohmann::json& pedido) {
    // Requests travel as one JSON line, and every reply must end in a line feed.
    const std::string resposta = trocar(socket, pedido.dump() + "\n");
    EXPECT_TRUE(resposta.ends_with("\n")) << resposta;
    try {
        return nlohmann::json::parse(resposta);
    } catch (const std::exception&) {
        // A reply that cannot be parsed is recorded as a failure and returns JSON null, so callers
        // go on rather than throw.
        ADD_FAILURE() << "resposta ilegível: " << resposta;
        return nullptr;
    }
}

std::string manifesto(const std::vector<Programa>& programas) {
    nlohmann::json apps = nlohmann::json::array();
    for (const auto& p : programas)
        apps.push_back({{"id", p.id},
                        {"nome", p.nome},
                        {"versao", p.versao},
                        {"url", "https://exemplo.invalid/" + p.id + ".zip"},
                        {"sha256", p.sha256},
                        {"exe", p.exe}});
    return nlohmann::json{{"apps", apps}}.dump();
}

std::string assinar(std::string_view texto) {
    // Errors here are recorded but do not stop the function.
    if (sodium_init() < 0) ADD_FAILURE() << "sodium_init";
    std::string semente_b64 = ler_arquivo(fs::path(CHAVES_DEV) / "catalogo.chave");
    // Trims trailing whitespace, such as the file's final newline, before decoding.
    while (!semente_b64.empty() && std::isspace(static_cast<unsigned char>(semente_b64.back())))
        semente_b64.pop_back();
    unsigned char semente[crypto_sign_SEEDBYTES];
    size_t n = 0;
    // The seed must decode to exactly crypto_sign_SEEDBYTES bytes, so a shorter or longer text
    // also fails.
    if (sodium_base642bin(semente, sizeof semente, semente_b64.data(), semente_b64.size(), nullptr,
                          &n, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        n != sizeof semente)
        ADD_FAILURE() << "semente de desenvolvimento ilegível";
    unsigned char pub[crypto_sign_PUBLICKEYBYTES], sec[crypto_sign_SECRETKEYBYTES];
    // The key pair is derived from the seed, so the same file always yields the same keys.
    crypto_sign_seed_keypair(pub, sec, semente);
    // The signature covers the prefix followed by the text, so a verifier has to rebuild the same
    // message.
    const std::string mensagem = std::string(config::prefixo_catalogo) + std::string(texto);
    unsigned char assinatura[crypto_sign_BYTES];
    crypto_sign_detached(assinatura, nullptr,
                         reinterpret_cast<const unsigned char*>(mensagem.data()), mensagem.size(),
                         sec);
    // ENCODED_LEN includes the terminating NUL, so returning b64 as a C string stops there; the
    // 64-byte signature becomes 86 characters.
    char
        b64[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(b64, sizeof b64, assinatura, sizeof assinatura,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return b64;
}

std::string caminho_para(const fs::path& socket, const fs::path& arquivo) {
    std::unique_ptr<Transporte> avulso;
    return transporte_de(socket, avulso).caminho(arquivo);
}

// Sends a one-program manifest with its signature, plus the package path in the form the service's
// transport expects.
nlohmann::json instalar(const fs::path& socket, const Programa& p, const fs::path& pacote) {
    const std::string m = manifesto({p});
    return pedir(socket, {{"op", "instalar"},
                          {"manifesto", m},
                          {"assinatura", assinar(m)},
                          {"id", p.id},
                          {"arquivo", caminho_para(socket, pacote)}});
}

nlohmann::json instalar_pacote(const fs::path& socket, const std::string& id,
                               const std::string& versao, const std::string& exe,
                               const fs::path& pacote) {
    // The hash is taken from the package itself, so the service's hash check passes.
    return instalar(socket, {id, "Programa " + id, versao, sha256_arquivo(pacote), exe}, pacote);
}

void rodar(const std::string& comando) {
    const int r = std::system(comando.c_str());
    // std::system returns 0 only when the command ran and exited with status 0.
    ASSERT_EQ(r, 0) << comando;
}

// Lists paths relative to pasta, sorted, with "/" added to real folders. For example, a folder a
// holding b.txt gives {"a/", "a/b.txt"}. A symlink to a folder gets no slash, and its target is
// not walked.
std::vector<std::string> arvore(const fs::path& pasta) {
    std::vector<std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(pasta))
        r.push_back(fs::relative(e.path(), pasta).generic_string() +
                    (e.is_directory() && !e.is_symlink() ? "/" : ""));
    std::ranges::sort(r);
    return r;
}

std::string falha(std::string_view texto) {
    // nlohmann::json sorts object keys, so falha("x") gives {"erro":"x","ok":false} followed by a
    // line feed.
    return nlohmann::json{{"ok", false}, {"erro", texto}}.dump() + "\n";
}

}  // namespace nuvra::teste
