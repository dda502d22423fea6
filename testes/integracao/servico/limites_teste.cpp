// The real service under what the system can refuse it (threads, file sizes), and watched by
// strace for what it asks of the system: which flushes, in which order, and descriptors that no
// program it starts inherits. Linux only: the Windows run does not take these suites.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "apoio.h"
#include "comum/base64.h"
#include "testes/apoio/outro_usuario.h"

namespace nuvra::teste {
namespace {

// The service started through `prefixo`, a command that runs the rest of its arguments, in a
// folder that any user may write to, so the service may run as another.
class ServicoSob {
  public:
    ServicoSob(std::vector<std::string> prefixo, bool raiz_servico = true,
               bool como_servico = false)
        : transporte_(transporte_socket(socket)) {
        fs::create_directories(pasta);
        fs::permissions(pasta, fs::perms::all);
        Ambiente env = {{"ProgramData", dados.string()}};
        if (raiz_servico) {
            env["NUVRA_SERVICO_RAIZ"] = programas.string();
        } else {
            env["NUVRA_SERVICO_RAIZ"] = std::nullopt;
            env["ProgramFiles"] = (pasta / "arquivos").string();
        }
        std::vector<std::string> argumentos(prefixo.begin() + 1, prefixo.end());
        argumentos.push_back(binario_servico().string());
        // Nobody listens there: the ready report is lost, as the service allows.
        if (como_servico) {
            env["NOTIFY_SOCKET"] = (pasta / "notify.sock").string();
        } else {
            argumentos.push_back("--console");
        }
        servico_.emplace(caixa, *transporte_, env, argumentos, prefixo.front());
        servico_->esperar_pronto();
    }

    // Ends the service itself: a command that stays in front of it (strace) ends after it and
    // has its record complete by then; one that made way for it (exec) is the service.
    ~ServicoSob() {
        const auto pid = std::to_string(servico_->pid());
        std::ifstream filhos("/proc/" + pid + "/task/" + pid + "/children");
        std::vector<pid_t> pids;
        for (pid_t filho = 0; filhos >> filho;)
            pids.push_back(filho);
        if (pids.empty()) pids.push_back(servico_->pid());
        for (const pid_t p : pids)
            ::kill(p, SIGTERM);
        servico_->esperar();
    }

    Caixa caixa;
    const fs::path pasta = caixa / "rw";
    const fs::path socket = pasta / "s.sock", programas = pasta / "programas",
                   dados = pasta / "dados";

