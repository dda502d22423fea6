#include "apoio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "comum/configuracao.h"
#include "comum/sha256.h"
#include "plataforma/socket_local.h"

extern char** environ;

namespace nuvra::teste {

Sandbox::Sandbox() {
    std::random_device rd;
    raiz = fs::temp_directory_path() /
           ("nuvra-servico-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(raiz);
}

Sandbox::~Sandbox() {
    std::error_code ec;
    fs::remove_all(raiz, ec);
}

Servico::Servico(const std::vector<std::string>& argumentos,
                 const std::map<std::string, std::optional<std::string>>& ambiente,
                 const fs::path& saida_erro) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string item = *e;
        const auto nome = item.substr(0, item.find('='));
        if (!ambiente.contains(nome)) env.push_back(item);
    }
    for (const auto& [nome, valor] : ambiente)
        if (valor) env.push_back(nome + "=" + *valor);
    std::vector<char*> envp, argv;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string binario = SERVICO_BINARIO;
    argv.push_back(binario.data());
    std::vector<std::string> args = argumentos;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 2, saida_erro.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    const int r = posix_spawn(&pid_, binario.c_str(), &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    if (r != 0) ADD_FAILURE() << "não consegui iniciar o serviço: " << r;
}

Servico::~Servico() {
    if (pid_ > 0 && !terminou_) {
        ::kill(pid_, SIGKILL);
        esperar();
    }
}

void Servico::sinal(int s) const {
    ::kill(pid_, s);
}

int Servico::esperar() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    terminou_ = true;
    return status;
}

ServicoNoSandbox::ServicoNoSandbox(bool raiz_servico) {
    socket = sandbox.raiz / "s.sock";
    dados = sandbox.raiz / "dados";
    if (raiz_servico) {
        programas = sandbox.raiz / "programas";
    } else {
        programas = sandbox.raiz / "arquivos" / "Nuvra";
        menu = dados / "applications" / "Nuvra";
    }
    iniciar();
}

void ServicoNoSandbox::iniciar() {
    servico.reset();
    const bool raiz_servico = menu.empty();
    std::map<std::string, std::optional<std::string>> env = {
        {"NUVRA_DORVI_PIPE", socket.string()},
        {"ProgramData", dados.string()},
        {"NOTIFY_SOCKET", std::nullopt},
    };
    if (raiz_servico) {
        env["NUVRA_SERVICO_RAIZ"] = programas.string();
        env["ProgramFiles"] = std::nullopt;
    } else {
        env["NUVRA_SERVICO_RAIZ"] = std::nullopt;
        env["ProgramFiles"] = (sandbox.raiz / "arquivos").string();
    }
    servico.emplace(std::vector<std::string>{"--console"}, env, sandbox.raiz / "stderr.txt");
    esperar_socket(socket);
}

