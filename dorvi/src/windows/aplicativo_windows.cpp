#include "dorvi/src/windows/aplicativo_windows.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>

#include "base/windows/texto_largo.h"
#include "dorvi/src/windows/bandeja.h"
#include "dorvi/src/windows/instancia.h"
#include "dorvi/src/windows/janela.h"

namespace nuvra::dorvi {

void AplicativoWindows::postar_no_principal(std::function<void()> tarefa) {
    postar_tarefa(mensagens_, std::move(tarefa));
}

void AplicativoWindows::mostrar_agora() {
    if (janela_ != nullptr) mostrar(janela_);
}

void AplicativoWindows::entregar_a_pagina(const std::string& mensagem) {
    if (vista_) vista_->entregar(mensagem);
}

void AplicativoWindows::encerrar(int codigo) {
    const bool no_principal = GetWindowThreadProcessId(mensagens_, nullptr) == GetCurrentThreadId();
    no_thread_principal([this, codigo] { terminar(codigo); }, true);
    // Another thread waits here for the main thread to end the process.
    if (!no_principal) Sleep(INFINITE);
}

void AplicativoWindows::terminar(int codigo) {
    // The page's wait for its browser runs messages, which may ask to end again.
    if (terminando_) return;
    terminando_ = true;
    // Work in progress is not waited for; the icon must not linger in the notification area.
    if (janela_ != nullptr) remover_bandeja(janela_);
    if (vista_) vista_->fechar();
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(codigo));
}

Resultado<void> AplicativoWindows::abrir_url(const std::string& url) {
    auto largo = utf16_de_utf8(url);
    if (!largo) return falha(std::move(largo.error()));
    // The shell's handlers may be COM objects, and this may run on any thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW execucao{};
    execucao.cbSize = sizeof execucao;
    execucao.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    execucao.lpVerb = L"open";
    execucao.lpFile = largo->c_str();
    execucao.nShow = SW_SHOWNORMAL;
    const bool aberto = ShellExecuteExW(&execucao);
    const DWORD erro = GetLastError();
    if (SUCCEEDED(com)) CoUninitialize();
    if (!aberto) return falha(texto_erro_sistema(static_cast<int>(erro)));
    return {};
}

}  // namespace nuvra::dorvi
