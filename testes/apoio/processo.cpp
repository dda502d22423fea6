#include "testes/apoio/processo.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace nuvra::teste {

namespace {

std::vector<std::string> ambiente_com(const Ambiente& mudancas) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string item = *e;
        if (!mudancas.contains(item.substr(0, item.find('=')))) env.push_back(item);
    }
    for (const auto& [nome, valor] : mudancas)
        if (valor) env.push_back(nome + "=" + *valor);
    return env;
}

std::vector<char*> ponteiros(std::vector<std::string>& textos) {
    std::vector<char*> p;
    for (auto& t : textos)
        p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

// Looks the program up in PATH like a shell; `leitura` gets the pipe's end when one is asked for.
pid_t lancar(const std::vector<std::string>& argv, const Ambiente& ambiente, const Saidas& saidas,
             bool erros_no_canal, int& leitura) {
    auto args = argv;
    auto env = ambiente_com(ambiente);
    auto pargs = ponteiros(args);
    auto penv = ponteiros(env);
    int canal[2] = {-1, -1};
    if (saidas.canal && ::pipe2(canal, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    constexpr int modo = O_WRONLY | O_CREAT | O_APPEND;
    if (saidas.canal) {
        posix_spawn_file_actions_adddup2(&acoes, canal[1], STDOUT_FILENO);
        if (erros_no_canal) posix_spawn_file_actions_adddup2(&acoes, canal[1], STDERR_FILENO);
    } else if (saidas.saida) {
        posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, saidas.saida->c_str(), modo, 0644);
    }
    if (saidas.erros)
        posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, saidas.erros->c_str(), modo, 0644);
    pid_t pid = -1;
    const int r = ::posix_spawnp(&pid, pargs[0], &acoes, nullptr, pargs.data(), penv.data());
    posix_spawn_file_actions_destroy(&acoes);
    if (saidas.canal) ::close(canal[1]);
    if (r != 0) {
        if (saidas.canal) ::close(canal[0]);
        throw std::runtime_error("não iniciou: " + argv.at(0));
    }
    leitura = canal[0];
    return pid;
}

}  // namespace

Processo::Processo(const std::vector<std::string>& argv, const Ambiente& ambiente,
                   const Saidas& saidas) {
    pid_ = lancar(argv, ambiente, saidas, false, canal_);
}

Processo::Processo(Processo&& outro) noexcept
    : pid_(std::exchange(outro.pid_, -1)), canal_(std::exchange(outro.canal_, -1)) {}

Processo& Processo::operator=(Processo&& outro) noexcept {
    if (this != &outro) {
        parar();
        pid_ = std::exchange(outro.pid_, -1);
        canal_ = std::exchange(outro.canal_, -1);
    }
    return *this;
}

void Processo::sinal(int s) const {
    if (pid_ > 0) ::kill(pid_, s);
}

int Processo::esperar() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
}

std::optional<int> Processo::esperar_por(std::chrono::milliseconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    do {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < fim);
    return std::nullopt;
}

std::string Processo::ler_linha() {
    std::string linha;
    char c;
    while (canal_ >= 0 && ::read(canal_, &c, 1) == 1 && c != '\n')
        linha += c;
    return linha;
}

void Processo::parar() {
    if (canal_ >= 0) ::close(std::exchange(canal_, -1));
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (esperar_por(std::chrono::seconds(5))) return;
    ::kill(pid_, SIGKILL);
    esperar();
}

namespace {

Saida colher(const std::vector<std::string>& argv, const Ambiente& ambiente, bool erros_no_canal) {
    int leitura = -1;
    const pid_t pid = lancar(argv, ambiente, {.canal = true}, erros_no_canal, leitura);
    Saida s;
    char area[4096];
    ssize_t n;
    while ((n = ::read(leitura, area, sizeof area)) > 0)
        s.texto.append(area, static_cast<std::size_t>(n));
    ::close(leitura);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    s.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    return s;
}

}  // namespace

Saida rodar(const std::vector<std::string>& argv, const Ambiente& ambiente) {
    return colher(argv, ambiente, true);
}

Saida rodar_shell(const std::string& comando) {
    return colher({"/bin/sh", "-c", comando}, {}, false);
}

std::string citar(const std::string& argumento) {
    std::string saida = "'";
    for (char c : argumento)
        saida += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return saida + "'";
}

int codigo_de_saida(Processo& processo, std::chrono::milliseconds limite) {
    const auto estado = processo.esperar_por(limite);
    return estado && WIFEXITED(*estado) ? WEXITSTATUS(*estado) : -1;
}

}  // namespace nuvra::teste
