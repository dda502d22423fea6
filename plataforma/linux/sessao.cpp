#include "plataforma/sessao.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace nuvra::plataforma {
namespace {

std::string pasta_do_usuario(std::uint32_t uid) {
    return "/run/user/" + std::to_string(uid);
}

struct Usuario {
    std::string nome;
    std::string casa;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> grupos;
};

Resultado<Usuario> buscar_usuario(std::uint32_t uid) {
    std::vector<char> area(16384);
    passwd registro{};
    passwd* achado = nullptr;
    int r = ::getpwuid_r(uid, &registro, area.data(), area.size(), &achado);
    if (r != 0) return falha(texto_erro_sistema(r));
    if (!achado) return falha(texto_erro_sistema(ENOENT));
    Usuario u{registro.pw_name, registro.pw_dir, registro.pw_uid, registro.pw_gid, {}};
    int n = 32;
    u.grupos.resize(n);
    while (::getgrouplist(u.nome.c_str(), u.gid, u.grupos.data(), &n) < 0) {
        u.grupos.resize(static_cast<std::size_t>(n) + 32);
        n = static_cast<int>(u.grupos.size());
    }
    u.grupos.resize(static_cast<std::size_t>(n));
    return u;
}

// The user's own service manager listens on this socket while it runs.
bool gerenciador_rodando(std::uint32_t uid) {
    struct stat st {};
    std::string soquete = pasta_do_usuario(uid) + "/systemd/private";
    return ::lstat(soquete.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::vector<char*> ponteiros(std::vector<std::string>& textos) {
    std::vector<char*> p;
    for (auto& t : textos)
        p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

Resultado<void> por_gerenciador(const Usuario& u, const std::filesystem::path& programa,
                                const std::vector<std::string>& argumentos) {
    std::vector<std::string> args = {"systemd-run",    "--user",  "--machine=" + u.nome + "@",
                                     "--collect",      "--quiet", "--",
                                     programa.string()};
    args.insert(args.end(), argumentos.begin(), argumentos.end());
    auto argv = ponteiros(args);
    pid_t filho = 0;
    int r = ::posix_spawnp(&filho, "systemd-run", nullptr, nullptr, argv.data(), environ);
    if (r != 0) return falha(texto_erro_sistema(r));
    int estado = 0;
    while (::waitpid(filho, &estado, 0) < 0) {
        if (errno != EINTR) return falha(texto_erro_sistema(errno));
    }
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
        return falha("systemd-run terminou com o estado " + std::to_string(estado));
    }
    return {};
}

// The service's environment with the user's own identity and session in place of its own.
std::vector<std::string> ambiente_do_usuario(const Usuario& u) {
    const std::string pasta = pasta_do_usuario(u.uid);
    const std::pair<std::string, std::string> proprios[] = {
        {"HOME", u.casa},
        {"USER", u.nome},
        {"LOGNAME", u.nome},
        {"XDG_RUNTIME_DIR", pasta},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + pasta + "/bus"},
    };
    std::vector<std::string> ambiente;
    for (char** e = environ; *e; ++e) {
        std::string_view entrada(*e);
        bool substituida = false;
        for (const auto& [nome, valor] : proprios) {
            if (entrada.starts_with(nome + "=")) substituida = true;
        }
        if (!substituida) ambiente.emplace_back(entrada);
    }
    for (const auto& [nome, valor] : proprios)
        ambiente.push_back(nome + "=" + valor);
    return ambiente;
}

// fork twice so the application is nobody's zombie; a close-on-exec pipe carries the errno of
// a failed identity change or exec back. Only async-signal-safe calls after fork.
Resultado<void> diretamente(const Usuario& u, const std::filesystem::path& programa,
                            const std::vector<std::string>& argumentos) {
    std::vector<std::string> args = {programa.string()};
    args.insert(args.end(), argumentos.begin(), argumentos.end());
    auto argv = ponteiros(args);
    auto ambiente = ambiente_do_usuario(u);
    auto envp = ponteiros(ambiente);

    int canal[2];
    if (::pipe2(canal, O_CLOEXEC) != 0) return falha(texto_erro_sistema(errno));
    pid_t filho = ::fork();
    if (filho < 0) {
        int erro = errno;
        ::close(canal[0]);
        ::close(canal[1]);
        return falha(texto_erro_sistema(erro));
    }
    if (filho == 0) {
        auto relatar = [&](int erro) {
            [[maybe_unused]] auto n = ::write(canal[1], &erro, sizeof erro);
            ::_exit(127);
        };
        ::close(canal[0]);
        ::setsid();
        if (::geteuid() != u.uid) {
            if (::setgroups(u.grupos.size(), u.grupos.data()) != 0) relatar(errno);
            if (::setgid(u.gid) != 0) relatar(errno);
            if (::setuid(u.uid) != 0) relatar(errno);
        }
        pid_t neto = ::fork();
        if (neto < 0) relatar(errno);
        if (neto == 0) {
            sigset_t vazio;
            sigemptyset(&vazio);
            ::sigprocmask(SIG_SETMASK, &vazio, nullptr);
            ::signal(SIGPIPE, SIG_DFL);
            ::signal(SIGCHLD, SIG_DFL);
            ::signal(SIGXFSZ, SIG_DFL);
            ::execve(argv[0], argv.data(), envp.data());
            relatar(errno);
        }
        ::_exit(0);
    }
    ::close(canal[1]);
    while (::waitpid(filho, nullptr, 0) < 0 && errno == EINTR) {
    }
    int erro = 0;
    ssize_t n;
    while ((n = ::read(canal[0], &erro, sizeof erro)) < 0 && errno == EINTR) {
    }
    ::close(canal[0]);
    if (n == static_cast<ssize_t>(sizeof erro)) return falha(texto_erro_sistema(erro));
    return {};
}

}  // namespace

bool usuario_na_sessao(std::uint32_t uid) {
    struct stat st {};
    return ::stat(pasta_do_usuario(uid).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Resultado<void> iniciar_na_sessao(std::uint32_t uid, const std::filesystem::path& programa,
                                  const std::vector<std::string>& argumentos) {
    auto usuario = buscar_usuario(uid);
    if (!usuario) return falha(usuario.error());
    if (gerenciador_rodando(uid) && por_gerenciador(*usuario, programa, argumentos)) return {};
    return diretamente(*usuario, programa, argumentos);
}

}  // namespace nuvra::plataforma
