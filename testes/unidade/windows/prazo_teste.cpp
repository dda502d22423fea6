// The pipe's deadline is a wait on the call itself, not a watching thread per call.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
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

TEST(PrazoDoPipe, UmPedidoGrandeELidoSemUmFioPorChamada) {
    const std::wstring nome =
        L"\\\\.\\pipe\\nuvra-teste-prazo-" + std::to_wstring(GetCurrentProcessId());
    auto escuta = EscutaLocal::abrir(nome);
    ASSERT_TRUE(escuta.has_value()) << escuta.error();
    // A request at the service's limit, read as the service reads it.
    constexpr std::size_t megabyte = 1 << 20;
    const std::string pedido = std::string(megabyte - 1, 'a') + "\n";
    std::promise<void> iniciado;
    std::thread cliente([&] {
        iniciado.set_value();
        auto c = conectar_local(nome);
        if (!c) return;
        (void)c->escrever(pedido);
        char resposta;
        (void)c->ler(&resposta, 1);
    });
    iniciado.get_future().wait();
    const int antes = fios_iniciados;
    Despertador despertador;
    // Far off: no call is cut; only the threads are counted.
    auto recebido = escuta->proximo_pedido(despertador, megabyte, std::chrono::hours(1));
    const int durante = fios_iniciados - antes;
    ASSERT_TRUE(recebido.has_value()) << recebido.error();
    ASSERT_TRUE(recebido->has_value());
    auto& [conexao, linha] = **recebido;
    ASSERT_TRUE(linha.has_value()) << linha.error();
    EXPECT_EQ(linha->size(), pedido.size());
    (void)conexao.escrever("x");
    conexao.fechar();
    cliente.join();
    // The line comes in many reads: a thread per call would start one each (under Wine,
    // seconds of a busy machine, past the service's bound on a request).
    EXPECT_LE(durante, 1);
}

}  // namespace
}  // namespace nuvra::plataforma
