// The stored access lives in the user's secret store; the kept account, which holds no secret,
// in conta.json in the data folder. conta.json is replaced whole by a rename, so `estado` on the
// main thread reads either the old or the new account while a sign-in writes it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "comum/json_texto.h"
#include "dorvi/src/conta.h"
#include "dorvi/src/dados.h"
#include "dorvi/src/http.h"
#include "dorvi/src/servidor.h"
#include "plataforma/arquivo.h"

namespace nuvra::dorvi {

namespace {

constexpr std::string_view texto_nao_guardou = "Não consegui guardar o acesso no Windows: ";
constexpr std::string_view texto_sem_pasta = "sem pasta de dados";

std::optional<std::filesystem::path> caminho_conta() {
    const auto pasta = pasta_dados();
    if (!pasta) return std::nullopt;
    return *pasta / "conta.json";
}

class CofreDoSistema final : public CofreAcesso {
  public:
    Resultado<void> guardar(std::string_view token) override {
        auto credencial = credencial_acesso();
        if (!credencial) return falha(std::move(credencial).error());
        if (auto guardado = credencial->guardar(token); !guardado)
            return falha(std::string(texto_nao_guardou) + guardado.error());
        return {};
    }
    void apagar() override {
        if (auto credencial = credencial_acesso()) (void)credencial->apagar();
    }
};

}  // namespace

Resultado<void> largar_conta() {
    const auto caminho = caminho_conta();
    if (!caminho) return {};
    std::error_code ec;
    std::filesystem::remove(*caminho, ec);
    if (ec) return falha(texto_erro_sistema(ec));
    return {};
}

CofreAcesso& cofre_do_sistema() {
    static CofreDoSistema cofre;
    return cofre;
}

Resultado<plataforma::Credencial> credencial_acesso() {
    return plataforma::Credencial::abrir("Nuvra Dorvi", "dispositivo");
}

std::optional<std::string> ler_acesso() {
    auto credencial = credencial_acesso();
    if (!credencial) return std::nullopt;
    auto token = credencial->ler();
    if (!token) return std::nullopt;
    return *std::move(token);
}

Resultado<void> guardar_conta(const Conta& conta) {
    const auto caminho = caminho_conta();
    if (!caminho) return falha(std::string(texto_sem_pasta));
    return plataforma::substituir_arquivo(*caminho, texto_json(escrever_conta(conta)));
}

std::optional<Conta> ler_conta() {
    if (!ler_acesso()) return std::nullopt;
    const auto caminho = caminho_conta();
    if (!caminho) return std::nullopt;
    std::ifstream arquivo(*caminho, std::ios::binary);
    if (!arquivo) return std::nullopt;
    std::string texto((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
    auto valor = nlohmann::json::parse(texto, nullptr, false);
    if (valor.is_discarded()) return std::nullopt;
    auto conta = ler_conta_json(valor);
    if (!conta) return std::nullopt;
    return *std::move(conta);
}

void sair_local() {
    if (auto credencial = credencial_acesso()) (void)credencial->apagar();
    // With the access gone, an account left behind is never shown.
    (void)largar_conta();
}

void sair_no_servidor() {
    auto token = ler_acesso();
    // A line break in the token would end the header and start another.
    if (token && token->find_first_of("\r\n") == std::string::npos) {
        PedidoHttp pedido;
        pedido.metodo = "POST";
        pedido.url = endereco_servidor() + "/api/sair";
        pedido.cabecalhos.push_back("Authorization: Bearer " + *token);
        pedido.limite = std::chrono::seconds(8);
        // The answer is not looked at: its body is never read.
        (void)enviar_http(pedido, [](const RespostaHttp&) { return false; });
    }
    sair_local();
}

}  // namespace nuvra::dorvi
