// What the Windows service tests add under Wine to the shared support (the sandbox folder,
// processes, build paths): the real service binary beside its stand-in application, and
// requests over the real pipe.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "testes/apoio/caixa.h"
#include "testes/apoio/processo.h"

namespace nuvra::teste {

// A unique pipe name for one test.
std::wstring pipe_de_teste();

// The service's binary copied into `pasta`, with the stand-in application beside it.
fs::path instalar_binarios(const fs::path& pasta);

// One exchange in this process; retries the open for about 10 s like the application.
std::string trocar(const std::wstring& pipe, std::string_view bytes);
nlohmann::json pedir(const std::wstring& pipe, const nlohmann::json& pedido);
// The same from a child process that ends right after the reply, as the application does
// before a self-update.
nlohmann::json pedir_de_outro_processo(const std::wstring& pipe, const nlohmann::json& pedido);

std::string utf8(const fs::path& caminho);

// A package holding `exe`, signed in a one-entry catalogue with the development key: the
// `instalar` request for it.
nlohmann::json pedido_instalar(const std::string& id, const std::string& nome,
                               const fs::path& pacote, const std::string& exe);

}  // namespace nuvra::teste
