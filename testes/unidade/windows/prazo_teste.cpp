// The pipe's deadline: one watching thread serves every call of a connection.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "plataforma/socket_local.h"

namespace {

// Every thread this process starts, counted as the loader tells each new one.
std::atomic<int> fios_iniciados{0};

void NTAPI contar_fio(PVOID, DWORD motivo, PVOID) {
    if (motivo == DLL_THREAD_ATTACH) ++fios_iniciados;
}

}  // namespace

extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK nuvra_contar_fio =
    contar_fio;

namespace nuvra::plataforma {
namespace {

TEST(PrazoDoPipe, UmPedidoGrandeELidoComUmSoFioDeVigia) {
    const std::wstring nome =
        L"\\\\.\\pipe\\nuvra-teste-prazo-" + std::to_wstring(GetCurrentProcessId());
    auto escuta = EscutaLocal::abrir(nome);
    ASSERT_TRUE(escuta.has_value()) << escuta.error();
    // A request at the service's limit, read as the service reads it: 8 KiB at a time.
    constexpr std::size_t megabyte = 1 << 20, bloco = 8 << 10;
    const std::string pedido = std::string(megabyte - 1, 'a') + "\n";
    std::thread cliente([&] {
        auto c = conectar_local(nome);
        if (!c) return;
        (void)c->escrever(pedido);
        char resposta;
        (void)c->ler(&resposta, 1);
    });
    auto conexao = escuta->aceitar();
    ASSERT_TRUE(conexao.has_value()) << conexao.error();
    // Far off: no call is cut; only the watching is counted.
    conexao->definir_prazo(std::chrono::steady_clock::now() + std::chrono::hours(1));
    const int antes = fios_iniciados;
    std::string lido;
    char parte[bloco];
    while (!lido.ends_with('\n')) {
        const auto n = conexao->ler(parte, sizeof parte);
        if (!n || *n == 0) break;
        lido.append(parte, *n);
    }
    const int durante = fios_iniciados - antes;
    (void)conexao->escrever("x");
    conexao->concluir();
    cliente.join();
    EXPECT_EQ(lido.size(), pedido.size());
    // 128 reads of a block each: a thread per call would have started 128 (under Wine, seconds
    // of a busy machine, past the service's bound on a request).
    EXPECT_LE(durante, 1);
}

}  // namespace
}  // namespace nuvra::plataforma
