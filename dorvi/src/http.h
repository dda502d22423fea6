// The app's HTTP client: one blocking exchange per call, over libcurl.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuvra::dorvi {

struct PedidoHttp {
    std::string metodo = "GET";  // "GET" or "POST"
    std::string url;
    std::vector<std::string> cabecalhos;  // "Nome: valor", sent as given
    std::string corpo;                    // sent with POST
    std::chrono::milliseconds limite{0};  // the whole exchange; 0 = no limit
    // More body bytes than this, the bodies of followed redirects included, are a failure;
    // 0 = no bound.
    std::uint64_t maximo_corpo = 0;
    // Ends the exchange once no byte has come for the stall limit (usar_limite_parada).
    bool vigiar_parada = false;
    // The body runs until the server closes: content-length is not believed, so the caller
    // judges it by its own rule.
    bool ler_ate_fechar = false;
};

struct RespostaHttp {
    long status = 0;
    std::string motivo;  // reason phrase ("Not Found"); empty under HTTP/2
    // Of the final answer (after redirects), in arrival order; names in lower case, values
    // without surrounding blanks.
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    std::string corpo;  // left empty when the body goes to a callback

    // The first header of that name (lower case), or nullptr.
    const std::string* cabecalho(std::string_view nome) const;
};

struct FalhaHttp {
    bool com_resposta = false;    // the final answer's head had arrived: the body failed
    bool tempo_esgotado = false;  // the time limit or the stall limit ran out
    std::string texto;            // the client's own description
};

template <class T>
using ResultadoHttp = std::expected<T, FalhaHttp>;

// Called once, when the final answer's head is known, before any of its body; `corpo` is still
// empty. Returning false stops the exchange there.
using AoCabecalho = std::function<bool(const RespostaHttp&)>;
// Called with each piece of body as it arrives, at most 65,536 bytes. Returning false stops.
using AoCorpo = std::function<bool(std::string_view)>;

// The whole body collected in RespostaHttp::corpo.
ResultadoHttp<RespostaHttp> enviar_http(const PedidoHttp& pedido);
// The same, with a say on the head first.
ResultadoHttp<RespostaHttp> enviar_http(const PedidoHttp& pedido, const AoCabecalho& ao_cabecalho);
// The body handed to `ao_corpo` piece by piece. A stop asked by a callback is a success: the
// answer as far as it went.
ResultadoHttp<RespostaHttp> enviar_http(const PedidoHttp& pedido, const AoCabecalho& ao_cabecalho,
                                        const AoCorpo& ao_corpo);

// The certificate authorities trusted from now on instead of the system's (tests with their own
// CA); an empty path returns to the system's store.
void usar_autoridades(std::filesystem::path arquivo_ca);
// How long a watched exchange may go without a byte (60 s unless a test says otherwise).
void usar_limite_parada(std::chrono::milliseconds limite);

}  // namespace nuvra::dorvi
