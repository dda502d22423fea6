// The entry is a Secret Service item with the attributes `target` and `user`; its label is the
// service name and its secret the text itself.
#include "plataforma/credencial.h"

#include <glib.h>
#include <libsecret/secret.h>

#include <memory>

#include "base/texto.h"

namespace nuvra::plataforma {

namespace {

// Items are matched by their two attributes alone, so an item another program wrote under the
// same names is the same entry.
const SecretSchema esquema = {
    "com.nuvrasoftware.dorvi.Credencial",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

std::unexpected<std::string> falha_glib(GError* erro) {
    std::string texto =
        erro != nullptr && erro->message != nullptr ? erro->message : "erro desconhecido";
    g_clear_error(&erro);
    return falha(std::move(texto));
}

}  // namespace

Resultado<Credencial> Credencial::abrir(std::string_view servico, std::string_view usuario) {
    std::string alvo = std::string(usuario) + "." + std::string(servico);
    // The store's attribute values are NUL-terminated UTF-8.
    if (!utf8_valido(alvo) || alvo.find('\0') != std::string::npos)
        return falha("O chaveiro não aceita este nome: o nome não é um texto válido.");
    return Credencial(std::move(alvo), std::string(usuario), std::string(servico));
}

Resultado<std::optional<std::string>> Credencial::ler() const {
    GError* erro = nullptr;
    std::unique_ptr<SecretValue, decltype(&secret_value_unref)> valor(
        secret_password_lookup_binary_sync(&esquema, nullptr, &erro, "target", alvo_.c_str(),
                                           "user", usuario_.c_str(), nullptr),
        &secret_value_unref);
    if (erro != nullptr) return falha_glib(erro);
    if (!valor) return std::optional<std::string>();
    gsize tamanho = 0;
    const gchar* dados = secret_value_get(valor.get(), &tamanho);
    std::string texto(dados, tamanho);
    if (!utf8_valido(texto)) return std::optional<std::string>();
    return std::optional<std::string>(std::move(texto));
}

Resultado<void> Credencial::guardar(std::string_view segredo) const {
    std::unique_ptr<SecretValue, decltype(&secret_value_unref)> valor(
        secret_value_new(segredo.data(), static_cast<gssize>(segredo.size()), "text/plain"),
        &secret_value_unref);
    GError* erro = nullptr;
    secret_password_store_binary_sync(&esquema, SECRET_COLLECTION_DEFAULT, rotulo_.c_str(),
                                      valor.get(), nullptr, &erro, "target", alvo_.c_str(), "user",
                                      usuario_.c_str(), nullptr);
    if (erro != nullptr) return falha_glib(erro);
    apagar_alheios();
    return {};
}

// Storing replaces only an item of our own schema; one that another program wrote under the
// same names would stay beside it and could be the one found later. A failure here leaves such
// an item in place and nothing worse.
void Credencial::apagar_alheios() const {
    std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)> atributos(
        secret_attributes_build(&esquema, "target", alvo_.c_str(), "user", usuario_.c_str(),
                                nullptr),
        &g_hash_table_unref);
    GList* itens = secret_service_search_sync(nullptr, &esquema, atributos.get(), SECRET_SEARCH_ALL,
                                              nullptr, nullptr);
    for (GList* i = itens; i != nullptr; i = i->next) {
        auto* item = static_cast<SecretItem*>(i->data);
        std::unique_ptr<gchar, decltype(&g_free)> nome(secret_item_get_schema_name(item), &g_free);
        if (!nome || std::string_view(nome.get()) != esquema.name)
            secret_item_delete_sync(item, nullptr, nullptr);
    }
    g_list_free_full(itens, g_object_unref);
}

Resultado<void> Credencial::apagar() const {
    GError* erro = nullptr;
    secret_password_clear_sync(&esquema, nullptr, &erro, "target", alvo_.c_str(), "user",
                               usuario_.c_str(), nullptr);
    if (erro != nullptr) return falha_glib(erro);
    return {};
}

}  // namespace nuvra::plataforma
