// The core's commands on Windows against the real Windows service over its named pipe and the
// real server stand-in (native, over HTTPS): catalogue, install with progress, open, update,
// roll-back, uninstall.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "app_falso.h"
#include "base/sha256.h"
#include "comum/protocolo.h"
#include "dorvi/src/http.h"
#include "dorvi/src/instalados.h"
#include "dorvi/src/pedido.h"
#include "dorvi/src/servidor.h"
#include "testes/integracao/windows/apoio_windows.h"

namespace nuvra::dorvi::teste {
namespace {

namespace t = nuvra::teste;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A variable of this process, put back at the end.
class Variavel {
  public:
    Variavel(const wchar_t* nome, const std::wstring& valor) : nome_(nome) {
        SetEnvironmentVariableW(nome, valor.c_str());
    }
    ~Variavel() { SetEnvironmentVariableW(nome_, nullptr); }

  private:
    const wchar_t* nome_;
};

class ComServicoWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(tmp);
        const auto exe = t::instalar_binarios(caixa / "bin");
        servico.emplace(std::vector<std::string>{t::utf8(exe), "--console"},
                        t::Ambiente{{"NUVRA_DORVI_PIPE", t::utf8(pipe)},
                                    {"NUVRA_SERVICO_RAIZ", t::utf8(raiz)},
                                    {"ProgramData", t::utf8(caixa / "dados-servico")}},
                        t::Saidas{.erros = caixa / "erros.txt"});
        ASSERT_TRUE(
            t::esperar_ate([this] { return t::ler_arquivo(caixa / "erros.txt").ends_with("\n"); }));
        // Under Wine the stand-in service runs as the tester, not as the system: the test
        // build's hook names its process as the one the app may talk to.
        servico_aceito.emplace(L"NUVRA_TESTE_SERVICO_PID", std::to_wstring(servico->pid()));
    }

    void publicar(const std::string& versao) {
        const auto nome = "app-" + versao + ".zip";
        const auto site = t::do_host(std::getenv("NUVRA_TESTE_SITE")) / "pacotes";
        fs::create_directories(site);
        fs::copy_file(t::do_host(PACOTES) / nome, site / nome,
                      fs::copy_options::overwrite_existing);
        const nlohmann::json entrada = {{"id", "app"},
                                        {"nome", "Programa app"},
                                        {"versao", versao},
                                        {"url", "{servidor}/pacotes/" + nome},
                                        {"sha256", sha256_hex(t::ler_arquivo(site / nome))},
                                        {"tamanho", 0},
                                        {"exe", "bin\\app.exe"}};
        const auto manifesto = nlohmann::json{{"apps", {entrada}}}.dump();
        auto r = enviar_http({.metodo = "POST",
                              .url = endereco_servidor() + "/_teste/catalogo",
                              .cabecalhos = {"Content-Type: application/json"},
                              .corpo = nlohmann::json{{"manifesto", manifesto}}.dump()});
        ASSERT_TRUE(r && r->status == 204);
    }

    nlohmann::json catalogo() { return nlohmann::json::parse(chamar(app, "catalogo").value()); }

    t::Caixa caixa;
    fs::path raiz = caixa / "arquivos" / "Nuvra";
    fs::path tmp = caixa / "tmp";
    std::wstring pipe = t::pipe_de_teste();
    // The app finds the service's programs root as ProgramFiles + Nuvra.
    Variavel programas{L"ProgramFiles", (caixa / "arquivos").native()};
    Variavel pipe_do_app{L"NUVRA_DORVI_PIPE", pipe};
    Variavel temporaria{L"TMP", tmp.native()};
    Variavel registro{L"NUVRA_TESTE_REGISTRO", (caixa / "registro").native()};
    std::optional<t::Processo> servico;
    std::optional<Variavel> servico_aceito;
    AppFalso app;
};

// Another process serving the service's name, as anyone could where the access list is not
// enforced (Wine): it answers every request it gets with a reply of its own.
class Impostor {
  public:
    explicit Impostor(const std::wstring& nome)
        : pipe_(CreateNamedPipeW(nome.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                 PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 4096, 4096,
                                 0, nullptr)),
          parar_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          thread_([this] { servir(); }) {}
    ~Impostor() {
        SetEvent(parar_);
        thread_.join();
        CloseHandle(pipe_);
        CloseHandle(parar_);
    }
    bool ativo() const { return pipe_ != INVALID_HANDLE_VALUE; }
    int atendidos() const { return atendidos_; }

  private:
    void servir() {
        OVERLAPPED o{};
        o.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        while (ativo()) {
            ResetEvent(o.hEvent);
            if (!ConnectNamedPipe(pipe_, &o) && GetLastError() == ERROR_IO_PENDING) {
                HANDLE eventos[] = {o.hEvent, parar_};
                if (WaitForMultipleObjects(2, eventos, FALSE, INFINITE) != WAIT_OBJECT_0) {
                    CancelIo(pipe_);
                    break;
                }
            }
            char bloco[4096];
            DWORD n = 0;
            OVERLAPPED leitura{};
            leitura.hEvent = o.hEvent;
            ResetEvent(o.hEvent);
            if (ReadFile(pipe_, bloco, sizeof bloco, nullptr, &leitura) ||
                GetLastError() == ERROR_IO_PENDING)
                GetOverlappedResult(pipe_, &leitura, &n, TRUE);
            const std::string resposta = "{\"ok\":true,\"resultado\":\"impostor\"}\n";
            OVERLAPPED escrita{};
            escrita.hEvent = o.hEvent;
            ResetEvent(o.hEvent);
            if (WriteFile(pipe_, resposta.data(), static_cast<DWORD>(resposta.size()), nullptr,
                          &escrita) ||
                GetLastError() == ERROR_IO_PENDING)
                GetOverlappedResult(pipe_, &escrita, &n, TRUE);
            FlushFileBuffers(pipe_);
            DisconnectNamedPipe(pipe_);
            ++atendidos_;
        }
        CloseHandle(o.hEvent);
    }

