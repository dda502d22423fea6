// The service under Wine's service control manager, registered, started and stopped through sc.
#include <gtest/gtest.h>

#include <windows.h>

#include <userenv.h>

#include "comum/protocolo.h"
#include "plataforma/socket_local.h"
#include "testes/apoio/troca.h"
#include "testes/integracao/windows/apoio_windows.h"

namespace nuvra::teste {
namespace {

constexpr wchar_t nome_servico[] = L"NuvraDorviServico";

DWORD sc(const std::vector<std::wstring>& argumentos) {
    wchar_t sistema[MAX_PATH];
    GetSystemDirectoryW(sistema, MAX_PATH);
    std::vector<std::string> argv{utf8(fs::path(sistema) / "sc.exe")};
    for (const auto& a : argumentos)
        argv.push_back(utf8(a));
    Processo p(argv);
    return static_cast<DWORD>(codigo_de_saida(p));
}

std::optional<SERVICE_STATUS_PROCESS> estado() {
    SC_HANDLE gerente = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE servico = OpenServiceW(gerente, nome_servico, SERVICE_QUERY_STATUS);
    std::optional<SERVICE_STATUS_PROCESS> s;
    SERVICE_STATUS_PROCESS lido{};
    DWORD tamanho = 0;
    if (servico && QueryServiceStatusEx(servico, SC_STATUS_PROCESS_INFO,
                                        reinterpret_cast<BYTE*>(&lido), sizeof lido, &tamanho))
        s = lido;
    if (servico) CloseServiceHandle(servico);
    CloseServiceHandle(gerente);
    return s;
}

bool no_estado(DWORD esperado) {
    return esperar_ate([&] {
        const auto s = estado();
        return s && s->dwCurrentState == esperado;
    });
}

// The service's data folder: ProgramData as the system sets it for the processes it starts
// (Wine's service manager honours no per-service environment).
fs::path dados_do_servico() {
    void* bloco = nullptr;
    std::wstring dados = L"C:\\ProgramData";
    if (CreateEnvironmentBlock(&bloco, nullptr, FALSE)) {
        for (auto* p = static_cast<const wchar_t*>(bloco); *p != L'\0'; p += wcslen(p) + 1) {
            if (_wcsnicmp(p, L"ProgramData=", 12) == 0) dados = p + 12;
        }
        DestroyEnvironmentBlock(bloco);
    }
    return fs::path(dados) / "Nuvra";
}

// The service's name, pipe and data folder are the system's own, one per Wine prefix: these tests
// hold them for their whole run (CTest locks the resource).
class GerenteDeServicos : public testing::Test {
  protected:
    void SetUp() override {
        exe = instalar_binarios(caixa / "bin");
        ASSERT_EQ(sc({L"create", nome_servico, L"binPath=", exe.native()}), DWORD{0});
        std::error_code ec;
        fs::remove_all(dados_do_servico(), ec);
    }
    void TearDown() override {
        if (const auto s = estado(); s && s->dwCurrentState != SERVICE_STOPPED) {
            sc({L"stop", nome_servico});
            no_estado(SERVICE_STOPPED);
        }
        sc({L"delete", nome_servico});
    }

    Caixa caixa;
    fs::path exe;
    const std::wstring pipe = plataforma::caminho_socket_padrao().native();
};

TEST_F(GerenteDeServicos, IniciadoAtendePingEParaPeloSc) {
    ASSERT_EQ(sc({L"start", nome_servico}), DWORD{0});
    ASSERT_TRUE(no_estado(SERVICE_RUNNING));
    const auto resposta = pedir(pipe, {{"op", "ping"}});
    EXPECT_EQ(resposta,
              (nlohmann::json{{"ok", true}, {"resultado", {{"versao", versao_servico}}}}));
    EXPECT_NE(ler_arquivo(dados_do_servico() / "servico.log").find(" serviço iniciado\n"),
              std::string::npos);

    const DWORD pid = estado()->dwProcessId;
    HANDLE processo = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    ASSERT_EQ(sc({L"stop", nome_servico}), DWORD{0});
    EXPECT_TRUE(no_estado(SERVICE_STOPPED));
    // The dispatcher returns and the process ends once the stopped state is reported.
    EXPECT_EQ(WaitForSingleObject(processo, 60'000), WAIT_OBJECT_0);
    DWORD codigo = 1;
    GetExitCodeProcess(processo, &codigo);
    EXPECT_EQ(codigo, DWORD{0});
    CloseHandle(processo);
}

// A client that holds back the rest of its request does not hold the stop: its connection is
// closed unanswered. (A request already read is still answered; the stop is looked at only
// between requests.)
TEST_F(GerenteDeServicos, ParadaComClienteCaladoNaoEsperaPorEle) {
    ASSERT_EQ(sc({L"start", nome_servico}), DWORD{0});
    ASSERT_TRUE(no_estado(SERVICE_RUNNING));
    std::optional<plataforma::ConexaoLocal> c;
    ASSERT_TRUE(esperar_ate([&] {
        if (auto r = plataforma::conectar_local(pipe)) c = std::move(*r);
        return c.has_value();
    }));
    ASSERT_TRUE(c->escrever(R"({"op":"pi)"));
    ASSERT_EQ(sc({L"stop", nome_servico}), DWORD{0});
    EXPECT_TRUE(no_estado(SERVICE_STOPPED));
    EXPECT_EQ(ler_ate_o_fim(*c), "");
}

TEST_F(GerenteDeServicos, PartidaReabreOAplicativoDeUmaAtualizacaoInterrompida) {
    gravar_arquivo(dados_do_servico() / "reabrir.json", R"({"sessao":1})");
    ASSERT_EQ(sc({L"start", nome_servico}), DWORD{0});
    ASSERT_TRUE(no_estado(SERVICE_RUNNING));
    EXPECT_EQ(pedir(pipe, {{"op", "ping"}})["ok"], true);
    // Deleted before the server serves its first request.
    EXPECT_FALSE(fs::exists(dados_do_servico() / "reabrir.json"));
    const auto reaberto = caixa / "bin" / "reaberto.txt";
    ASSERT_TRUE(esperar_ate([&] { return ler_arquivo(reaberto).ends_with("\n"); }));
    EXPECT_EQ(ler_arquivo(reaberto), "--bandeja\nambiente do usuário\n");
}

TEST(ServicoForaDoGerente, SemConsoleDizOErroESaiComZero) {
    Caixa caixa;
    Processo p({utf8(instalar_binarios(caixa / "bin"))}, {}, {.erros = caixa / "erros.txt"});
    EXPECT_EQ(codigo_de_saida(p), 0);
    EXPECT_TRUE(ler_arquivo(caixa / "erros.txt").starts_with("erro do serviço: "))
        << ler_arquivo(caixa / "erros.txt");
}

}  // namespace
}  // namespace nuvra::teste
