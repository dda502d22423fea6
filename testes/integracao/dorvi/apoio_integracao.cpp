#include "apoio_integracao.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "comum/sha256.h"
#include "dorvi/src/http.h"

extern char** environ;

namespace nuvra::dorvi::teste {

namespace fs = std::filesystem;

ServidorDev::ServidorDev(const fs::path& dados, const std::vector<std::string>& extras) {
    int canal[2];
    if (pipe(canal) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args = {SERVIDOR_DEV, "--dados", dados.string()};
    args.insert(args.end(), extras.begin(), extras.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, canal[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&acoes, canal[0]);
    const int erro = posix_spawn(&pid_, SERVIDOR_DEV, &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    close(canal[1]);
    if (erro != 0) throw std::runtime_error("servidor_dev não iniciou");
    std::string linha;
    char c;
    while (read(canal[0], &c, 1) == 1 && c != '\n')
        linha += c;
    close(canal[0]);
    if (linha.empty()) throw std::runtime_error("servidor_dev não deu a porta");
    const bool https = std::ranges::find(extras, "--https") != extras.end();
    endereco_ = std::string(https ? "https" : "http") + "://127.0.0.1:" + linha;
}

ServidorDev::~ServidorDev() {
    parar();
}

void ServidorDev::parar() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

namespace {

void postar(const std::string& url, const nlohmann::json& corpo) {
    auto r = enviar_http({.metodo = "POST",
                          .url = url,
                          .cabecalhos = {"Content-Type: application/json"},
                          .corpo = corpo.dump()});
    ASSERT_TRUE(r) << r.error().texto;
    ASSERT_EQ(r->status, 204) << url;
}

}  // namespace

void ServidorDev::ajustar_catalogo(const nlohmann::json& ajuste) const {
    postar(endereco_ + "/_teste/catalogo", ajuste);
}

void ServidorDev::ajustar_pacotes(const nlohmann::json& ajuste) const {
    postar(endereco_ + "/_teste/pacotes", ajuste);
}

std::string ServidorDev::ajustar_cru(const nlohmann::json& ajuste) const {
    auto r = enviar_http({.metodo = "POST",
                          .url = endereco_ + "/_teste/cru",
                          .cabecalhos = {"Content-Type: application/json"},
                          .corpo = ajuste.dump()});
    if (!r || r->status != 200) return {};
    return nlohmann::json::parse(r->corpo).at("endereco");
}

ServicoFalso::ServicoFalso(fs::path caminho, Responder responder, bool ler)
    : caminho_(std::move(caminho)), responder_(std::move(responder)), ler_(ler) {
    escuta_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    std::strncpy(endereco.sun_path, caminho_.c_str(), sizeof endereco.sun_path - 1);
    fs::remove(caminho_);
    if (bind(escuta_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
        listen(escuta_, 8) != 0) {
        throw std::runtime_error("socket do serviço falso");
    }
    fio_ = std::thread([this] { servir(); });
}

ServicoFalso::~ServicoFalso() {
    parar_ = true;
    shutdown(escuta_, SHUT_RDWR);
    fio_.join();
    close(escuta_);
    fs::remove(caminho_);
}

void ServicoFalso::servir() {
    for (;;) {
        const int conexao = accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conexao < 0) {
            if (parar_) return;
            continue;
        }
        if (!ler_) {
            close(conexao);
            continue;
        }
        std::string linha;
        char bloco[4096];
        ssize_t n;
        while (linha.find('\n') == std::string::npos &&
               (n = read(conexao, bloco, sizeof bloco)) > 0) {
            linha.append(bloco, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard trava(mutex_);
            pedidos_.push_back(linha);
        }
        const std::string resposta = responder_(linha);
        for (std::size_t feito = 0; feito < resposta.size();) {
            const ssize_t w =
                send(conexao, resposta.data() + feito, resposta.size() - feito, MSG_NOSIGNAL);
            if (w <= 0) break;
            feito += static_cast<std::size_t>(w);
        }
        close(conexao);
    }
}

std::vector<std::string> ServicoFalso::pedidos() const {
    std::lock_guard trava(mutex_);
    return pedidos_;
}

ServicoReal::ServicoReal(const fs::path& socket) {
    char console[] = "--console";
    char programa[] = SERVICO;
    char* argv[] = {programa, console, nullptr};
    if (posix_spawn(&pid_, SERVICO, nullptr, nullptr, argv, environ) != 0) {
        throw std::runtime_error("o serviço não iniciou");
    }
    for (int i = 0; i < 500; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un endereco{};
        endereco.sun_family = AF_UNIX;
        std::strncpy(endereco.sun_path, socket.c_str(), sizeof endereco.sun_path - 1);
        const bool pronto =
            connect(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0;
        close(fd);
        if (pronto) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("o socket do serviço não apareceu");
}

ServicoReal::~ServicoReal() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

fs::path fazer_zip(const fs::path& saida, const std::map<std::string, std::string>& arquivos) {
    const fs::path pasta = saida.string() + ".conteudo";
    fs::remove_all(pasta);
    for (const auto& [nome, conteudo] : arquivos) {
        const auto caminho = pasta / nome;
        fs::create_directories(caminho.parent_path());
        std::ofstream(caminho, std::ios::binary) << conteudo;
        if (nome.ends_with(".sh"))
            fs::permissions(caminho,
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }
    fs::create_directories(saida.parent_path());
    fs::remove(saida);
    const std::string comando =
        "cd '" + pasta.string() + "' && zip -q -X -r '" + fs::absolute(saida).string() + "' .";
    EXPECT_EQ(std::system(comando.c_str()), 0) << comando;
    fs::remove_all(pasta);
    return saida;
}

std::string sha256_arquivo(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(entrada),
                            std::istreambuf_iterator<char>()};
    return sha256_hex(bytes);
}

nlohmann::json entrada(const std::string& id, const std::string& versao, const std::string& sha256,
                       const std::string& pacote, const std::string& exe, std::uint64_t tamanho,
                       const std::string& consulta) {
    return {{"id", id},         {"nome", "Programa " + id},
            {"versao", versao}, {"url", "{servidor}/pacotes/" + pacote + consulta},
            {"sha256", sha256}, {"tamanho", tamanho},
            {"exe", exe}};
}

std::string manifesto(const std::vector<nlohmann::json>& entradas) {
    return nlohmann::json{{"apps", entradas}}.dump();
}

}  // namespace nuvra::dorvi::teste
