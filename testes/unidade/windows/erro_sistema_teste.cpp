#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "comum/resultado.h"

namespace nuvra {
namespace {

TEST(ErroSistema, MensagemDoSistemaSemQuebraDeLinha) {
    const std::string texto = texto_erro_sistema(ERROR_FILE_NOT_FOUND);
    const std::string fim = " (os error 2)";
    ASSERT_GT(texto.size(), fim.size());
    EXPECT_EQ(texto.substr(texto.size() - fim.size()), fim);
    const std::string mensagem = texto.substr(0, texto.size() - fim.size());
    EXPECT_EQ(mensagem.find_first_of("\r\n"), std::string::npos) << mensagem;
    EXPECT_NE(mensagem.back(), ' ');
    EXPECT_NE(mensagem, "Unknown error");
}

TEST(ErroSistema, CodigoSemMensagem) {
    EXPECT_EQ(texto_erro_sistema(0x2000FFFF), "Unknown error (os error 536936447)");
}

// Windows codes come in the system category; the C library's errno values in the generic one.
TEST(ErroSistema, CategoriasDeErrorCode) {
    EXPECT_EQ(texto_erro_sistema(std::error_code(ERROR_ACCESS_DENIED, std::system_category())),
              texto_erro_sistema(ERROR_ACCESS_DENIED));
    EXPECT_EQ(texto_erro_sistema(std::make_error_code(std::errc::permission_denied)),
              std::string(std::strerror(EACCES)) + " (os error " + std::to_string(EACCES) + ")");
}

}  // namespace
}  // namespace nuvra
