// The pure rules of the self-update check: the endpoint, the update manifest, the version
// decision and the choice of download, with the texts the log receives.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.h"
#include "dorvi/src/autoatualizar_versao.h"

namespace nuvra::dorvi {

inline constexpr std::string_view texto_protocolo_inseguro =
    "The configured updater endpoint must use a secure protocol like `https`.";
inline constexpr std::string_view texto_release_invalido =
    "Could not fetch a valid release JSON from the remote";
inline constexpr std::string_view texto_sem_url =
    "the `url` field was not set on the updater response";
inline constexpr std::string_view texto_sem_assinatura_manifesto =
    "the `signature` field was not set on the updater response";

struct Download {
    std::string url;
    std::string assinatura;
};

struct ManifestoAtualizacao {
    std::string versao;  // leading "v"s removed
    VersaoSemantica semantica;
    std::optional<std::map<std::string, Download>> plataformas;
    std::optional<std::string> url;
    std::optional<std::string> assinatura;
};

// What a check found worth installing.
struct Atualizacao {
    std::string versao;
    Download download;
};

// Parses a text as an absolute URL; the failure is the URL parser's text.
[[nodiscard]] Resultado<void> ler_url_absoluta(std::string_view url);
// The base address + "/dorvi/latest.json", refused unless its scheme is https.
[[nodiscard]] Resultado<std::string> endpoint_atualizacao(std::string_view base);
// RFC 3339 date-time; the failure says which component is wrong.
[[nodiscard]] Resultado<void> validar_rfc3339(std::string_view data);

[[nodiscard]] Resultado<ManifestoAtualizacao> ler_manifesto_atualizacao(std::string_view corpo);
// `platforms` when present (the first of this system's keys found), else the top-level pair.
[[nodiscard]] Resultado<Download> selecionar_download(const ManifestoAtualizacao& manifesto);

// The answer of the check: nothing (204 or not newer), an update, or the failure text.
[[nodiscard]] Resultado<std::optional<Atualizacao>> avaliar_resposta(long status,
                                                                     std::string_view corpo,
                                                                     std::string_view versao_atual);

// "`Download request failed with status: 404 Not Found`".
std::string texto_falha_download(long status);

// "nuvra-dorvi-<versao>-setup".
std::string nome_arquivo_instalador(std::string_view versao);

}  // namespace nuvra::dorvi
