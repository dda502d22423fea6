#include "testes/integracao/atualizacao/ambiente.h"

#include <pwd.h>
#include <unistd.h>

#include <stdexcept>

#include "comum/base64.h"

namespace nuvra::teste {

ServicoNaCaixa::ServicoNaCaixa(const Caixa& caixa)
    : caixa_(caixa), transporte_(transporte_socket(socket())) {
    fs::create_directories(bin());
    fs::create_directories(caixa_ / "programas");
    fs::copy_file(binario_servico(), bin() / "nuvra_dorvi_servico",
                  fs::copy_options::overwrite_existing);
}

Ambiente ServicoNaCaixa::ambiente() const {
    return {{"NUVRA_DORVI_PIPE", socket().string()},
            {"ProgramData", (caixa_ / "dados").string()},
            {"NUVRA_SERVICO_RAIZ", (caixa_ / "programas").string()}};
}

void ServicoNaCaixa::iniciar(bool como_servico) {
    servico_.reset();
    auto env = ambiente();
    std::vector<std::string> argumentos = {"--console"};
    if (como_servico) {
        // Nobody listens there: the ready report is lost, as the service allows.
        env["NOTIFY_SOCKET"] = (caixa_ / "notify.sock").string();
        argumentos.clear();
    }
    servico_.emplace(caixa_, *transporte_, env, argumentos, bin() / "nuvra_dorvi_servico");
    servico_->esperar_pronto();
}

std::optional<std::string> ServicoNaCaixa::pedir(const std::string& linha) const {
    const std::string resposta = transporte_->trocar(linha + "\n");
    const auto fim = resposta.find('\n');
    if (fim == std::string::npos) return std::nullopt;
    return resposta.substr(0, fim);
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
    return {programa, codificar_base64(ler_arquivo(assinatura))};
}

fs::path gerar_chave(const fs::path& pasta) {
    auto s = rodar({"minisign", "-G", "-W", "-f", "-p", (pasta / "outra.pub").string(), "-s",
                    (pasta / "outra.key").string()});
    if (s.codigo != 0) throw std::runtime_error("minisign -G: " + s.texto);
    return pasta / "outra.key";
}

std::string mudar_comentario_confiavel(const std::string& assinatura) {
    auto texto = decodificar_base64(assinatura);
    if (!texto) throw std::runtime_error("assinatura fora de base64");
    // Line 3; the untrusted comment on line 1 ends in the same words.
    auto pos = texto->find("\ntrusted comment: ");
    if (pos == std::string::npos) throw std::runtime_error("sem comentário confiável");
    (*texto)[pos + 18] ^= 1;
    return codificar_base64(*texto);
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

namespace {

fs::path preparar_dados(const Caixa& caixa) {
    fs::create_directories(caixa / "servidor" / "atualizacao");
    return caixa / "servidor";
}

}  // namespace

ServidorNaCaixa::ServidorNaCaixa(const Caixa& caixa)
    : dados_(preparar_dados(caixa)),
      certificado_(gerar_certificado(caixa.raiz())),
      servidor_(dados_, {"--https", certificado_.first.string(), certificado_.second.string()}) {}

std::string ServidorNaCaixa::contagem() const {
    return rodar({"curl", "-sS", "--cacert", certificado().string(),
                  endereco() + "/_teste/atualizacao"})
        .texto;
}

}  // namespace nuvra::teste
