/*
 * Checks the line codec of the service protocol. escrever_linha must turn a JSON value into one
 * line, with its keys in sorted order and only the escapes JSON requires. interpretar_resposta
 * must turn the bytes of a reply line into its result or into one of the fixed error texts. Where
 * a reply is broken in more than one way, the cases also pin which failure is reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comum/protocolo.h"

namespace nuvra {
namespace {

using nlohmann::json;

TEST(Linha, ChavesOrdenadasEEscapesMinimos) {
    const json pedido = {{"op", "instalar"},
                         {"manifesto", "{\"apps\":[]}"},
                         {"id", "editor"},
                         {"assinatura", "abc"},
                         {"arquivo", "C:\\Temp\\editor-1.0.zip"}};
    // Keys come out in byte order ("arquivo" before "op"), and backslashes and quotes are escaped.
    // The member holding JSON text stays one escaped string and is not nested as an object.
    EXPECT_EQ(
        escrever_linha(pedido),
        "{\"arquivo\":\"C:\\\\Temp\\\\editor-1.0.zip\",\"assinatura\":\"abc\",\"id\":\"editor\","
        "\"manifesto\":\"{\\\"apps\\\":[]}\",\"op\":\"instalar\"}\n");

    const std::string controles = std::string("\b\t\n\f\r\x01\x1f\x7f", 8) + "/ação";
    EXPECT_EQ(escrever_linha(json{{"erro", controles}, {"ok", false}}),
              "{\"erro\":\"\\b\\t\\n\\f\\r\\u0001\\u001f\x7f/ação\",\"ok\":false}\n");
}

TEST(Linha, InterpretaResposta) {
    struct Caso {
        std::string bytes;
        Resultado<json> esperado;
    };
    // Wraps falha so each expected error below reads as one short call.
    const auto erro = [](std::string_view t) { return falha(std::string(t)); };
    // A reply is accepted only when ok is exactly true, and it gives resultado, or null when that
    // member is absent. When ok is anything else, a string erro is passed on and everything else
    // becomes the generic service error. Text that is not one JSON value with optional surrounding
    // whitespace gives texto_resposta_invalida. Bad UTF-8 inside a string wins even when ok is
    // true.
    const std::vector<Caso> casos = {
        {"{\"ok\":true,\"resultado\":{\"versao\":\"1.0\"}}\n", json{{"versao", "1.0"}}},
        {"{\"ok\":true}\n", json()},
        {" \t{ \"resultado\" : [1] , \"ok\" : true }\r\n", json{1}},
        {"{\"ok\":true,\"resultado\":\"x\"}", json("x")},  // end of stream without a line feed
        {"{\"erro\":\"Pacote inválido.\",\"ok\":false}\n", erro("Pacote inválido.")},
        {"{\"ok\":\"true\",\"erro\":\"falhou\"}\n", erro("falhou")},
        {"{\"ok\":\"true\"}\n", erro(texto_erro_no_servico)},
        {"{\"ok\":1}\n", erro(texto_erro_no_servico)},
        {"{\"ok\":false}\n", erro(texto_erro_no_servico)},
        {"{\"ok\":false,\"erro\":5}\n", erro(texto_erro_no_servico)},
        {"{}\n", erro(texto_erro_no_servico)},
        {"[true]\n", erro(texto_erro_no_servico)},
        {"true\n", erro(texto_erro_no_servico)},
        {"", erro(texto_resposta_invalida)},
        {"\n", erro(texto_resposta_invalida)},
        {"{\"ok\":true}{\"ok\":true}\n", erro(texto_resposta_invalida)},
        {"{\"ok\":true} x\n", erro(texto_resposta_invalida)},
        {"\xEF\xBB\xBF{\"ok\":true}\n", erro(texto_resposta_invalida)},
        {"{\"ok\":true,\"resultado\":1e400}\n", erro(texto_resposta_invalida)},
        {std::string("{\"ok\":true}\0{\n", 13), erro(texto_resposta_invalida)},
        {"{\"ok\":true,\"erro\":\"\xFF\"}\n", erro(texto_utf8_invalido)},
    };
    for (const auto& c : casos)
        EXPECT_EQ(interpretar_resposta(c.bytes), c.esperado) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace nuvra