void esperar_socket(const fs::path& socket) {
    for (int i = 0; i < 500; ++i) {
        if (plataforma::conectar_local(socket)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "o serviço não abriu " << socket;
}

std::optional<plataforma::ConexaoLocal> conectar(const fs::path& socket) {
    for (int i = 0; i < 500; ++i) {
        if (auto c = plataforma::conectar_local(socket)) return std::move(*c);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "sem conexão com " << socket;
    return std::nullopt;
}

void esperar_recusa(const fs::path& socket) {
    sockaddr_un e{};
    e.sun_family = AF_UNIX;
    std::snprintf(e.sun_path, sizeof e.sun_path, "%s", socket.c_str());
    for (int i = 0; i < 5000; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&e), sizeof e);
        const int erro = errno;
        ::close(fd);
        if (r != 0 && (erro == ECONNREFUSED || erro == ENOENT)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "o servidor não tomou a conexão";
}

std::string trocar(const fs::path& socket, std::string_view bytes) {
    std::optional<plataforma::ConexaoLocal> c;
    for (int i = 0; i < 101 && !c; ++i) {
        if (auto r = plataforma::conectar_local(socket))
            c = std::move(*r);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!c) return "<sem conexão>";
    (void)c->escrever(bytes);
    c->encerrar_envio();
    std::string resposta;
    char bloco[8192];
    for (;;) {
        auto n = c->ler(bloco, sizeof bloco);
        if (!n || *n == 0) break;
        resposta.append(bloco, *n);
    }
    return resposta;
}

nlohmann::json pedir(const fs::path& socket, const nlohmann::json& pedido) {
    const std::string resposta = trocar(socket, pedido.dump() + "\n");
    EXPECT_TRUE(resposta.ends_with("\n")) << resposta;
    try {
        return nlohmann::json::parse(resposta);
    } catch (const std::exception&) {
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
    if (sodium_init() < 0) ADD_FAILURE() << "sodium_init";
    std::string semente_b64 = ler(fs::path(CHAVES_DEV) / "catalogo.chave");
    while (!semente_b64.empty() && std::isspace(static_cast<unsigned char>(semente_b64.back())))
        semente_b64.pop_back();
    unsigned char semente[crypto_sign_SEEDBYTES];
    size_t n = 0;
    if (sodium_base642bin(semente, sizeof semente, semente_b64.data(), semente_b64.size(), nullptr,
                          &n, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        n != sizeof semente)
        ADD_FAILURE() << "semente de desenvolvimento ilegível";
    unsigned char pub[crypto_sign_PUBLICKEYBYTES], sec[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pub, sec, semente);
    const std::string mensagem = std::string(config::prefixo_catalogo) + std::string(texto);
    unsigned char assinatura[crypto_sign_BYTES];
    crypto_sign_detached(assinatura, nullptr,
                         reinterpret_cast<const unsigned char*>(mensagem.data()), mensagem.size(),
                         sec);
    char
        b64[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(b64, sizeof b64, assinatura, sizeof assinatura,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return b64;
}

std::string sha256_de(const fs::path& arquivo) {
    return sha256_hex(ler(arquivo));
}

nlohmann::json instalar(const fs::path& socket, const Programa& p, const fs::path& pacote) {
    const std::string m = manifesto({p});
    return pedir(socket, {{"op", "instalar"},
                          {"manifesto", m},
                          {"assinatura", assinar(m)},
                          {"id", p.id},
                          {"arquivo", pacote.string()}});
}

nlohmann::json instalar_pacote(const fs::path& socket, const std::string& id,
                               const std::string& versao, const std::string& exe,
                               const fs::path& pacote) {
    return instalar(socket, {id, "Programa " + id, versao, sha256_de(pacote), exe}, pacote);
}

std::string ler(const fs::path& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void escrever(const fs::path& arquivo, std::string_view bytes) {
    fs::create_directories(arquivo.parent_path());
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void rodar(const std::string& comando) {
    const int r = std::system(comando.c_str());
    ASSERT_EQ(r, 0) << comando;
}

fs::path zip_python(const fs::path& saida, const nlohmann::json& descricao) {
    const auto pedido = saida.string() + ".json";
    escrever(pedido, descricao.dump());
    rodar(std::string("python3 '") + SCRIPT_ZIP + "' '" + saida.string() + "' '" + pedido + "'");
    return saida;
}

fs::path zip_simples(const fs::path& saida, const std::map<std::string, std::string>& arquivos) {
    nlohmann::json entradas = nlohmann::json::array();
    for (const auto& [nome, dados] : arquivos)
        entradas.push_back({{"nome", nome}, {"dados", dados}});
    return zip_python(saida, {{"entradas", entradas}});
}

std::vector<std::string> arvore(const fs::path& pasta) {
    std::vector<std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(pasta))
        r.push_back(fs::relative(e.path(), pasta).generic_string() +
                    (e.is_directory() && !e.is_symlink() ? "/" : ""));
    std::ranges::sort(r);
    return r;
}

std::string falha(std::string_view texto) {
    return nlohmann::json{{"ok", false}, {"erro", texto}}.dump() + "\n";
}

}  // namespace nuvra::teste
