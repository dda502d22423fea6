#include "testes/integracao/atualizacao/ambiente.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "plataforma/socket_local.h"

extern char** environ;

namespace nuvra::teste {

Caixa::Caixa() {
    std::string modelo = (fs::temp_directory_path() / "nuvra-atualizacao-XXXXXX").string();
    if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp");
    raiz_ = modelo;
    fs::permissions(raiz_, fs::perms(0755));
}

Caixa::~Caixa() {
    std::error_code ec;
    fs::remove_all(raiz_, ec);
}

Processo& Processo::operator=(Processo&& o) noexcept {
    parar();
    pid_ = std::exchange(o.pid_, -1);
    saida_ = std::exchange(o.saida_, -1);
    return *this;
}

std::string Processo::ler_linha() {
    std::string linha;
    char c;
    while (saida_ >= 0 && ::read(saida_, &c, 1) == 1 && c != '\n')
        linha += c;
    return linha;
}

void Processo::parar() {
    if (saida_ >= 0) ::close(std::exchange(saida_, -1));
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

namespace {

std::vector<std::string> ambiente_com(const Ambiente& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view entrada(*e);
        bool trocada = false;
        for (const auto& [nome, valor] : extra) {
            if (entrada.starts_with(nome + "=")) trocada = true;
        }
        if (!trocada) env.emplace_back(entrada);
    }
    for (const auto& [nome, valor] : extra)
        env.push_back(nome + "=" + valor);
    return env;
}

std::vector<char*> ponteiros(std::vector<std::string>& textos) {
    std::vector<char*> p;
    for (auto& t : textos)
        p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

// fork + exec with stdout (and stderr too when asked) on a pipe.
pid_t lancar(const std::vector<std::string>& argv, const Ambiente& ambiente, int& leitura,
             bool com_erros) {
    auto args = argv;
    auto env = ambiente_com(ambiente);
    auto pargs = ponteiros(args);
    auto penv = ponteiros(env);
    int canal[2];
    if (::pipe2(canal, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(canal[1], 1);
        if (com_erros) ::dup2(canal[1], 2);
        ::execvpe(pargs[0], pargs.data(), penv.data());
        ::_exit(127);
    }
    ::close(canal[1]);
    leitura = canal[0];
    return pid;
}

}  // namespace

Processo iniciar(const std::vector<std::string>& argv, const Ambiente& ambiente) {
    int saida = -1;
    pid_t pid = lancar(argv, ambiente, saida, false);
    return Processo(pid, saida);
}

Saida rodar(const std::vector<std::string>& argv, const Ambiente& ambiente) {
    int leitura = -1;
    pid_t pid = lancar(argv, ambiente, leitura, true);
    Saida s;
    char area[4096];
    ssize_t n;
    while ((n = ::read(leitura, area, sizeof area)) > 0)
        s.texto.append(area, n);
    ::close(leitura);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    s.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    return s;
}

bool esperar_ate(const std::function<bool()>& condicao, std::chrono::seconds limite) {
    auto fim = std::chrono::steady_clock::now() + limite;
    while (!condicao()) {
        if (std::chrono::steady_clock::now() > fim) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string ler_arquivo(const fs::path& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void gravar_arquivo(const fs::path& caminho, std::string_view bytes, unsigned modo) {
    std::ofstream(caminho, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
    fs::permissions(caminho, fs::perms(modo));
}

std::string base64(std::string_view bytes) {
    std::string saida(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), 0);
    sodium_bin2base64(saida.data(), saida.size(),
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    saida.resize(saida.size() - 1);
    return saida;
}

ServicoNaCaixa::ServicoNaCaixa(const Caixa& caixa) : caixa_(caixa) {
    fs::create_directories(bin());
    fs::create_directories(caixa_ / "programas");
    fs::copy_file(NUVRA_SERVICO_EXE, bin() / "nuvra_dorvi_servico",
                  fs::copy_options::overwrite_existing);
}

Ambiente ServicoNaCaixa::ambiente() const {
    return {{"NUVRA_DORVI_PIPE", socket().string()},
            {"ProgramData", (caixa_ / "dados").string()},
            {"NUVRA_SERVICO_RAIZ", (caixa_ / "programas").string()}};
}

void ServicoNaCaixa::iniciar(bool como_servico) {
    auto env = ambiente();
    std::vector<std::string> argv = {(bin() / "nuvra_dorvi_servico").string()};
    if (como_servico) {
        // Nobody listens there: the ready report is lost, as the service allows.
        env.emplace_back("NOTIFY_SOCKET", (caixa_ / "notify.sock").string());
    } else {
        argv.push_back("--console");
    }
    processo_ = nuvra::teste::iniciar(argv, env);
    if (!esperar_ate([&] { return pedir(R"({"op":"ping"})").has_value(); })) {
        throw std::runtime_error("o serviço não respondeu");
    }
}

std::optional<std::string> ServicoNaCaixa::pedir(const std::string& linha) const {
    // Between two connections the service listens anew, as its clients expect: retry.
    auto conexao = plataforma::conectar_local(socket());
    for (int i = 0; i < 100 && !conexao; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        conexao = plataforma::conectar_local(socket());
    }
    if (!conexao || !conexao->escrever(linha + "\n")) return std::nullopt;
    std::string resposta;
    char area[8192];
    while (resposta.find('\n') == std::string::npos) {
        auto n = conexao->ler(area, sizeof area);
        if (!n || *n == 0) break;
        resposta.append(area, *n);
    }
    if (resposta.empty()) return std::nullopt;
    return resposta.substr(0, resposta.find('\n'));
}

Assinado assinar(const fs::path& programa, const std::vector<std::string>& opcoes,
                 std::optional<fs::path> chave) {
    const fs::path assinatura = programa.string() + ".minisig";
    std::vector<std::string> argv = {
        "minisign", "-S",
        "-s",       chave ? chave->string() : std::string(NUVRA_CHAVES_DEV) + "/atualizador.key",
        "-m",       programa.string(),
        "-x",       assinatura.string(),
        "-t",       "nuvra-dorvi teste"};
    argv.insert(argv.end(), opcoes.begin(), opcoes.end());
    auto s = rodar(argv);
    if (s.codigo != 0) throw std::runtime_error("minisign -S: " + s.texto);
    return {programa, base64(ler_arquivo(assinatura))};
}

fs::path gerar_chave(const fs::path& pasta) {
    auto s = rodar({"minisign", "-G", "-W", "-f", "-p", (pasta / "outra.pub").string(), "-s",
                    (pasta / "outra.key").string()});
    if (s.codigo != 0) throw std::runtime_error("minisign -G: " + s.texto);
    return pasta / "outra.key";
}

std::string mudar_comentario_confiavel(const std::string& assinatura) {
    std::string texto(assinatura.size(), '\0');
    std::size_t n = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(texto.data()), texto.size(),
                      assinatura.data(), assinatura.size(), nullptr, &n, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    texto.resize(n);
    // Line 3; the untrusted comment on line 1 ends in the same words.
    auto pos = texto.find("\ntrusted comment: ");
    if (pos == std::string::npos) throw std::runtime_error("sem comentário confiável");
    texto[pos + 18] ^= 1;
    return base64(texto);
}

UsuarioDeTeste::UsuarioDeTeste() : nome_("nuvrat" + std::to_string(::getpid())) {
    auto s =
        rodar({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", nome_});
    if (s.codigo != 0) throw std::runtime_error("useradd: " + s.texto);
    passwd* p = ::getpwnam(nome_.c_str());
    if (!p) throw std::runtime_error("getpwnam");
    uid_ = p->pw_uid;
    gid_ = p->pw_gid;
    criou_run_user_ = !fs::exists("/run/user");
    const fs::path pasta = "/run/user/" + std::to_string(uid_);
    fs::create_directories(pasta);
    ::chown(pasta.c_str(), uid_, gid_);
    fs::permissions(pasta, fs::perms(0700));
}

UsuarioDeTeste::~UsuarioDeTeste() {
    std::error_code ec;
    fs::remove_all("/run/user/" + std::to_string(uid_), ec);
    if (criou_run_user_) fs::remove("/run/user", ec);
    rodar({"userdel", nome_});
}

std::vector<std::string> UsuarioDeTeste::como(std::vector<std::string> argv) const {
    std::vector<std::string> r = {"setpriv", "--reuid=" + std::to_string(uid_),
                                  "--regid=" + std::to_string(gid_), "--clear-groups", "--"};
    r.insert(r.end(), argv.begin(), argv.end());
    return r;
}

std::pair<fs::path, fs::path> gerar_certificado(const fs::path& pasta) {
    auto cert = pasta / "servidor.crt", chave = pasta / "servidor.key";
    auto s = rodar({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj",
                    "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                    chave.string(), "-out", cert.string()});
    if (s.codigo != 0) throw std::runtime_error("openssl: " + s.texto);
    fs::permissions(chave, fs::perms(0644));
    return {cert, chave};
}

ServidorNaCaixa::ServidorNaCaixa(const Caixa& caixa) : dados_(caixa / "servidor") {
    fs::create_directories(dados_ / "atualizacao");
    auto [cert, chave] = gerar_certificado(caixa.raiz());
    certificado_ = cert;
    processo_ = iniciar({NUVRA_SERVIDOR_DEV_EXE, "--dados", dados_.string(), "--https",
                         cert.string(), chave.string()},
                        {});
    porta_ = std::atoi(processo_.ler_linha().c_str());
    if (porta_ <= 0) throw std::runtime_error("o servidor de teste não abriu a porta");
}

std::string ServidorNaCaixa::contagem() const {
    auto s = rodar(
        {"curl", "-sS", "--cacert", certificado_.string(), endereco() + "/_teste/atualizacao"});
    return s.texto;
}

}  // namespace nuvra::teste
