#include "processos.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace teste {

pid_t iniciar(const std::vector<std::string>& argumentos,
              const std::map<std::string, std::string>& ambiente,
              const std::filesystem::path& log) {
    std::map<std::string, std::string> todos;
    for (char** e = environ; *e; ++e) {
        std::string par = *e;
        auto igual = par.find('=');
        if (igual != std::string::npos) todos[par.substr(0, igual)] = par.substr(igual + 1);
    }
    for (const auto& [k, v] : ambiente)
        todos[k] = v;
    std::vector<std::string> pares;
    for (const auto& [k, v] : todos)
        pares.push_back(k + "=" + v);
    std::vector<char*> env, argv;
    for (auto& p : pares)
        env.push_back(p.data());
    env.push_back(nullptr);
    for (const auto& a : argumentos)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&acoes, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), env.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&acoes);
    return pid;
}

int esperar_fim(pid_t pid, std::chrono::seconds limite) {
    int status = 0;
    bool fim = esperar([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limite);
    if (!fim) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Saida rodar(const std::string& comando) {
    Saida saida{-1, {}};
    FILE* f = popen(comando.c_str(), "r");
    if (!f) return saida;
    char bloco[4096];
    std::size_t n;
    while ((n = fread(bloco, 1, sizeof bloco, f)) > 0)
        saida.texto.append(bloco, n);
    int status = pclose(f);
    saida.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return saida;
}

bool esperar(const std::function<bool()>& condicao, std::chrono::seconds limite) {
    auto fim = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fim) {
        if (condicao()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condicao();
}

std::string ler(const std::filesystem::path& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::string citar(const std::string& argumento) {
    std::string saida = "'";
    for (char c : argumento)
        saida += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return saida + "'";
}

}  // namespace teste
