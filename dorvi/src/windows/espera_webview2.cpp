#include "dorvi/src/windows/espera_webview2.h"

#include "base/resultado.h"

namespace nuvra::dorvi {

HRESULT correr_mensagens(const std::function<bool()>& pronto, std::chrono::milliseconds prazo,
                         HANDLE objeto) {
    using relogio = std::chrono::steady_clock;
    const auto limite = relogio::now() + prazo;
    const DWORD objetos = objeto != nullptr ? 1 : 0;
    while (!pronto()) {
        const auto agora = relogio::now();
        if (agora >= limite) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        MSG mensagem;
        if (PeekMessageW(&mensagem, nullptr, 0, 0, PM_REMOVE)) {
            if (mensagem.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(mensagem.wParam));
                return HRESULT_FROM_WIN32(ERROR_CANCELLED);
            }
            TranslateMessage(&mensagem);
            DispatchMessageW(&mensagem);
            continue;
        }
        const auto resta = std::chrono::ceil<std::chrono::milliseconds>(limite - agora);
        const DWORD acordou = MsgWaitForMultipleObjectsEx(objetos, objetos != 0 ? &objeto : nullptr,
                                                          static_cast<DWORD>(resta.count()),
                                                          QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (objetos != 0 && acordou == WAIT_OBJECT_0) return S_OK;
    }
    return S_OK;
}

std::string texto_hresult(HRESULT codigo) {
    // Errors of the system itself read as every other system error does.
    if (HRESULT_FACILITY(codigo) == FACILITY_WIN32)
        return texto_erro_sistema(static_cast<int>(HRESULT_CODE(codigo)));
    return texto_erro_sistema(static_cast<int>(codigo));
}

}  // namespace nuvra::dorvi