    HANDLE pipe_;
    HANDLE parar_;
    std::atomic<int> atendidos_{0};
    std::thread thread_;
};

// The app talks to the service alone: with an impostor serving the same name, every request
// still reaches the service and none is told to the impostor.
TEST_F(ComServicoWindows, ImpostorNoMesmoNomeNuncaEOuvido) {
    Impostor impostor(pipe);
    ASSERT_TRUE(impostor.ativo());
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(enviar_pedido(Ping{}), (nlohmann::json{{"versao", versao_servico}})) << i;
    }
}

// Without the test build's hook the stand-in service is what any other program of the user
// would be: not the system's, so the app tells nothing to it and reports the service missing.
TEST_F(ComServicoWindows, ServidorQueNaoEDoSistemaNaoEOuvido) {
    servico_aceito.reset();
    EXPECT_EQ(enviar_pedido(Desinstalar{"app"}),
              Resultado<nlohmann::json>(falha(std::string(texto_servico_parado))));
}

TEST_F(ComServicoWindows, InstalarAbrirAtualizarVoltarDesinstalar) {
    publicar("1.0");
    EXPECT_EQ(catalogo()[0]["instalado"], nullptr);

    EXPECT_EQ(chamar(app, "instalar", {{"id", "app"}}),
              R"({"versao":"1.0","exe":"bin\\app.exe","anterior":null,"fixada":false})");
    EXPECT_TRUE(fs::is_empty(tmp)) << "the package file is gone";
    EXPECT_EQ(t::ler_arquivo(raiz / "app" / "1.0" / "LEIA.txt"), "versão 1.0");
    EXPECT_EQ(catalogo()[0]["atualizar"], false);

    EXPECT_EQ(chamar(app, "abrir", {{"id", "app"}}), "null");
    const auto bin = raiz / "app" / "1.0" / "bin";
    ASSERT_TRUE(
        t::esperar_ate([&] { return t::ler_arquivo(caixa / "registro").ends_with(".exe\n"); }));
    EXPECT_EQ(t::ler_arquivo(caixa / "registro"),
              t::utf8(bin) + "\n" + t::utf8(bin / "app.exe") + "\n");

    publicar("1.10");
    EXPECT_EQ(catalogo()[0]["atualizar"], true);
    EXPECT_EQ(chamar(app, "instalar", {{"id", "app"}}),
              R"({"versao":"1.10","exe":"bin\\app.exe","anterior":"1.0","fixada":false})");

    const auto voltou = chamar(app, "voltar", {{"id", "app"}});
    ASSERT_TRUE(voltou) << voltou.error();
    EXPECT_EQ(nlohmann::json::parse(*voltou)["versao"], "1.0");
    EXPECT_EQ(ler_instalado("app")->versao, "1.0");
    EXPECT_EQ(catalogo()[0]["atualizar"], true);

    EXPECT_EQ(chamar(app, "desinstalar", {{"id", "app"}}), "null");
    EXPECT_EQ(ler_instalado("app"), std::nullopt);
    EXPECT_EQ(chamar(app, "abrir", {{"id", "app"}}),
              falha(std::string(texto_programa_nao_instalado)));
}

// An id that Windows opens as a device ("com1" is the port) is never joined to a path: not by
// the app, which reads and opens programs itself, nor by the service it asks.
TEST_F(ComServicoWindows, IdQueEDispositivoNaoViraCaminho) {
    for (const std::string id : {"com1", "lpt0", "con", "nul"}) {
        EXPECT_EQ(ler_instalado(id), std::nullopt) << id;
        for (const std::string comando : {"abrir", "voltar", "desinstalar"})
            EXPECT_EQ(chamar(app, comando, {{"id", id}}),
                      falha(std::string(texto_programa_invalido)))
                << comando << " " << id;
    }
}

TEST_F(ComServicoWindows, ProgressoDoDownloadEDepoisInstalando) {
    publicar("1.0");
    ASSERT_TRUE(chamar(app, "catalogo"));
    ASSERT_TRUE(chamar(app, "instalar", {{"id", "app"}}));
    const auto eventos = app.eventos();
    ASSERT_GE(eventos.size(), 2u);
    const auto tamanho = fs::file_size(t::do_host(PACOTES) / "app-1.0.zip");
    EXPECT_EQ(eventos[eventos.size() - 2].payload,
              nlohmann::ordered_json(
                  {{"id", "app"}, {"baixado", tamanho}, {"total", tamanho}, {"fase", "baixando"}})
                  .dump());
    EXPECT_EQ(eventos.back().payload, R"({"id":"app","baixado":0,"total":0,"fase":"instalando"})");
}

}  // namespace
}  // namespace nuvra::dorvi::teste
