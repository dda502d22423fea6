// What talking to the SDK's asynchronous interfaces takes: COM handlers over functions, and
// waits that keep this thread's messages running, each with a deadline.
#pragma once

#include <windows.h>

#include <wrl/client.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <utility>

namespace nuvra::dorvi {

// A COM handler of one of the SDK's callback interfaces, over a function.
template <typename Interface, const IID& iid, typename... Argumentos>
class Manipulador final : public Interface {
  public:
    explicit Manipulador(std::function<HRESULT(Argumentos...)> funcao)
        : funcao_(std::move(funcao)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID pedido, void** objeto) override {
        if (objeto == nullptr) return E_POINTER;
        if (IsEqualIID(pedido, IID_IUnknown) || IsEqualIID(pedido, iid)) {
            *objeto = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *objeto = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++referencias_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG restantes = --referencias_;
        if (restantes == 0) delete this;
        return restantes;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Argumentos... argumentos) override {
        return funcao_(argumentos...);
    }

  private:
    std::function<HRESULT(Argumentos...)> funcao_;
    std::atomic<ULONG> referencias_{1};
};

template <typename Interface, const IID& iid, typename... Argumentos, typename Funcao>
Microsoft::WRL::ComPtr<Interface> manipulador(Funcao funcao) {
    Microsoft::WRL::ComPtr<Interface> ponteiro;
    ponteiro.Attach(new Manipulador<Interface, iid, Argumentos...>(std::move(funcao)));
    return ponteiro;
}

// Runs this thread's messages until `pronto` holds, `objeto` (when given) is signalled or
// `prazo` passes. The code is S_OK, HRESULT_FROM_WIN32(ERROR_TIMEOUT) on the deadline, or
// HRESULT_FROM_WIN32(ERROR_CANCELLED) when the loop was asked to end (the request is put back
// for the outer loop).
HRESULT correr_mensagens(const std::function<bool()>& pronto, std::chrono::milliseconds prazo,
                         HANDLE objeto = nullptr);

// One asynchronous call of the SDK: its handler fills this in, and `aguardar` runs this
// thread's messages until it has, within the deadline. Shared with the handler, which the SDK
// may keep past a failed wait.
template <typename Valor>
class Espera {
  public:
    void concluir(HRESULT codigo, Valor valor) {
        codigo_ = codigo;
        valor_ = std::move(valor);
        pronto_ = true;
    }
    std::expected<Valor, HRESULT> aguardar(std::chrono::milliseconds prazo) {
        if (const HRESULT r = correr_mensagens([this] { return pronto_; }, prazo); FAILED(r))
            return std::unexpected(r);
        if (FAILED(codigo_)) return std::unexpected(codigo_);
        return valor_;
    }

  private:
    bool pronto_ = false;
    HRESULT codigo_ = E_FAIL;
    Valor valor_{};
};

// The system's error text for an SDK code.
std::string texto_hresult(HRESULT codigo);

}  // namespace nuvra::dorvi
