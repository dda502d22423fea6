// Keeping a completed sign-in: the token goes to the store first, and only a stored token may
// replace the account kept beside the earlier one.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "comum/json_texto.h"
#include "dorvi/src/conta.h"
#include "dorvi/src/dados.h"
#include "testes/apoio/caixa.h"

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

namespace nuvra::dorvi {
namespace {

using nuvra::teste::ler_arquivo;

// Records the token, and what conta.json held when it was stored.
class CofreFalso : public CofreAcesso {
  public:
    explicit CofreFalso(std::optional<std::string> falha) : falha_(std::move(falha)) {}
    Resultado<void> guardar(std::string_view token) override {
        const auto conta = *pasta_dados() / "conta.json";
        if (std::filesystem::is_regular_file(conta)) conta_ao_guardar = ler_arquivo(conta);
        if (falha_) return falha(*falha_);
        guardado = std::string(token);
        return {};
    }
    void apagar() override { guardado.reset(); }
    std::optional<std::string> guardado;
    std::string conta_ao_guardar;

  private:
    std::optional<std::string> falha_;
};

class GuardarEntrada : public testing::Test {
  protected:
    nuvra::teste::Caixa pasta;
    nuvra::teste::PastaDadosDoUsuario dados{pasta.raiz()};
    const Conta antiga{"u-1", "Antiga", "a@exemplo.com"};
    const Conta nova{"u-2", "Nova", "n@exemplo.com"};
    const std::string texto_antiga = texto_json(escrever_conta(antiga));
    const nlohmann::json resposta = {
        {"dispositivo", "t-novo"},
        {"conta", {{"id", "u-2"}, {"nome", "Nova"}, {"email", "n@exemplo.com"}}}};

    void SetUp() override { ASSERT_TRUE(guardar_conta(antiga)); }
    std::filesystem::path caminho_conta() const { return *pasta_dados() / "conta.json"; }
    std::string conta_guardada() const { return ler_arquivo(caminho_conta()); }
};

TEST_F(GuardarEntrada, CofreQueFalhaDeixaAContaAnterior) {
    CofreFalso cofre("Não consegui guardar o acesso no Windows: chaveiro trancado");
    EXPECT_EQ(guardar_entrada(resposta, cofre),
              falha("Não consegui guardar o acesso no Windows: chaveiro trancado"));
    EXPECT_EQ(conta_guardada(), texto_antiga);
}

TEST_F(GuardarEntrada, TokenGuardadoAntesDeTrocarAConta) {
    CofreFalso cofre(std::nullopt);
    auto r = guardar_entrada(resposta, cofre);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->conta, nova);
    EXPECT_EQ(cofre.guardado, "t-novo");
    EXPECT_EQ(cofre.conta_ao_guardar, texto_antiga);
    EXPECT_EQ(conta_guardada(), texto_json(escrever_conta(nova)));
}

// The earlier account can be neither replaced nor removed (a folder with something in it stands
// in its place; a read-only data folder does the same for a user other than root): it must not
// be shown beside the new token, so the new token goes and the sign-in fails.
TEST_F(GuardarEntrada, ContaQueNaoSaiLevaOTokenNovo) {
    std::filesystem::remove(caminho_conta());
    nuvra::teste::gravar_arquivo(caminho_conta() / "preso", "x");
    CofreFalso cofre(std::nullopt);
    auto r = guardar_entrada(resposta, cofre);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Não consegui guardar a conta: ")) << r.error();
    EXPECT_EQ(cofre.guardado, std::nullopt);
}

#ifndef _WIN32
// A disk that takes no more bytes, for root too: with the file-size limit at 0 every write to a
// file fails (EFBIG) while files can still be made and removed.
class DiscoCheio {
  public:
    DiscoCheio() {
        getrlimit(RLIMIT_FSIZE, &antes_);
        sinal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit zero = antes_;
        zero.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &zero);
    }
    ~DiscoCheio() {
        setrlimit(RLIMIT_FSIZE, &antes_);
        std::signal(SIGXFSZ, sinal_);
    }

  private:
    rlimit antes_{};
    void (*sinal_)(int) = SIG_DFL;
};

// The account cannot be written (the earlier one is already gone): a token left in the store
// would make the background cycle act as signed in while no account is shown. The write's
// failure is the same on Windows; only a full disk is easier to stand up here.
TEST_F(GuardarEntrada, ContaQueNaoSeGravaLevaOTokenNovo) {
    CofreFalso cofre(std::nullopt);
    Resultado<ResultadoEntrada> r;
    {
        DiscoCheio cheio;
        r = guardar_entrada(resposta, cofre);
    }
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Não consegui guardar a conta: ")) << r.error();
    EXPECT_EQ(cofre.guardado, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(caminho_conta()));
}
#endif

}  // namespace
}  // namespace nuvra::dorvi
