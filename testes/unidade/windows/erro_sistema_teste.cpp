#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <system_error>

#include "base/resultado.h"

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

// Windows codes come in the system category; the C library's errno values (what
// std::filesystem reports here) in the generic one, and these are told as the Windows error they
// stand for, never with the C library's English text.
TEST(ErroSistema, CategoriasDeErrorCode) {
    struct Caso {
        std::error_code ec;
        DWORD windows;
    };
    const Caso casos[] = {
        {std::error_code(ERROR_ACCESS_DENIED, std::system_category()), ERROR_ACCESS_DENIED},
        {std::make_error_code(std::errc::permission_denied), ERROR_ACCESS_DENIED},
        {std::make_error_code(std::errc::filename_too_long), ERROR_FILENAME_EXCED_RANGE},
        {std::make_error_code(std::errc::io_error), ERROR_IO_DEVICE},
        {std::make_error_code(std::errc::no_such_file_or_directory), ERROR_FILE_NOT_FOUND},
        {std::make_error_code(std::errc::directory_not_empty), ERROR_DIR_NOT_EMPTY},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.ec.message());
        EXPECT_EQ(texto_erro_sistema(caso.ec), texto_erro_sistema(static_cast<int>(caso.windows)));
    }
}

}  // namespace
}  // namespace nuvra
