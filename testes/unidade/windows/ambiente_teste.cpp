#include <gtest/gtest.h>

#include <windows.h>

#include "plataforma/ambiente.h"

namespace nuvra::plataforma {
namespace {

TEST(AmbienteWindows, PresenteVazioAusenteENaoAscii) {
    struct Caso {
        const wchar_t* valor;  // nullptr: not set
        std::optional<std::string> esperado;
    };
    for (const auto& c :
         {Caso{nullptr, std::nullopt}, Caso{L"", ""},
          Caso{L"C:\\Usu\u00e1rios\\x", "C:\\Usuários\\x"}, Caso{L"a\xD800z", std::nullopt}}) {
        SetEnvironmentVariableW(L"NUVRA_TESTE_AMBIENTE", c.valor);
        EXPECT_EQ(variavel_ambiente("NUVRA_TESTE_AMBIENTE"), c.esperado)
            << (c.esperado ? *c.esperado : "(ausente)");
    }
    SetEnvironmentVariableW(L"NUVRA_TESTE_AMBIENTE", nullptr);
}

}  // namespace
}  // namespace nuvra::plataforma