  private:
    std::unique_ptr<Transporte> transporte_;
    std::optional<ServicoReal> servico_;
};

const std::vector<std::string> sem_threads = {"/usr/bin/setpriv",
                                              "--reuid=65534",
                                              "--regid=65534",
                                              "--clear-groups",
                                              "--",
                                              "/usr/bin/prlimit",
                                              "--nproc=1:1",
                                              "--"};

bool no_linux() {
    const char* wine = std::getenv("NUVRA_TESTE_SERVICO_EXE");
    return wine == nullptr || *wine == '\0';
}

// A package of `arquivos` (name → content) made by the zip tool, readable by every user.
fs::path pacote(const fs::path& pasta, const std::map<std::string, std::string>& arquivos) {
    const auto zip = fazer_zip(pasta / "pacote.zip", arquivos);
    fs::permissions(zip, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    return zip;
}

// A write that the system refuses part-way (a file-size limit stands in for a full disk) fails
// the install with the system's text, and takes the staging folder with it: left behind, it
// would keep a full disk full. The limit's signal is left as the system sends it: the service
// itself must not die of it.
TEST(Limites, EscritaRecusadaNaoDeixaStaging) {
    if (!no_linux()) GTEST_SKIP() << "process limits of Linux";
    // 64 blocks of 512 bytes.
    ServicoSob s({"/bin/sh", "-c", "ulimit -f 64; exec \"$0\" \"$@\""});
    const auto zip = pacote(s.pasta, {{"app", "x"}, {"grande.bin", std::string(100'000, 'g')}});
    EXPECT_EQ(instalar_pacote(s.socket, "cheio", "1", "app", zip),
              nlohmann::json::parse(falha("File too large (os error 27)")));
    EXPECT_EQ(arvore(s.programas), (std::vector<std::string>{"cheio/"}));
}

// The record refused after the version folder was put in place (a disk that fills right then;
// a file-size limit that the package's files pass and the record does not stands in for it):
// the programs folder is left as it was, nothing unrecorded and no half record in it.
TEST(Limites, RegistroRecusadoDeixaAPastaComoEstava) {
    if (!no_linux()) GTEST_SKIP() << "process limits of Linux";
    ServicoSob s({"/usr/bin/prlimit", "--fsize=100", "--"});
    fs::create_directories(s.programas);
    // A record naming this executable is past 100 bytes.
    const std::string exe_longo = "bin/" + std::string(80, 'p');
    const struct {
        const char* id;
        std::optional<std::string> instalada;
        std::string versao;
    } casos[] = {
        {"primeira", std::nullopt, "1"},
        {"outra-versao", "1", "2"},
        {"mesma-versao", "1", "1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.id);
        const fs::path pasta = s.programas / c.id;
        std::string registro;
        if (c.instalada) {
            fs::create_directories(s.pasta / c.id / "antes");
            const auto antes = pacote(s.pasta / c.id / "antes", {{"app", "antes"}});
            ASSERT_EQ(instalar_pacote(s.socket, c.id, *c.instalada, "app", antes)["ok"], true);
            registro = ler_arquivo(pasta / "atual.json");
        }
        auto esperada = arvore(s.programas);
        if (!c.instalada) esperada.push_back(std::string(c.id) + "/");
        std::ranges::sort(esperada);

        fs::create_directories(s.pasta / c.id / "novo");
        const auto novo = pacote(s.pasta / c.id / "novo", {{exe_longo, "novo"}});
        EXPECT_EQ(instalar_pacote(s.socket, c.id, c.versao, exe_longo, novo),
                  nlohmann::json::parse(falha("File too large (os error 27)")));
        EXPECT_EQ(arvore(s.programas), esperada);
        if (c.instalada) {
            EXPECT_EQ(ler_arquivo(pasta / "atual.json"), registro);
            EXPECT_EQ(ler_arquivo(pasta / *c.instalada / "app"), "antes");
        }
    }
}

// With no thread to be had (as a user allowed one process), each part that works on threads of
// its own (the wait for the stop signal, the catalogue's check, the package's reading, the
// unpacking) does the work on the one it has: the request is answered and the package installed.
TEST(Limites, SemThreadsOPedidoAindaEAtendido) {
    if (!no_linux()) GTEST_SKIP() << "process limits of Linux";
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the service as another user";
    ServicoSob s(sem_threads, /*raiz_servico=*/true, /*como_servico=*/true);
    // Past the size from which the package is read by several threads (bytes that do not
    // compress), in several files.
    std::map<std::string, std::string> arquivos = {{"app", "x"}};
    std::mt19937_64 aleatorio(11);
    std::string bloco(21u << 20, '\0');
    for (int i = 0; i < 4; ++i) {
        for (std::size_t k = 0; k + 8 <= bloco.size(); k += 8) {
            const auto v = aleatorio();
            std::memcpy(bloco.data() + k, &v, 8);
        }
        arquivos["dados/" + std::to_string(i) + ".bin"] = bloco;
    }
    const auto zip = pacote(s.caixa.raiz(), arquivos);
    const Programa p{"sem-threads", "Sem threads", "1", sha256_arquivo(zip), "app"};
    const std::string m = manifesto({p});
    const nlohmann::json pedido = {{"op", "instalar"},
                                   {"manifesto", m},
                                   {"assinatura", assinar(m)},
                                   {"id", p.id},
                                   {"arquivo", zip.string()}};
    const std::string resposta = trocar_como(ninguem, s.socket, {pedido.dump() + "\n"});
    ASSERT_TRUE(nlohmann::json::accept(resposta)) << resposta;
    const auto r = nlohmann::json::parse(resposta);
    ASSERT_EQ(r["ok"], true) << r;
    EXPECT_EQ(ler_arquivo(s.programas / "sem-threads" / "1" / "dados" / "3.bin"), bloco);
    EXPECT_EQ(pedir(s.socket, {{"op", "ping"}})["ok"], true);
}

// A self-update whose hand-off gets no thread of its own is still accepted: the pipe server's
// thread runs the hand-off once the answer is out (here the setup program then cannot start
// either, which the hand-off ignores), and goes on serving.
TEST(Limites, SemThreadAEntregaRodaDepoisDaResposta) {
    if (!no_linux()) GTEST_SKIP() << "process limits of Linux";
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the service as another user";
    ServicoSob s(sem_threads);
    const auto programa = s.caixa / "setup";
    gravar_arquivo(programa, "#!/bin/sh\n", fs::perms(0644));
    const auto assinatura = programa.string() + ".minisig";
    ASSERT_EQ(rodar({"minisign", "-S", "-s", std::string(CHAVES_DEV) + "/atualizador.key", "-m",
                     programa.string(), "-x", assinatura, "-t", "nuvra-dorvi teste"})
                  .codigo,
              0);
    const nlohmann::json pedido = {{"op", "atualizar_dorvi"},
                                   {"arquivo", programa.string()},
                                   {"assinatura", codificar_base64(ler_arquivo(assinatura))}};
    // The hand-off waits for the client to end.
    const std::string resposta = trocar_como(ninguem, s.socket, {pedido.dump() + "\n"});
    EXPECT_EQ(resposta, R"({"ok":true,"resultado":"feche o Dorvi"})"
                        "\n");
    const auto log = s.dados / "Nuvra" / "servico.log";
    EXPECT_TRUE(esperar_ate([&] {
        return fs::exists(log) &&
               ler_arquivo(log).find("rodando o instalador do Dorvi") != std::string::npos;
    }));
    EXPECT_EQ(pedir(s.socket, {{"op", "ping"}})["ok"], true);
}

const std::string strace = "/usr/bin/strace";

// strace's record, one line per call or per end of a call begun earlier, in the order the
// system saw them.
std::vector<std::string> linhas(const fs::path& registro) {
    std::vector<std::string> r;
    std::ifstream in(registro);
    for (std::string l; std::getline(in, l);)
        r.push_back(l);
    return r;
}

// Every file and folder the unpacking wrote is flushed on its own (never the whole file system,
// which would wait for every other program's unwritten data) before the rename that makes the
// version current; the program folder is flushed after that rename and before the record names
// the version, for a new version folder as for one swapped with the installed copy.
TEST(Rastro, AssentaSoOQueEscreveuEAntesDeCadaNome) {
    if (!no_linux()) GTEST_SKIP() << "strace";
    Caixa registros;
    const auto registro = registros / "strace.txt";
    fs::path programa;
    {
        ServicoSob s({strace, "-f", "-qq", "-y", "-o", registro.string(), "-e",
                      "trace=fsync,fdatasync,syncfs,sync,rename,renameat,renameat2"});
        programa = s.programas / "p";
        const auto zip = pacote(s.pasta, {{"app", "x"}, {"d/a.txt", "a"}, {"d/e/b.txt", "b"}});
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(instalar_pacote(s.socket, "p", "1", "app", zip)["ok"], true) << i;
    }
    const auto staging = programa / "1~instalando";
    const std::vector<fs::path> escritos = {
        staging / "app", staging / "d" / "a.txt", staging / "d" / "e" / "b.txt",
        staging,         staging / "d",           staging / "d" / "e"};
    const std::regex assentado(R"(f(?:data)?sync\(\d+<([^>]*)>)");
    const std::regex renomeado(
        R"re(rename(?:at2?)?\((?:[^,"]*, )?"([^"]*)", (?:[^,"]*, )?"([^"]*)")re");
    const std::regex tudo(R"(\b(?:syncfs|sync)\()");
    // Per install: what was flushed since the previous record, then the two renames.
    std::set<fs::path> desde_o_registro;
    bool versao_no_lugar = false, pasta_depois = false;
    int instalacoes = 0;
    for (const auto& l : linhas(registro)) {
        SCOPED_TRACE(l);
        EXPECT_FALSE(std::regex_search(l, tudo));
        std::smatch m;
        if (std::regex_search(l, m, assentado)) {
            desde_o_registro.insert(fs::path(m[1].str()));
            if (versao_no_lugar && fs::path(m[1].str()) == programa) pasta_depois = true;
        } else if (std::regex_search(l, m, renomeado)) {
            const fs::path de = m[1].str(), para = m[2].str();
            if (de == staging && para == programa / "1") {
                for (const auto& e : escritos)
                    EXPECT_TRUE(desde_o_registro.contains(e)) << e;
                versao_no_lugar = true;
            } else if (para == programa / "atual.json") {
                EXPECT_TRUE(versao_no_lugar && pasta_depois);
                ++instalacoes;
                desde_o_registro.clear();
                versao_no_lugar = pasta_depois = false;
            }
        }
    }
    EXPECT_EQ(instalacoes, 2);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool com_sanitizadores = true;
#else
constexpr bool com_sanitizadores = false;
#endif

// Every descriptor the service opens is closed on exec, so a program it starts as a user (the
// relaunched app) never inherits one: its log, a record it reads, a shortcut it reads back, the
// socket. What strace sees the service open along a whole round of requests tells it all. A
// sanitizer build is left out: its runtime opens /proc/self/* and its own pipes without
// close-on-exec, often through raw system calls whose stacks strace cannot attribute, and those
// descriptors are not the service's.
TEST(Rastro, TodoDescritorFechaNoExec) {
    if (!no_linux()) GTEST_SKIP() << "strace";
    if (com_sanitizadores) GTEST_SKIP() << "the sanitizer runtime opens descriptors of its own";
    Caixa registros;
    const auto registro = registros / "strace.txt";
    {
        ServicoSob s({strace, "-f", "-qq", "-o", registro.string(), "-e",
                      "trace=open,openat,openat2,creat,socket,accept,accept4,pipe,pipe2,"
                      "dup,dup2,dup3,fcntl,memfd_create,eventfd2,epoll_create1,signalfd4,"
                      "timerfd_create,inotify_init1"},
                     /*raiz_servico=*/false, /*como_servico=*/true);
        const auto zip = pacote(s.pasta, {{"app", "x"}, {"d/a.txt", "a"}});
        for (const std::string v : {"1", "2"})
            ASSERT_EQ(instalar_pacote(s.socket, "p", v, "app", zip)["ok"], true) << v;
        EXPECT_EQ(pedir(s.socket, {{"op", "voltar"}, {"id", "p"}})["ok"], true);
        EXPECT_EQ(pedir(s.socket, {{"op", "desinstalar"}, {"id", "p"}})["ok"], true);
        EXPECT_NE(ler_arquivo(s.dados / "Nuvra" / "servico.log").find("serviço iniciado"),
                  std::string::npos);
    }
    const std::regex abre(
        R"(\b(open|openat|openat2|creat|socket|accept|accept4|pipe|pipe2|dup|dup2|dup3|memfd_create|eventfd2|epoll_create1|signalfd4|timerfd_create|inotify_init1)\()");
    const std::regex duplica(R"(\bfcntl\(\d+, F_DUPFD\b)");
    int aberturas = 0;
    for (const auto& l : linhas(registro)) {
        if (std::regex_search(l, duplica)) ADD_FAILURE() << l;
        if (!std::regex_search(l, abre)) continue;
        ++aberturas;
        EXPECT_NE(l.find("CLOEXEC"), std::string::npos) << l;
    }
    EXPECT_GT(aberturas, 10);
}

}  // namespace
}  // namespace nuvra::teste
