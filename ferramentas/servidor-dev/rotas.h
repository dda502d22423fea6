// The route groups of the server stand-in. Each group lives in its own rotas_<grupo>.cpp and
// is registered by one line in main.cpp.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include <httplib.h>

namespace nuvra::servidor_dev {

struct Opcoes {
    // Holds catalogo.json (the manifest to sign; "{servidor}" stands for `endereco`) and
    // pacotes/ (the files served under /pacotes/) and atualizacao/ (the app's own update).
    std::filesystem::path dados;
    // The base address this server answers on, e.g. "http://127.0.0.1:41234".
    std::string endereco;
    // The Ed25519 seed that signs catalogues (unpadded base64url).
    std::filesystem::path chave_catalogo;
};

// /api/catalogo, /pacotes/<nome>, and their switches under /_teste/.
void registrar_catalogo(httplib::Server& servidor, Opcoes& opcoes);
// /dorvi/latest.json and /dorvi/<nome> from <dados>/atualizacao/, and /_teste/atualizacao.
void registrar_atualizacao(httplib::Server& servidor, Opcoes& opcoes);
// /login, /api/dispositivo, /api/sair, and their switches under /_teste/.
void registrar_conta(httplib::Server& servidor, Opcoes& opcoes);
// /_teste/cru: a second listener that answers with raw bytes.
void registrar_cru(httplib::Server& servidor, Opcoes& opcoes);

// `corpo` with its whole length announced; with `cortar`, the connection drops after that many
// bytes; with `atraso_ms`, the head goes out and the body waits.
void responder_cortado(httplib::Response& res, std::string corpo, const std::string& tipo,
                       std::optional<std::size_t> cortar, int atraso_ms = 0);

}  // namespace nuvra::servidor_dev
