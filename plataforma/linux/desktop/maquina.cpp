#include "plataforma/maquina.h"

#include <glib.h>
#include <systemd/sd-id128.h>
#include <unistd.h>

#include <climits>
#include <memory>

namespace nuvra::plataforma {

namespace {

// Keys the hash of /etc/machine-id, so the raw id never leaves the computer.
constexpr sd_id128_t id_do_app =
    SD_ID128_MAKE(89, d2, f7, b0, 64, 52, 4e, 0f, 97, c0, d5, c7, c5, af, 88, 41);

}  // namespace

std::optional<std::string> nome_do_host() {
    char nome[HOST_NAME_MAX + 1] = {};
    if (::gethostname(nome, sizeof nome - 1) != 0 || nome[0] == '\0') return std::nullopt;
    if (!g_utf8_validate(nome, -1, nullptr)) return std::nullopt;
    return std::string(nome);
}

std::string identificador_da_maquina() {
    sd_id128_t id;
    if (sd_id128_get_machine_app_specific(id_do_app, &id) >= 0) {
        char texto[SD_ID128_STRING_MAX];
        return sd_id128_to_string(id, texto);
    }
    // Without a machine id (some containers) the host name, hashed with the same key, is the
    // most stable thing left.
    char chave[SD_ID128_STRING_MAX];
    sd_id128_to_string(id_do_app, chave);
    std::unique_ptr<gchar, decltype(&g_free)> hash(
        g_compute_hmac_for_string(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(chave),
                                  SD_ID128_STRING_MAX - 1, nome_do_host().value_or("").c_str(), -1),
        &g_free);
    return std::string(hash.get()).substr(0, 32);
}

}  // namespace nuvra::plataforma
